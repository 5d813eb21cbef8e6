// The hardware page's replies and export: the input's lines are the rows of the inventory (mac,
// cpu, gpu, mbd, hdd, memory, memoryex separated by tabs) as current and as first recorded
// configuration. No shown row is unreadable, no export cell carries markup from the data, and the
// file name stays in its folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "HardwareExport.h"
#include "HardwareModel.h"
#include "base/DataSet.h"
#include "base/StringList.h"
#include "base/Utf.h"

namespace {

TDataSet Rows(const TStringList& lines, size_t fields) {
  std::vector<std::vector<TFieldValue>> rows;
  for (const std::wstring& line : lines.Items()) {
    std::vector<TFieldValue> row;
    size_t start = 0;
    for (size_t f = 0; f < fields; ++f) {
      const size_t tab = line.find(L'\t', start);
      row.emplace_back(start <= line.size() ? line.substr(start, tab - start) : std::wstring());
      start = tab == std::wstring::npos ? line.size() + 1 : tab + 1;
    }
    rows.push_back(std::move(row));
  }
  return TDataSet({{L"mac"}, {L"cpu"}, {L"gpu"}, {L"mbd"}, {L"hdd"}, {L"memory"}, {L"memoryex"}}, std::move(rows));
}

// A data cell whose content holds markup.
bool CellWithMarkup(const std::wstring& line) {
  const std::wstring open = L"<td width=\"80\">", close = L"</td>";
  if (line.rfind(open, 0) != 0) return false;
  const std::wstring content = line.substr(open.size(), line.size() - open.size() - close.size());
  return content.find_first_of(L"<>\"") != std::wstring::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = base::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  TStringList lines;
  lines.SetText(text);
  TDataSet now = Rows(lines, 7), first = Rows(lines, 7);
  now.Open();
  first.Open();
  std::vector<std::vector<TFieldValue>> clientRows;
  for (const std::wstring& line : lines.Items()) clientRows.push_back({line.substr(0, line.find(L'\t')), line, L""});
  TDataSet clients({{L"mac"}, {L"computer"}, {L"ip"}}, std::move(clientRows));
  clients.Open();

  HardwareModel model;
  model.MergeClients(&clients);
  model.MergeNow(&now);
  model.MergeFirst(&first);
  model.Show();
  for (int i = 0; i < model.RowCount(); ++i) {
    if (HardwareUnreadable(*model.RowAt(i).data)) std::abort();
    for (int c = 0; c < hcCount; ++c) model.CellText(i, c);
  }
  model.SortBy(static_cast<int>(size % hcCount));

  std::vector<TExportGroup> groups;
  for (const THwType& type : model.TypeGroups()) {
    TExportGroup group;
    for (const std::wstring& name : type.names) group.machines.emplace_back(name, model.FindByName(name));
    groups.push_back(std::move(group));
  }
  const std::vector<std::wstring> page = BuildHardwareExport(text.substr(0, 32), L"", groups);
  for (const std::wstring& line : page)
    if (CellWithMarkup(line)) std::abort();
  EncodeHardwareExport(page);
  const std::wstring file = HardwareExportFileName(text.substr(0, 32));
  if (file.find_first_of(L"\\/:") != std::wstring::npos) std::abort();
  return 0;
}
