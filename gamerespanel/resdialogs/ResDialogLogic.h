#pragma once
// The decisions of the game-resource dialogs, apart from their windows: the merged values and
// change set of the property editor, the delete options and final texts, the sync destinations,
// the folder-cleaning rows and the auto-download summary.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/StringList.h"

namespace resdialogs {

// ---- Property editor ----

// Game ids as the statement and the change set name them: decimal, comma-separated.
std::wstring GameIdText(const std::vector<std::uint32_t>& ids);
// The statement that loads the games' rows.
std::wstring GameSelectSql(const std::vector<std::uint32_t>& ids);

// Run mode of every group (groups: "name=id" lines) for one game: "0" unless the game's
// "GroupRunParam" (comma text of "id:mode") names the group.
std::vector<std::wstring> RowRunModes(const TStringList& groups, const std::wstring& groupRunParam);

// The values several games share, merged row by row as the editor shows them.
class TGameValuesMerge {
 public:
  enum TVisual { vsNone, vsChecked, vsUnchecked, vsMixed };
  explicit TGameValuesMerge(const TStringList& groups) : groups_(groups) {}
  void AddRow(std::int32_t priority, const std::wstring& groupRunParam, std::int32_t defaultRunParam,
              std::int32_t visual);

  bool Empty() const { return rows_ == 0; }
  std::int32_t OldGameLevel() const { return oldLevel_; }
  bool MultiGameLevel() const { return multiLevel_; }
  // Per group its common mode, "-1" where the games differ.
  const std::vector<std::wstring>& RunModes() const { return modes_; }
  std::int32_t DefaultRunMode() const { return defaultRunMode_; }
  TVisual Visual() const { return visual_; }
  // The combo box selection of a group's common mode: 0 to 2, -1 for none.
  int RunModeSelection(size_t group) const;

 private:
  const TStringList& groups_;
  int rows_ = 0;
  std::int32_t oldLevel_ = -1;
  bool multiLevel_ = false;
  std::vector<std::wstring> modes_;
  std::int32_t defaultRunMode_ = 0;
  TVisual visual_ = vsNone;
};

// The clearing text for groups that no longer exist: "id:-1" for every group id that a game's
// "GroupRunParam" names and no group has, ascending, each once.
std::wstring ClearRemovedGroupsText(const TStringList& groups, const std::vector<std::wstring>& groupRunParams);
// "GroupRunParam" of the change set: "id:mode" for every group with a selection (-1: none).
std::wstring GroupRunParamText(const TStringList& groups, const std::vector<int>& selections);
// The additional-data entries: "LP=" with the level when it changed, "VS=1"/"VS=0" unless the
// visibility box is in its third state.
std::vector<std::wstring> AdditionalDataEntries(std::optional<int> changedLevel, std::optional<bool> visual);
// Level of the level box's item (item 0 is the hottest, level 6); 1 when none.
int LevelOfItem(int item);
int ItemOfLevel(int level);
// Splits names by the republish states the download service reported ("name=state" comma text):
// the games in state "3" move from names to the result.
std::vector<std::wstring> TakeRepublishing(std::vector<std::wstring>& names, const std::wstring& stateReply);
// Comma text of names (items with blanks, commas or quotes quoted, quotes doubled).
std::wstring NamesCommaText(const std::vector<std::wstring>& names);

// ---- Delete dialog ----

// The options DoDelAgame gets: 4, with 1|4|8 for the server folder and 2|4 for the client folders.
std::int32_t DeleteOptions(bool deleteServerDir, bool deleteClientDir);
constexpr std::int32_t kDeleteServerDirBit = 1;

// What the console can see of a game the service answered false for.
struct TLocalDeleteCheck {
  bool gameListExists = false;  // the local game list file could be read
  bool hasSection = true;       // the game still has a section in it
  bool serverDirBit = false;    // the options ask for the server folder
  bool dirExistedBefore = false;
  bool dirExistsNow = true;
};
// Deleted only when the check could see what it checks: the game list exists and no longer names
// the game, and with the server-folder bit the folder was there before and is gone.
bool DeletedLocally(const TLocalDeleteCheck& check);
// The message after the last row: "执行完毕！" or the count of rows left.
std::wstring DeleteFinalText(int rowsLeft);

// ---- Node sync options ----

// Disk names (before "|") of a server's "&"-separated disk entries in the "server=disks" list.
std::vector<std::wstring> DiskChoices(const TStringList& serverDiskList, const std::wstring& server);
constexpr const wchar_t* kAutoDiskChoice = L"自动选择";
struct TSyncRow {
  std::wstring server;
  bool checked = false;
  std::wstring choice;  // the combo box's text
};
// "server=" for an automatic choice, "server=X:\" for a chosen disk (its label removed).
void BuildDestList(const std::vector<TSyncRow>& rows, TStringList& destList);
// Removes, last first, every server that destList does not name.
void ReduceServerList(TStringList& serverList, const TStringList& destList);

// ---- Folder cleaning ----

// A folder the server reported, or for a slave a game folder the main server lacks (with the name).
struct TDirCandidate {
  std::wstring path;
  std::optional<std::wstring> gameName;
};
// "X:\" of a disk box entry.
std::wstring DriveRootOf(const std::wstring& diskText);
// Candidates from the reply, sorted without regard to case, each path once.
std::vector<TDirCandidate> SortedCandidates(std::vector<TDirCandidate> candidates);
struct TCleanRow {
  std::wstring path;
  std::optional<std::wstring> gameName;  // only on a slave server
};
std::vector<TCleanRow> CleaningRows(const std::vector<TDirCandidate>& sorted, const std::wstring& driveRoot,
                                    bool isMaster);
// The one-line request of ClearDirectoryFromList (8-bit code page, CR LF at the end).
std::vector<std::uint8_t> ClearRequest(const std::wstring& path);
// The reply confirms the deletion when its first line is the path (without regard to case).
bool ClearReplyConfirms(const std::vector<std::uint8_t>& reply, const std::wstring& path);
// The JSON object of SetAGameStatus for a game folder the main server lacks.
nlohmann::json GameStatusRequest(const std::wstring& gameName);

// ---- Auto-download rules ----

// Given "category=count" lines: total bytes, and the number of resources as the out value.
using TCalcSizeProc = std::function<std::int64_t(const TStringList& entries, std::int32_t& count)>;
struct TAutoDownRow {
  std::wstring category;
  bool checked = false;
  bool hasCombo = true;
  std::wstring choice;
};
// The category of a row: its caption up to " (".
std::wstring RowCategory(const std::wstring& caption);
std::wstring RowCaption(const std::wstring& catalogEntry);  // "name (count)" of "name=count"
TStringList SizeRequest(const std::vector<TAutoDownRow>& rows);
struct TAutoDownSummary {
  bool visible = false;
  bool okEnabled = true;
  std::wstring text;
  std::uint32_t color = 0;
};
constexpr std::uint32_t kSummaryFitsColor = 6774361;
constexpr std::uint32_t kSummaryTooBigColor = 15359;
// freeSpace 0 or less: the page could not tell; shown as unknown and never blocks OK.
TAutoDownSummary Summarize(const std::vector<TAutoDownRow>& rows, const TCalcSizeProc& calc, std::int64_t freeSpace);

}  // namespace resdialogs
