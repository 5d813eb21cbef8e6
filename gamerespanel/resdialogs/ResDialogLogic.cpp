/*
 * Turns game rows, dialog choices and service replies into the values, texts and requests the
 * dialogs need, without touching a window. Most functions depend on their arguments alone; only
 * TGameValuesMerge gathers state, one AddRow per game, before its results are read. Groups travel
 * as "name=id" lines and run modes as "id:mode" comma text, which one local parser splits for both
 * the merge and the clearing of removed groups. Positions in mode and selection vectors follow the
 * order of the group list.
 */
#include "ResDialogLogic.h"

#include <algorithm>
#include <set>

#include "FileHelpers.h"
#include "Publicfun.h"
#include "ResDialogTexts.h"
#include "ServerInfoHelper.h"
#include "base/Format.h"
#include "base/Text.h"
#include "base/Utf.h"

namespace resdialogs {

std::wstring GameIdText(const std::vector<std::uint32_t>& ids) {
  std::wstring text;
  for (const std::uint32_t id : ids) {
    if (!text.empty()) text += L',';
    text += std::to_wstring(id);
  }
  return text;
}

// Needs at least one id, as an empty vector would give "in ()". The ids are plain numbers, so
// nothing in them needs quoting.
std::wstring GameSelectSql(const std::vector<std::uint32_t>& ids) {
  return L"select * from Game where ID in (" + GameIdText(ids) + L")";
}

namespace {

// The "id:mode" entries of a run-mode text: id and mode as text.
std::vector<std::pair<std::wstring, std::wstring>> RunModeEntries(const std::wstring& text) {
  TStringList list;
  list.SetCommaText(text);
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  for (const std::wstring& item : list.Items()) {
    // Splits at the first colon and skips items without one: "3:1,7" gives only ("3", "1").
    const size_t colon = item.find(L':');
    if (colon == std::wstring::npos) continue;
    entries.emplace_back(item.substr(0, colon), item.substr(colon + 1));
  }
  return entries;
}

}  // namespace

// Ids are compared as text, and a later entry for the same group wins. For groups "A=3" and "B=7",
// the text "7:2" gives {"0", "2"}.
std::vector<std::wstring> RowRunModes(const TStringList& groups, const std::wstring& groupRunParam) {
  std::vector<std::wstring> modes(groups.Count(), L"0");
  for (const auto& [id, mode] : RunModeEntries(groupRunParam))
    for (int g = 0; g < groups.Count(); ++g)
      if (groups.ValueFromIndex(g) == id) modes[g] = mode;
  return modes;
}

// The first row sets the values, and later rows can only turn them into "differs", which is never
// undone. OldGameLevel therefore stays that of the first row. Levels are compared by name, so two
// priorities with the same name do not count as different.
void TGameValuesMerge::AddRow(std::int32_t priority, const std::wstring& groupRunParam, std::int32_t defaultRunParam,
                              std::int32_t visual) {
  const bool first = rows_++ == 0;
  if (first) {
    oldLevel_ = priority;
  } else if (!multiLevel_ && !base::SameText(GameLevelName(priority), GameLevelName(oldLevel_))) {
    multiLevel_ = true;
  }

  const std::vector<std::wstring> row = RowRunModes(groups_, groupRunParam);
  if (first) {
    modes_ = row;
  } else if (std::any_of(modes_.begin(), modes_.end(), [](const std::wstring& m) { return m != L"-1"; })) {
    // Rows {"1", "0"} and {"1", "2"} merge to {"1", "-1"}. A group already at "-1" is skipped, so
    // a later row cannot bring a mode back.
    for (size_t g = 0; g < modes_.size(); ++g)
      if (modes_[g] != L"-1" && modes_[g] != row[g]) modes_[g] = L"-1";
  }
  // Not merged: the value of the last row added stands.
  defaultRunMode_ = defaultRunParam;

  // Mixed is final. This return skips the rest of the method, so anything that must run for each
  // row belongs above it.
  if (visual_ == vsMixed) return;
  const TVisual shown = visual != 0 ? vsChecked : vsUnchecked;
  if (first) {
    visual_ = shown;
  } else if (shown != visual_) {
    visual_ = vsMixed;
  }
}

int TGameValuesMerge::RunModeSelection(size_t group) const {
  if (group >= modes_.size()) return -1;
  const int mode = base::StrToIntDef(modes_[group], -1);
  // "-1", text that is no number and modes outside 0 to 2 all end as no selection.
  return mode >= 0 && mode <= 2 ? mode : -1;
}

std::wstring ClearRemovedGroupsText(const TStringList& groups, const std::vector<std::wstring>& groupRunParams) {
  std::set<std::wstring> known;
  for (int g = 0; g < groups.Count(); ++g) known.insert(groups.ValueFromIndex(g));
  // Kept as numbers so that 5 comes before 12; sorted as text, "12" would come first. With only
  // group 3 known, "3:1,12:2" and "5:0,12:1" give "5:-1,12:-1".
  std::set<std::uint32_t> removed;
  for (const std::wstring& text : groupRunParams)
    for (const auto& [id, mode] : RunModeEntries(text)) {
      // Only decimal ids can name a group; anything else is no id the service could clear.
      const auto n = base::TryStrToInt(id);
      // Writing the number back must give the same text, so "007" is passed over although it
      // parses as 7.
      if (n && *n >= 0 && !known.count(id) && std::to_wstring(*n) == id) removed.insert(static_cast<std::uint32_t>(*n));
    }
  std::wstring text;
  for (const std::uint32_t id : removed) {
    if (!text.empty()) text += L',';
    text += std::to_wstring(id) + L":-1";
  }
  return text;
}

std::wstring GroupRunParamText(const TStringList& groups, const std::vector<int>& selections) {
  std::wstring text;
  // Pairs groups and selections by position and stops at the shorter of the two. Groups with ids
  // 3, 7 and 9 and selections {1, -1, 0} give "3:1,9:0".
  for (int g = 0; g < groups.Count() && g < static_cast<int>(selections.size()); ++g) {
    if (selections[g] < 0) continue;
    if (!text.empty()) text += L',';
    text += groups.ValueFromIndex(g) + L":" + std::to_wstring(selections[g]);
  }
  return text;
}

std::vector<std::wstring> AdditionalDataEntries(std::optional<int> changedLevel, std::optional<bool> visual) {
  std::vector<std::wstring> entries;
  if (changedLevel) entries.push_back(L"LP=" + std::to_wstring(*changedLevel));
  if (visual) entries.push_back(*visual ? L"VS=1" : L"VS=0");
  return entries;
}

// Items 0 to 5 map to levels 6 to 1. ItemOfLevel reverses this and first clamps the level, so 9
// selects item 0 and 0 selects item 5.
int LevelOfItem(int item) { return item >= 0 && item <= 5 ? 6 - item : 1; }
int ItemOfLevel(int level) { return 6 - std::clamp(level, 1, 6); }

std::vector<std::wstring> TakeRepublishing(std::vector<std::wstring>& names, const std::wstring& stateReply) {
  TStringList states;
  states.SetCommaText(stateReply);
  std::vector<std::wstring> taken;
  // erase returns the next element, so the iterator advances only when a name stays. Names the
  // reply does not mention stay as well, and both lists keep their order.
  for (auto it = names.begin(); it != names.end();) {
    const int index = states.IndexOfName(*it);
    if (index >= 0 && base::Trim(states.ValueFromIndex(index)) == L"3") {
      taken.push_back(*it);
      it = names.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

std::wstring NamesCommaText(const std::vector<std::wstring>& names) {
  TStringList list;
  for (const std::wstring& name : names) list.Add(name);
  return list.CommaText();
}

// The bits overlap: the server folder alone gives 13, the client folders alone 6, both 15, neither
// 4.
std::int32_t DeleteOptions(bool deleteServerDir, bool deleteClientDir) {
  std::int32_t options = 4;
  if (deleteServerDir) options |= 1 | 4 | 8;
  if (deleteClientDir) options |= 2 | 4;
  return options;
}

bool DeletedLocally(const TLocalDeleteCheck& check) {
  if (!check.gameListExists || check.hasSection) return false;
  // Without the server-folder bit the missing section is proof enough. With it, a folder that was
  // not there beforehand proves nothing, so the answer is false.
  if (!check.serverDirBit) return true;
  return check.dirExistedBefore && !check.dirExistsNow;
}

std::wstring DeleteFinalText(int rowsLeft) {
  if (rowsLeft <= 0) return L"执行完毕！";
  return base::Format(L"执行完毕，有%d个资源删除失败。", rowsLeft);
}

std::vector<std::wstring> DiskChoices(const TStringList& serverDiskList, const std::wstring& server) {
  std::vector<std::wstring> choices;
  const int index = serverDiskList.IndexOfName(server);
  if (index < 0) return choices;
  std::wstring_view rest = serverDiskList[index];
  // From "S=C|x&D|y" this leaves "C|x&D|y", and the loop returns "C" and "D". An entry without "|"
  // is taken whole, and empty names are dropped.
  rest = rest.substr(rest.find(L'=') + 1);
  while (!rest.empty()) {
    const size_t end = rest.find(L'&');
    const std::wstring_view entry = rest.substr(0, end);
    rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
    const std::wstring name(entry.substr(0, entry.find(L'|')));
    if (!name.empty()) choices.push_back(name);
  }
  return choices;
}

void BuildDestList(const std::vector<TSyncRow>& rows, TStringList& destList) {
  destList.Clear();
  for (const TSyncRow& row : rows) {
    if (!row.checked) continue;
    if (base::SameText(row.choice, kAutoDiskChoice)) {
      destList.Add(row.server + L"=");
      continue;
    }
    const std::wstring disk = RemoveDiskTypeLabels(row.choice);
    if (disk.empty()) continue;
    // Only the first character of the cleaned text is used as the drive letter. Rows whose text is
    // empty once the label is gone were skipped above.
    destList.Add(row.server + L"=" + disk.substr(0, 1) + L":\\");
  }
}

void ReduceServerList(TStringList& serverList, const TStringList& destList) {
  // Runs backwards because Delete moves the later entries down, which would make a forward loop
  // skip one.
  for (int i = serverList.Count() - 1; i >= 0; --i)
    if (destList.IndexOfName(serverList.Names(i)) < 0) serverList.Delete(i);
}

std::wstring DriveRootOf(const std::wstring& diskText) {
  return diskText.empty() ? std::wstring() : diskText.substr(0, 1) + L":\\";
}

std::vector<TDirCandidate> SortedCandidates(std::vector<TDirCandidate> candidates) {
  // std::unique drops only neighbours, so it relies on this sort using the same comparison. The
  // sort is stable, so of several equal paths the one reported first survives, along with its game
  // name.
  std::stable_sort(candidates.begin(), candidates.end(), [](const TDirCandidate& a, const TDirCandidate& b) {
    return base::CompareLocaleText(a.path, b.path, false) < 0;
  });
  // A sorted list ignores a path it already holds.
  candidates.erase(std::unique(candidates.begin(), candidates.end(),
                               [](const TDirCandidate& a, const TDirCandidate& b) {
                                 return base::CompareLocaleText(a.path, b.path, false) == 0;
                               }),
                   candidates.end());
  return candidates;
}

std::vector<TCleanRow> CleaningRows(const std::vector<TDirCandidate>& sorted, const std::wstring& driveRoot,
                                    bool isMaster) {
  std::vector<TCleanRow> rows;
  for (const TDirCandidate& c : sorted) {
    if (!OfferedForCleaning(c.path, driveRoot)) continue;
    // The main server's rows never carry a game name, even when the candidate has one.
    rows.push_back({c.path, isMaster ? std::nullopt : c.gameName});
  }
  return rows;
}

std::vector<std::uint8_t> ClearRequest(const std::wstring& path) {
  TStringList lines;
  lines.Add(path);
  return EncodeText(lines.Text(), TTextEncoding::Ansi, false);
}

bool ClearReplyConfirms(const std::vector<std::uint8_t>& reply, const std::wstring& path) {
  TStringList lines;
  lines.SetText(DecodeText(reply, TTextEncoding::Ansi, nullptr));
  // An empty reply has no first line and so confirms nothing; lines after the first are ignored.
  return lines.Count() > 0 && base::SameText(lines[0], path);
}

nlohmann::json GameStatusRequest(const std::wstring& gameName) {
  return {{"name", base::WideToUtf8(gameName)}, {"otype", 1}};
}

// Undoes RowCaption: "A (12)" gives "A". A caption without " (" is returned whole.
std::wstring RowCategory(const std::wstring& caption) { return caption.substr(0, caption.find(L" (")); }

std::wstring RowCaption(const std::wstring& catalogEntry) {
  const size_t eq = catalogEntry.find(L'=');
  if (eq == std::wstring::npos) return base::Format(L"%s (%s)", catalogEntry, L"");
  return base::Format(L"%s (%s)", catalogEntry.substr(0, eq), catalogEntry.substr(eq + 1));
}

TStringList SizeRequest(const std::vector<TAutoDownRow>& rows) {
  TStringList entries;
  for (const TAutoDownRow& row : rows)
    if (row.checked && row.hasCombo) entries.Add(row.category + L"=" + std::to_wstring(OptionCount(row.choice)));
  return entries;
}

TAutoDownSummary Summarize(const std::vector<TAutoDownRow>& rows, const TCalcSizeProc& calc, std::int64_t freeSpace) {
  TAutoDownSummary summary;
  const TStringList request = SizeRequest(rows);
  std::int32_t count = 0;
  // Without a calc function both total and count stay 0. Otherwise it is called even when no row
  // is checked, with an empty request.
  const std::int64_t total = calc ? calc(request, count) : 0;
  summary.visible = std::any_of(rows.begin(), rows.end(), [](const TAutoDownRow& r) { return r.checked; });
  summary.color = kSummaryFitsColor;
  if (!summary.visible) return summary;
  const bool known = freeSpace > 0;
  summary.text = base::Format(L"%d个资源将自动下载，总计：%s，本机可用空间：%s", count, FormatSize(suGB, true, total),
                              known ? FormatSize(suGB, true, freeSpace) : std::wstring(L"未知"));
  // A total equal to the free space still fits. With 40 GB free and 50 GB to load the colour
  // changes and OK is disabled; with unknown space this step is skipped.
  if (known && freeSpace < total) {
    summary.color = kSummaryTooBigColor;
    summary.okEnabled = false;
  }
  return summary;
}

}  // namespace resdialogs
