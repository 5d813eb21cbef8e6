#pragma once
// The hardware inventory as an HTML page, grouped by configuration. Plain C++ without the Windows
// headers: every text it inserts (cafe name, machine names, parts) comes from outside.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "HardwareModel.h"

// Text as HTML element content or attribute value: & < > " ' escaped.
std::wstring HtmlEscape(std::wstring_view text);

struct TExportGroup {
  // The machines of the group, in order; each has its record.
  std::vector<std::pair<std::wstring, const THardWaredata*>> machines;
};

// The document's lines for the given groups (numbered from 1 in the order given).
std::vector<std::wstring> BuildHardwareExport(std::wstring_view cafeName, std::wstring_view dateTimeText,
                                              const std::vector<TExportGroup>& groups);

// The document's bytes: the lines joined with CR LF, in code page 936 as its meta tag declares.
std::string EncodeHardwareExport(const std::vector<std::wstring>& lines);

// The file name of the export: the cafe name with every character that could leave the chosen
// folder or is not allowed in a file name replaced by "_", then "配置清单表.html".
std::wstring HardwareExportFileName(std::wstring_view cafeName);
