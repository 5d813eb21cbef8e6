/*
 * Turns plain facts about the selected rows, a service reply or a setting into enabling flags,
 * messages, totals and texts, without touching a window or a service. The functions keep no state
 * between calls, so a result depends on the arguments alone. The auto-download rules and their
 * size calculator share LeftOutOfCounts, so both look at the same rows. The server lists are
 * split, changed and then rebuilt through JoinSorted, which gives both editing functions one
 * normal form.
 */
#include "WorkspaceActionRules.h"

#include "DownloadPreview.h"

#include <algorithm>
#include <map>

#include "base/Format.h"
#include "base/Text.h"

namespace {

std::vector<std::wstring> SplitAtCommas(const std::wstring& text) {
  std::vector<std::wstring> out;
  size_t start = 0;
  // The bound includes text.size(), so a text ending in a comma makes one last pass that yields an
  // empty item and stops. Empty items are dropped: "a,,b," gives "a" and "b".
  while (start <= text.size()) {
    const size_t end = text.find(L',', start);
    const std::wstring item = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!item.empty()) out.push_back(item);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

TDownloadEnabling DownloadEnabling(const std::vector<int>& selectedStates) {
  TDownloadEnabling e;
  const bool any = !selectedStates.empty();
  // The first selected task decides for the whole selection: states {1, 3} enable pause, {3, 1}
  // enable start. The two are never enabled together.
  e.pause = any && (selectedStates.front() == 1 || selectedStates.front() == 5);
  e.start = any && !e.pause;
  e.remove = any;
  e.openDir = any;
  e.priority = selectedStates.size() == 1;
  return e;
}

TCloudEnabling CloudEnabling(const std::optional<TCloudSelection>& selected) {
  TCloudEnabling e;
  if (!selected) return e;
  e.download = true;
  e.openDir = selected->hasLocalFolder;
  e.repair = e.openDir;
  e.sync = selected->hasLocalFolder && selected->image != 0 && selected->image != 8;
  e.remove = selected->downloaded;
  return e;
}

TEditorEnabling EditorEnabling(const std::vector<int>& selectedOrigins) {
  TEditorEnabling e;
  const bool any = !selectedOrigins.empty();
  e.update = e.repair = e.remove = e.resConfig = e.openDir = e.sync = e.move = e.geekDeploy = any;
  // all_of is true for an empty list, so the test of any keeps modify off when nothing is
  // selected. One origin other than 1 turns it off for the whole selection.
  e.modify = any && std::all_of(selectedOrigins.begin(), selectedOrigins.end(), [](int o) { return o == 1; });
  return e;
}

TGeekEnabling GeekEnabling(int selectedCount) { return {selectedCount > 0, selectedCount > 0}; }

TSlaveEnabling SlaveEnabling(bool slaveOnline, int selectedCount) {
  if (!slaveOnline) return {};
  return {selectedCount > 0, selectedCount > 0, true, true, true};
}

std::optional<std::wstring> CheckRepairPreview(const nlohmann::json* reply) {
  if (!reply) return std::nullopt;
  const auto preview = ReadPreview(*reply);
  if (!preview || preview->items.empty()) return std::nullopt;
  const TPreviewItem& first = preview->items.front();
  // An accepted item without a path to save to is taken as a lack of disk space. Only the first
  // item of the preview is looked at.
  if (first.hr == prOk && (!first.localPaths || first.localPaths->empty())) return L"无法生成资源保存路径：磁盘空间不足。";
  if (first.hr == prAlreadyQueued) return L"该资源正在下载列表中。";
  return std::nullopt;
}

bool LeftOutOfCounts(const TCloudRowFacts& row) {
  return row.publishState == 0 || row.publishState == 4 || row.publishState == 5 || row.origin != 0;
}

std::vector<std::wstring> AutoDownloadCategoryLines(const std::vector<TCloudRowFacts>& rows) {
  std::vector<std::pair<std::wstring, int>> counts;
  int total = 0;
  for (const auto& row : rows) {
    if (LeftOutOfCounts(row)) continue;
    // A linear search over a vector keeps the categories in the order first met, which a map would
    // lose. Categories differing only in case share one count under the first spelling.
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&](const auto& c) { return base::SameText(c.first, row.category); });
    if (it == counts.end()) {
      counts.emplace_back(row.category, 1);
    } else {
      ++it->second;
    }
    ++total;
  }
  std::vector<std::wstring> lines{base::Format(L"所有类别=%d", total)};
  for (const auto& [category, count] : counts) lines.push_back(category + L"=" + std::to_wstring(count));
  return lines;
}

TSizeCalcResult CalcAutoDownloadSize(std::vector<TCloudRowFacts> rows, const std::vector<std::wstring>& lines) {
  constexpr std::wstring_view kAll = L"所有类别";
  std::map<std::wstring, std::int64_t> quotas;  // upper-case category -> units left
  std::optional<std::int64_t> all;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t eq = lines[i].find(L'=');
    if (eq == std::wstring::npos) continue;
    const std::wstring category = base::Trim(lines[i].substr(0, eq));
    const std::int64_t quota = base::StrToInt64Def(base::Trim(lines[i].substr(eq + 1)), 0);
    // The "all" quota is recognised only on the first line; the same word further down becomes an
    // ordinary category quota.
    if (i == 0 && category == kAll) {
      all = quota;
    } else {
      quotas[base::UpperCase(category)] = quota;
    }
  }
  auto anyQuotaLeft = [&] {
    if (all && *all > 0) return true;
    return std::any_of(quotas.begin(), quotas.end(), [](const auto& q) { return q.second > 0; });
  };
  // Rows of equal vitality keep their incoming order, so the same input gives the same total.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TCloudRowFacts& a, const TCloudRowFacts& b) { return a.vitality > b.vitality; });
  TSizeCalcResult result;
  for (const auto& row : rows) {
    if (!anyQuotaLeft()) break;
    if (LeftOutOfCounts(row)) continue;
    const auto quota = quotas.find(base::UpperCase(row.category));
    const bool categoryLeft = quota != quotas.end() && quota->second > 0;
    const bool allLeft = all && *all > 0;
    if (!categoryLeft && !allLeft) continue;
    // A row draws on both quotas at once. With A=1 and all=2, the first A row leaves 0 and 1, the
    // second passes on the "all" quota alone and leaves 0 and 0, and the walk ends before a third.
    if (categoryLeft) --quota->second;
    if (allLeft) --*all;
    // Comes after the quotas are reduced: a row already downloaded uses up its place but adds
    // neither size nor count.
    if (row.downloaded) continue;
    result.totalSize += row.size;
    ++result.count;
  }
  return result;
}

namespace {

std::vector<std::wstring> SplitServers(const std::wstring& text) {
  std::vector<std::wstring> out;
  for (const auto& item : SplitAtCommas(text)) {
    std::wstring s = base::Trim(item);
    if (!s.empty()) out.push_back(std::move(s));
  }
  return out;
}

std::wstring JoinSorted(std::vector<std::wstring> servers) {
  std::sort(servers.begin(), servers.end(),
            [](const std::wstring& a, const std::wstring& b) { return base::CompareText(a, b) < 0; });
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  servers.erase(std::unique(servers.begin(), servers.end(),
                            [](const std::wstring& a, const std::wstring& b) { return base::SameText(a, b); }),
                servers.end());
  std::wstring out;
  for (const auto& s : servers) {
    if (!out.empty()) out += L',';
    out += s;
  }
  return out;
}

}  // namespace

std::wstring AddSyncServers(const std::wstring& current, const std::vector<std::wstring>& servers) {
  auto list = SplitServers(current);
  for (const auto& s : servers) {
    // A server text holding a comma or a line break would become other servers or other lines.
    if (s.find_first_of(L",\r\n") != std::wstring::npos) continue;
    std::wstring trimmed = base::Trim(s);
    if (!trimmed.empty()) list.push_back(std::move(trimmed));
  }
  return JoinSorted(std::move(list));
}

std::wstring RemoveSyncServer(const std::wstring& current, const std::wstring& server) {
  auto list = SplitServers(current);
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const std::wstring& s) { return base::SameText(s, base::Trim(server)); }),
             list.end());
  return JoinSorted(std::move(list));
}

bool SafeIniName(const std::wstring& name) {
  if (name.empty() || name != base::Trim(name)) return false;
  if (name.front() == L'[' || name.front() == L';') return false;
  return name.find_first_of(L"]=\r\n") == std::wstring::npos;
}

std::wstring QueuedMoveMessage(const std::vector<std::wstring>& queued, bool allQueued) {
  if (allQueued) return L"已选的资源都在移动任务列表中。\r\n\r\n请在任务完成或取消任务后继续操作。";
  if (queued.empty()) return {};
  std::wstring names;
  for (const auto& n : queued) {
    if (!names.empty()) names += L"、";
    names += n;
  }
  return L"已选资源中的以下资源：\r\n\r\n" + names + L"\r\n\r\n" + L"在移动任务列表中。请在任务完成或取消任务后继续操作。";
}

std::wstring GroupRunModeText(int first, int second) { return base::Format(L"%d:%d", first, second); }
