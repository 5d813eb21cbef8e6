#pragma once
// The workspace actions' decisions that need no window: which actions a selection enables, how
// the download service's preview answers turn into messages, the auto-download size calculator,
// the sync record's server lists and the texts built from selections. Plain C++ without
// windows.h, so the part that reads server replies builds natively for fuzzing too.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The page's five sheets, in tab order.
enum class TWorkspaceSheet { Download, CloudRes, GameEditor, SlaveServerRes, GeekRes };

// --- Enabling ---------------------------------------------------------------------------------

struct TDownloadEnabling {
  bool start = false, pause = false, remove = false, priority = false, openDir = false;
};
// selectedStates: the state of each selected download task, in list order.
TDownloadEnabling DownloadEnabling(const std::vector<int>& selectedStates);

// The cloud row the enabling looks at (the list's selected row).
struct TCloudSelection {
  bool hasLocalFolder = false;
  int image = 0;  // the row image the list shows
  bool downloaded = false;
};
struct TCloudEnabling {
  bool download = false, openDir = false, repair = false, sync = false, remove = false;
};
TCloudEnabling CloudEnabling(const std::optional<TCloudSelection>& selected);

struct TEditorEnabling {
  bool update = false, repair = false, remove = false, resConfig = false, openDir = false, sync = false,
       move = false, geekDeploy = false, modify = false;
};
// selectedOrigins: the origin of each selected game record.
TEditorEnabling EditorEnabling(const std::vector<int>& selectedOrigins);

struct TGeekEnabling {
  bool openDir = false, remove = false;
};
TGeekEnabling GeekEnabling(int selectedCount);

struct TSlaveEnabling {
  bool remove = false, move = false, import = false, clearDir = false, refresh = false;
};
TSlaveEnabling SlaveEnabling(bool slaveOnline, int selectedCount);

// --- Repair --------------------------------------------------------------------------------------

// The repair pre-check of the download service's preview ([true, name]): a message that stops the
// repair, or nothing to go on (also when there is no answer).
std::optional<std::wstring> CheckRepairPreview(const nlohmann::json* reply);

// --- Auto-download rules ---------------------------------------------------------------------

// What the rules and their size calculator read of a cloud row.
struct TCloudRowFacts {
  std::wstring name, category;
  int publishState = 0, origin = 0, vitality = 0;
  bool downloaded = false;
  std::int64_t size = 0;
};
// Rows that are neither counted nor calculated (not offered by the cloud, or held back).
bool LeftOutOfCounts(const TCloudRowFacts& row);
// "所有类别=%d" first, then category=count for each category in the order first met.
std::vector<std::wstring> AutoDownloadCategoryLines(const std::vector<TCloudRowFacts>& rows);

struct TSizeCalcResult {
  std::int64_t totalSize = 0;
  int count = 0;
};
// Lines "category=quota" (the first one "所有类别=n" when an "all" quota is given); the rows
// are walked by popularity, most popular first.
TSizeCalcResult CalcAutoDownloadSize(std::vector<TCloudRowFacts> rows, const std::vector<std::wstring>& lines);

// --- Sync record ---------------------------------------------------------------------------------

// Comma lists of servers, sorted, without duplicates (compared without regard to case).
std::wstring AddSyncServers(const std::wstring& current, const std::vector<std::wstring>& servers);
std::wstring RemoveSyncServer(const std::wstring& current, const std::wstring& server);
// Whether a name can be an ini section or key as it is: a line break, a leading '[' or ';', a ']',
// '=' or a name with blanks at its ends would be read back as something else.
bool SafeIniName(const std::wstring& name);

// --- Texts ----------------------------------------------------------------------------------------

// The message for selected games that already wait in the move queue; empty when none does.
std::wstring QueuedMoveMessage(const std::vector<std::wstring>& queued, bool allQueued);
// "%d:%d" of a group run-mode change.
std::wstring GroupRunModeText(int first, int second);
