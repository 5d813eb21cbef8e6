#pragma once
// The workspace page's actions: each one's caption, where it is offered, its enabling rule and
// what it does (questions, remote calls in order, messages, refreshes). The window calls
// InstallWorkspaceActions once with its action list and a host that answers what only the window
// holds (selection, timers, lists, dialogs).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WorkspaceActionRules.h"
#include "ui/Action.h"

class TKavoNetDataSnapConn;
class TServiceMethodsModule;
class TVDSvrDataSnapConn;
class TKAVOSerInfo;
class TMemIniFile;

// A selected download task: the task array's name, state and folder.
struct TDownloadTaskRow {
  std::wstring name;
  int state = 0;
  std::wstring path;
};

// A selected row of the cloud, editor or geek list, as the actions need it.
struct TResourceRow {
  std::wstring name;
  std::uint32_t id = 0;       // game id (editor and geek rows)
  std::wstring category;
  std::wstring localPath;     // the local folder; empty when there is none
  std::int64_t size = 0;
  int image = 0;              // the row image the list shows
  bool downloaded = false;
  int origin = 0;
  bool geek = false;          // a geek-disk game
  std::wstring startFile;     // the executable (editor rows)
  std::wstring excludeText;   // the game folder's exclude text (editor rows)
};

// --- Dialog entry points of other dialogs, filled by the page ------------------------------------
// The download, add-game, modify, move, slave and profile dialogs are called directly.

struct TSyncServerChoice {
  std::wstring name;
  std::vector<std::wstring> ips;
  std::vector<std::wstring> disks;  // "D:\|2" per game disk of type 2
};
struct TSyncOptionsResult {
  bool forceSync = true, clearOld = false;
  std::vector<std::wstring> destList;    // "server=" or "server=E:\"
  std::vector<std::wstring> serverList;  // "server=ip,ip" of the chosen servers
};
struct TResEditRequest {
  std::vector<TResourceRow> games;
  std::vector<std::wstring> clientGroups;  // "name=id"
  std::wstring excludeText;                // common exclude text; empty (with the hint) when they differ
  bool excludeDiffers = false;
};
struct TResEditResult {
  bool runModeChanged = false;
  std::wstring excludeText;
  bool excludeUnchanged = false;  // the box still shows the hint and is empty
};
struct TAutoDownRequest {
  std::vector<std::wstring> categoryLines;  // "所有类别=%d" first
  std::function<TSizeCalcResult(const std::vector<std::wstring>& lines)> sizeCalculator;
  std::int64_t freeSpace = 0;  // bytes free on the main server's game disks (0 without that server)
};
struct TClearDirRequest {
  TKAVOSerInfo* server = nullptr;
  std::vector<std::wstring> drives;
  bool slave = false;
};

struct TModifyGameRequest {
  std::vector<TResourceRow> games;
  std::vector<std::wstring> categories;
  std::wstring iconFile;  // one game: its icon from the main service, saved locally; else empty
};
struct TModifyGameResult {
  std::wstring name, category, startFile, rootPath, icon;
};

struct TWorkspaceDialogs {
  // The delete dialog of local games; true when it closed with OK.
  std::function<bool(HWND owner, const std::vector<TResourceRow>& games)> deleteGames;
  std::function<std::optional<TSyncOptionsResult>(HWND owner, const std::vector<TSyncServerChoice>&)> syncOptions;
  std::function<std::optional<TResEditResult>(HWND owner, const TResEditRequest&)> resEdit;
  std::function<bool(HWND owner, const TAutoDownRequest&)> autoDownRules;
  std::function<void(HWND owner, const TClearDirRequest&)> clearDir;
  // Saves the editor column widths, shows the column dialog and rebuilds the columns on OK.
  std::function<void(HWND owner)> gameColumns;
};

// What the actions need of the page's window. The defaults act on the system; tests replace them.
class TWorkspaceHost {
 public:
  virtual ~TWorkspaceHost() = default;

  virtual HWND OwnerWindow() = 0;
  // The console's main window (jump commands); null when none.
  virtual HWND MainFormHandle() = 0;
  virtual TWorkspaceSheet ActiveSheet() = 0;

  // Selected rows in list order.
  virtual std::vector<TDownloadTaskRow> SelectedDownloadRows() = 0;
  virtual std::vector<TResourceRow> SelectedRows(TWorkspaceSheet sheet) = 0;
  virtual void Deselect(TWorkspaceSheet sheet, const std::wstring& name) = 0;
  virtual void ClearSelection(TWorkspaceSheet sheet) = 0;

  // Refresh control and lists of the page.
  virtual void StartRefreshTimers(bool immediate) = 0;
  virtual void StopRefreshTimers() = 0;
  virtual bool TimerRefreshDisabled() = 0;
  virtual void SetTimerRefreshDisabled(bool disabled) = 0;
  // An empty name refreshes all resources.
  virtual void RefreshCloudResData(const std::wstring& name) = 0;
  virtual void RefreshGameEditorListView(bool reload) = 0;
  virtual void RefreshSlaveResListView() = 0;

  // Page data.
  virtual bool ServiceIsStart() = 0;
  virtual std::vector<std::wstring> CloudResCategory() = 0;
  virtual std::vector<TCloudRowFacts> CloudRows() = 0;
  // The selected slave server, null when none; the slave servers of the cafe.
  virtual TKAVOSerInfo* CurrentSlave() = 0;
  virtual std::vector<TKAVOSerInfo*> SlaveServers() = 0;
  // The main server object; the page holds none.
  virtual TKAVOSerInfo* MainServer() { return nullptr; }
  // Writes the exclude text to a game's folder.
  virtual void WriteExcludeText(const TResourceRow& game, const std::wstring& text) = 0;

  // Services (the module's shared wrappers by default).
  virtual TKavoNetDataSnapConn& DownloadService();
  virtual TServiceMethodsModule& MainService();
  virtual TVDSvrDataSnapConn& VirtualDiskServer();

  // The dialogs of the actions (the default runs the real one; tests answer through the seams).
  // Modify: the add-game dialog in edit mode; the result's fields, nothing on Cancel.
  virtual std::optional<TModifyGameResult> ModifyGameDialog(const TModifyGameRequest& request);
  // The move target dialog over the request, then the move queue; whether a game is queued.
  virtual void MoveGamesDialog(TMemIniFile& request);
  virtual bool MoveQueued(const std::wstring& name);
  virtual void SlaveMoveDialog(TKAVOSerInfo& slave, const std::vector<TResourceRow>& games);
  virtual void SlaveDeleteDialog(TKAVOSerInfo& slave, const std::vector<TResourceRow>& games,
                                 const std::function<void(const std::wstring& name)>& deleted);
  virtual void GameProfilesDialog();

  // The shell and the system.
  virtual void ShellOpen(const std::wstring& target);
  virtual void RunTool(const std::wstring& program, const std::vector<std::wstring>& arguments);
  // The folder of the host program, with a trailing backslash.
  virtual std::wstring HostProgramFolder();
  // Whether a server address is in the suite's online list.
  virtual bool ServerOnline(const std::wstring& ip);
  // The slave server's online test (it may switch to another of its addresses).
  virtual bool SlaveOnline(TKAVOSerInfo& slave);
  // The game-submission web page (a setting).
  virtual std::wstring SubmitGameUrl();

  TWorkspaceDialogs dialogs;
};

// The installed actions of a page.
class TWorkspaceActions {
 public:
  virtual ~TWorkspaceActions() = default;
  // The deploy to the geek disk for a client group of the submenu (0: the default group).
  virtual void GeekDeploy(int groupId) = 0;
};

// Creates the actions the list lacks and attaches every action's enabling and execute; the
// returned object must live as long as the list. Actions the list already holds keep their
// controls; captions are set as the page shows them.
std::unique_ptr<TWorkspaceActions> InstallWorkspaceActions(ui::ActionList& list, TWorkspaceHost& host);

// The geek deploy submenu: the client groups after the first (name, id).
std::vector<std::pair<std::wstring, int>> GeekGroupMenuItems(TWorkspaceHost& host);

// One action of the page: its caption and where it is offered.
struct TWorkspaceActionInfo {
  const wchar_t* name;
  const wchar_t* caption;
  bool hidden;  // no visible control offers it
};
const std::vector<TWorkspaceActionInfo>& WorkspaceActionTable();

// The game-disk check: whether the first online address has a game disk (types 0-2).
bool ExistsGameDisks(TWorkspaceHost& host, const std::vector<std::wstring>& ips);
// The sync record's file on the host program's drive; empty when the drive has no sync flag.
std::wstring SyncRecordFile(const std::wstring& hostProgramFolder);
