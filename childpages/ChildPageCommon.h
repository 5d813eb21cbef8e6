#pragma once
// What the child pages share beyond the page-form base: a remote stream read as text, and list
// columns built from "caption=width" lines.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ColumnLines.h"
#include "base/Stream.h"
#include "ui/ListView.h"

// The whole remote stream copied, then decoded as a text file is (byte-order mark, else ANSI);
// nothing for an absent stream or a failed copy. size receives the copied byte count.
std::optional<std::wstring> RemoteStreamText(std::unique_ptr<TStream> stream, int64_t* size = nullptr);

// Adds one column per line and answers the indexes of the self-sizing ones.
std::vector<int> AddColumnLines(ui::ListView& list, std::span<const wchar_t* const> lines, TColumnWidthRule rule);
// The self-sizing columns share what the other columns leave of the list's width.
void FitColumns(ui::ListView& list, const std::vector<int>& autoColumns);
