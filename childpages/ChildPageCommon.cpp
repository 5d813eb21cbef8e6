/*
 * Copies a remote stream and decodes it to text, and turns "caption=width" lines into list columns
 * whose self-sizing members split the leftover width.
 */
#include "ChildPageCommon.h"

#include <algorithm>

#include "KSGlobalRoutines.h"
#include "base/StringList.h"

namespace {
constexpr int kMinAutoWidth = 60;
}  // namespace

std::optional<std::wstring> RemoteStreamText(std::unique_ptr<TStream> stream, int64_t* size) {
  if (!stream) return std::nullopt;
  TMemoryStream copy;
  if (!TGlobalRoutines::GetLargeStream(stream.get(), &copy)) return std::nullopt;
  if (size) *size = copy.Size();
  // Decoding has to start at the first byte, wherever the copy left the position.
  copy.SetPosition(0);
  TStringList lines;
  lines.LoadFromStream(copy);
  return lines.Text();
}

std::vector<int> AddColumnLines(ui::ListView& list, std::span<const wchar_t* const> lines, TColumnWidthRule rule) {
  std::vector<int> autoColumns;
  for (const wchar_t* line : lines) {
    const TColumnLayout layout = ColumnLayout(line, rule);
    // A self-sizing column starts at the minimum, as its share depends on all the columns.
    const int column = list.AddColumn(layout.caption, layout.autoSize ? kMinAutoWidth : layout.width,
                                      layout.rightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT);
    if (layout.autoSize) autoColumns.push_back(column);
  }
  FitColumns(list, autoColumns);
  return autoColumns;
}

void FitColumns(ui::ListView& list, const std::vector<int>& autoColumns) {
  // Also keeps the division below from dividing by zero.
  if (autoColumns.empty()) return;
  RECT rc{};
  GetClientRect(list.Handle(), &rc);
  int fixed = 0;
  for (int c = 0; c < list.ColumnCount(); ++c)
    if (std::find(autoColumns.begin(), autoColumns.end(), c) == autoColumns.end()) fixed += list.ColumnWidth(c);
  // With 500 of client width, 300 fixed and two self-sizing columns, each gets 100; with 400
  // fixed, 50 is raised to 60.
  const int share = std::max(kMinAutoWidth, static_cast<int>((rc.right - fixed) / static_cast<int>(autoColumns.size())));
  for (int c : autoColumns) list.SetColumnWidth(c, share);
}
