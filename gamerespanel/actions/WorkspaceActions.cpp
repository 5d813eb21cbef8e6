/*
 * Connects the workspace page's named actions to the services, dialogs and lists reached through
 * TWorkspaceHost. A static table gives each action a caption, a handler and an enabling rule;
 * Install binds them to the action list, and the rules hand the current selection to the functions
 * of WorkspaceActionRules. A handler typically copies the selected rows, asks or checks, sends a
 * service command and then has the page refreshed. Steps that pump messages run with the refresh
 * timers stopped. Synchronising games and deleting them from a slave server also update a shared
 * ini record of servers per game.
 */
#include "WorkspaceActions.h"

#include <shellapi.h>

#include <algorithm>
#include <exception>

#include "AddGameAction.h"
#include "AddGameCommon.h"
#include "CloudDownload.h"
#include "ErrorTexts.h"
#include "FileHelpers.h"
#include "KSGPPluginParamDef.h"
#include "KSGlobalParams.h"
#include "KSGlobalRoutines.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "LogDebug.h"
#include "MoveModel.h"
#include "OnlineStateUtils.h"
#include "ServerInfoHelper.h"
#include "ServiceMethods.h"
#include "SlaveRes.h"
#include "TFrmResRepair.h"
#include "uFrmAddGame.h"
#include "uFrmRemoveRes.h"
#include "uFrmResRemoving.h"
#include "frmSlaveRemoveRes.h"
#include "untDeleteSalveServerRes.h"
#include "untSetGameProfile.h"
#include "VDServiceDataSnapConn.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Format.h"
#include "base/IniFiles.h"
#include "base/Text.h"
#include "base/Utf.h"
#include "ui/Application.h"

namespace {

using nlohmann::json;

constexpr wchar_t kSendFailed[] = L"命令发送失败！";
constexpr wchar_t kNoGameDisk[] = L"游戏盘未设置！";
constexpr wchar_t kNoSpareDisk[] = L"没有多余的游戏盘可供移动操作。";
// Appended to HostProgramFolder(), so the leading ".." leads to a folder beside the host program's
// own.
constexpr wchar_t kImportTool[] = L"..\\Manager\\KavoNet\\TitleLoader.exe";

json Utf8(const std::wstring& s) { return base::WideToUtf8(s); }

json NamesArray(const std::vector<std::wstring>& names, bool lastFirst) {
  json array = json::array();
  // Reversed order serves the download queue actions, which send the last selected row first: rows
  // A, B, C become ["C","B","A"].
  if (lastFirst) {
    for (auto it = names.rbegin(); it != names.rend(); ++it) array.push_back(Utf8(*it));
  } else {
    for (const auto& n : names) array.push_back(Utf8(n));
  }
  return array;
}

template <class Row>
std::vector<std::wstring> Names(const std::vector<Row>& rows) {
  std::vector<std::wstring> names;
  for (const auto& r : rows) names.push_back(r.name);
  return names;
}

// Names as the service's name lists take them (comma text).
std::wstring NameList(const std::vector<std::wstring>& names) {
  TStringList list;
  for (const auto& n : names) list.Add(n);
  return list.CommaText();
}

std::wstring IdList(const std::vector<TResourceRow>& rows) {
  std::wstring ids;
  for (const auto& r : rows) {
    if (!ids.empty()) ids += L',';
    ids += std::to_wstring(r.id);
  }
  return ids;
}

// Game disks of a server object of the given types.
std::vector<std::wstring> ServerGameDisks(TKAVOSerInfo& server, int minType, int maxType) {
  // Both type bounds are inclusive, and disks without a name are left out. SyncGames passes 2, 2
  // to get one type only, while ClearDir passes 0, 2.
  std::vector<std::wstring> disks;
  for (auto& [name, disk] : server.LocalDisks.Items()) {
    if (disk->SType >= minType && disk->SType <= maxType && !disk->Name.empty()) disks.push_back(disk->Name);
  }
  return disks;
}

std::vector<std::wstring> ServerIps(const TKAVOSerInfo& server) {
  std::vector<std::wstring> ips = server.IPs.Items();
  // The host name stands in when no address is listed, so a caller still has something to connect
  // to. The result is empty only when both are missing.
  if (ips.empty() && !server.Hostname().empty()) ips.push_back(server.Hostname());
  return ips;
}

}  // namespace

// --- Host defaults -------------------------------------------------------------------------------

TKavoNetDataSnapConn& TWorkspaceHost::DownloadService() { return *KavoNetDataSnapConn(); }
TServiceMethodsModule& TWorkspaceHost::MainService() { return *GrobalServiceMethodsModule(); }
TVDSvrDataSnapConn& TWorkspaceHost::VirtualDiskServer() { return *VDSvrDataSnapConn(); }

void TWorkspaceHost::ShellOpen(const std::wstring& target) {
  ShellExecuteW(OwnerWindow(), L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TWorkspaceHost::RunTool(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  RunProgram(program, arguments, base::ExtractFilePath(program), SW_SHOWNORMAL, false);
}

std::wstring TWorkspaceHost::HostProgramFolder() { return base::ExtractFilePath(base::ModuleFileName(nullptr)); }

bool TWorkspaceHost::ServerOnline(const std::wstring& ip) { return ServerOnlineTest(ip); }

bool TWorkspaceHost::SlaveOnline(TKAVOSerInfo& slave) { return slave.OnlineTest(); }

// The maker's submission page is a deployment setting; until one names it, the page points at a
// reserved name that reaches nobody.
std::wstring TWorkspaceHost::SubmitGameUrl() {
  TMemIniFile ini(KSGlobalParams::DeploymentConfigFile(HostProgramFolder()));
  return base::Trim(ini.ReadString(L"gameres", L"SubmitGameUrl", L"https://submit.example.invalid/"));
}

std::optional<TModifyGameResult> TWorkspaceHost::ModifyGameDialog(const TModifyGameRequest& request) {
  TFrmAddGame form(DownloadService(), OwnerWindow());
  form.SetText(L"资源修改");
  form.IsEditMode = true;
  for (const auto& category : request.categories) form.CBGameclasses.Add(category);
  // The request must hold at least one game, as front() on an empty vector is undefined;
  // ModifyGames returns before this when nothing is selected. The first game fills the form's
  // fields, the others appear only in its name list.
  const TResourceRow& first = request.games.front();
  for (const auto& game : request.games) form.GameList.push_back(game.name);
  form.ResName = first.name;
  form.ResRootDir = first.localPath;
  form.ResExeFile = first.startFile;
  form.ResIconFile = request.iconFile;
  int index = -1;
  for (int i = 0; i < form.CBGameclasses.Count(); ++i) {
    if (base::SameText(form.CBGameclasses.Item(i), first.category)) index = i;
  }
  // A category the list lacks is added, so the game's present one can still be shown as chosen. A
  // game without a category leaves the index at -1, which is no choice at all.
  if (index < 0 && !first.category.empty()) index = form.CBGameclasses.Add(first.category);
  form.CBGameclasses.SetItemIndex(index);
  if (form.Execute() != ui::mrOk) return std::nullopt;
  return TModifyGameResult{form.ResName, form.ResCategory, form.ResExeFile, form.ResRootDir, form.ResIconFile};
}

void TWorkspaceHost::MoveGamesDialog(TMemIniFile& request) { ExecuteRemoveRes(DownloadService(), request); }

bool TWorkspaceHost::MoveQueued(const std::wstring& name) { return TFrmResRemoving::TaskExist(name); }

namespace {

std::vector<TSlaveResRow> SlaveRows(const std::vector<TResourceRow>& games) {
  std::vector<TSlaveResRow> rows;
  for (const auto& g : games) rows.push_back({g.name, g.category, FormatSize(suMB, true, g.size), g.localPath, g.size});
  return rows;
}

}  // namespace

void TWorkspaceHost::SlaveMoveDialog(TKAVOSerInfo& slave, const std::vector<TResourceRow>& games) {
  ExecuteSlaveRemoveRes(slave, SlaveRows(games), DownloadService());
}

void TWorkspaceHost::SlaveDeleteDialog(TKAVOSerInfo& slave, const std::vector<TResourceRow>& games,
                                       const std::function<void(const std::wstring& name)>& deleted) {
  ExecuteDeleteSlaveRes(slave, SlaveRows(games), deleted);
}

void TWorkspaceHost::GameProfilesDialog() { ShowGameProfileDialog(MainService()); }

// --- The actions -----------------------------------------------------------------------------------

// Holds the page's refresh timers while an action's remote steps run in worker threads (they
// would otherwise wait for the worker's call inside the message loop), and lets them run again.
class TRefreshHold {
 public:
  explicit TRefreshHold(TWorkspaceHost& host) : host_(host), wasDisabled_(host.TimerRefreshDisabled()) {
    host_.SetTimerRefreshDisabled(true);
    host_.StopRefreshTimers();
  }
  ~TRefreshHold() {
    // Puts back the value found on entry instead of clearing it, so a hold made inside another
    // leaves the flag as the outer one set it. Being a destructor, it also runs when a dialog or
    // service call throws, before Run logs the exception.
    host_.SetTimerRefreshDisabled(wasDisabled_);
    host_.StartRefreshTimers(false);
  }
  // A copy would restore the flag and start the timers a second time, possibly while the action is
  // still running.
  TRefreshHold(const TRefreshHold&) = delete;
  TRefreshHold& operator=(const TRefreshHold&) = delete;

 private:
  TWorkspaceHost& host_;
  bool wasDisabled_;
};

// Holds the action list and the host by reference and puts its own address into the callbacks of
// the actions. The list and the host must therefore outlive it, and it must live as long as one of
// those actions can still be executed or updated.
class TWorkspaceActionsImpl final : public TWorkspaceActions {
 public:
  TWorkspaceActionsImpl(ui::ActionList& list, TWorkspaceHost& host) : list_(list), host_(host) {}

  void Install();
  void GeekDeploy(int groupId) override;

  using Handler = void (TWorkspaceActionsImpl::*)();
  using Rule = bool (TWorkspaceActionsImpl::*)();
  // Every action: name, caption, whether no visible control offers it, handler and enabling.
  struct Entry {
    // Serves as the key for finding the action in the list and as the start of the name in the
    // log, so the two always agree.
    const wchar_t* name;
    const wchar_t* caption;
    bool hidden;
    // Handlers take no arguments; this is why work shared between sheets, such as DeleteGames, is
    // reached through small wrappers that supply the sheet.
    Handler execute;
    Rule enabled;
  };
  static const std::vector<Entry>& Entries();

 private:
  // Exceptions of a handler end the action; they are logged, never raised into the window.
  void Run(const wchar_t* name, Handler handler) {
    try {
      (this->*handler)();
    } catch (const std::exception& e) {
      Trace2File(L"%s Exception: %s.", std::wstring(name) + L"Execute", base::ExceptionMessage(e));
    }
  }

  int Message(const std::wstring& text, UINT flags = MB_ICONINFORMATION) {
    return ShowHint(host_.OwnerWindow(), text, flags);
  }
  bool Ask(const std::wstring& text) { return Message(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK; }

  TKavoNetDataSnapConn& Download() { return host_.DownloadService(); }
  // Reads the error of the latest call on the download service, so it has to be asked right after
  // the call it is meant for. Another call in between would replace the answer.
  bool CallWentOut() { return Download().LastCallError().kind == TCallFailure::None; }

  // The list the download and repair actions work on, by the active sheet.
  TWorkspaceSheet ResourceSheet() {
    // The cloud and geek sheets work on their own rows. The other sheets, the download and slave
    // ones included, fall back to the game editor's selection.
    const TWorkspaceSheet s = host_.ActiveSheet();
    return s == TWorkspaceSheet::CloudRes || s == TWorkspaceSheet::GeekRes ? s : TWorkspaceSheet::GameEditor;
  }
  // The editor actions shared with the geek sheet follow the geek rows there.
  TWorkspaceSheet EditorOrGeek() {
    return host_.ActiveSheet() == TWorkspaceSheet::GeekRes ? TWorkspaceSheet::GeekRes : TWorkspaceSheet::GameEditor;
  }

  // Enabling rules.
  TDownloadEnabling DownloadRule() {
    // The selection is read anew for each action that asks, with nothing cached between them, so
    // the flags follow the list as it stands at that moment.
    std::vector<int> states;
    for (const auto& r : host_.SelectedDownloadRows()) states.push_back(r.state);
    return DownloadEnabling(states);
  }
  TCloudEnabling CloudRule() {
    const auto rows = host_.SelectedRows(TWorkspaceSheet::CloudRes);
    if (rows.empty()) return CloudEnabling(std::nullopt);
    // The first selected row speaks for the whole selection. An empty selection has been handled
    // above, so front() is valid here, and an empty local path counts as having no folder.
    return CloudEnabling(TCloudSelection{!rows.front().localPath.empty(), rows.front().image, rows.front().downloaded});
  }
  TEditorEnabling EditorRule() {
    std::vector<int> origins;
    for (const auto& r : host_.SelectedRows(TWorkspaceSheet::GameEditor)) origins.push_back(r.origin);
    return EditorEnabling(origins);
  }
  TGeekEnabling GeekRule() {
    return GeekEnabling(static_cast<int>(host_.SelectedRows(TWorkspaceSheet::GeekRes).size()));
  }
  TSlaveEnabling SlaveRule() {
    TKAVOSerInfo* slave = host_.CurrentSlave();
    // A missing slave is not tested and counts as offline, which disables all the slave actions.
    // An online one still leaves delete and move off until a row is selected.
    const bool online = slave && host_.SlaveOnline(*slave);
    return SlaveEnabling(online, static_cast<int>(host_.SelectedRows(TWorkspaceSheet::SlaveServerRes).size()));
  }
  bool Always() { return true; }
  bool DownloadStartOn() { return DownloadRule().start; }
  bool DownloadPauseOn() { return DownloadRule().pause; }
  bool DownloadDeleteOn() { return DownloadRule().remove; }
  bool DownloadPriorityOn() { return DownloadRule().priority; }
  bool DownloadOpenDirOn() { return DownloadRule().openDir; }
  bool CloudDownloadOn() { return CloudRule().download; }
  bool CloudOpenDirOn() { return CloudRule().openDir; }
  bool CloudRepairOn() { return CloudRule().repair; }
  bool CloudSyncOn() { return CloudRule().sync; }
  bool CloudDeleteOn() { return CloudRule().remove; }
  bool GameUpdateOn() {
    // The geek rules have no update flag. openDir stands in for it, as both flags of that rule
    // mean simply that at least one row is selected.
    return EditorOrGeek() == TWorkspaceSheet::GeekRes ? GeekRule().openDir : EditorRule().update;
  }
  bool GameOpenDirOn() {
    return EditorOrGeek() == TWorkspaceSheet::GeekRes ? GeekRule().openDir : EditorRule().openDir;
  }
  bool GameRepairOn() { return EditorRule().repair; }
  bool GameDeleteOn() { return EditorRule().remove; }
  bool GameResConfigOn() { return EditorRule().resConfig; }
  bool GameSyncOn() { return EditorRule().sync; }
  bool GameMoveOn() { return EditorRule().move; }
  bool GeekDeployOn() { return EditorRule().geekDeploy; }
  bool GameModifyOn() { return EditorRule().modify; }
  bool GeekRemoveOn() { return GeekRule().remove; }
  bool SlaveDeleteOn() { return SlaveRule().remove; }
  bool SlaveMoveOn() { return SlaveRule().move; }
  bool SlaveImportOn() { return SlaveRule().import; }
  bool SlaveClearDirOn() { return SlaveRule().clearDir; }
  bool SlaveRefreshOn() { return SlaveRule().refresh; }

  // Handlers.
  template <class F>
  void SendSelectedTasks(F send);
  void Start();
  void Pause();
  void CancelTasks();
  void Priority();
  void DownloadOpenDir();
  void ViewLog();
  void DownloadRes();
  void Repair();
  void ImmediateRefresh() { host_.StartRefreshTimers(true); }
  void AddGame();
  void CloudDelete() { DeleteGames(TWorkspaceSheet::CloudRes); }
  void GameDelete() { DeleteGames(TWorkspaceSheet::GameEditor); }
  void DeleteGames(TWorkspaceSheet sheet);
  void CloudOpenDir() { OpenFolders(TWorkspaceSheet::CloudRes); }
  void GameOpenDir() { OpenFolders(EditorOrGeek()); }
  void OpenFolders(TWorkspaceSheet sheet);
  void CloudSync() { SyncGames(TWorkspaceSheet::CloudRes); }
  void GameSync() { SyncGames(TWorkspaceSheet::GameEditor); }
  void SyncGames(TWorkspaceSheet sheet);
  void AutoDownloadRules();
  void ModifyGames();
  void ResourceSettings();
  void MoveGames();
  void ImportGame();
  void GameClearDir() { ClearDir(host_.MainServer(), false); }
  void SlaveClearDir() { ClearDir(host_.CurrentSlave(), true); }
  void ClearDir(TKAVOSerInfo* server, bool slave);
  void GameColumns();
  void GameProfiles();
  void ResyncCloudList();
  void SubmitGame();
  void GeekDefault() { GeekDeploy(0); }
  void GeekRemove();
  void SlaveDelete();
  void SlaveMove();
  void SlaveImport();
  void SlaveRefresh() { host_.RefreshSlaveResListView(); }

  void ShowModifyFailure() { Message(L"修改游戏信息失败！"); }
  void ShowGroupRunModeError(std::int32_t code) {
    Message(base::Format(L"分组运行数据修改出错：(%d)%s", code, SysErrorText(static_cast<std::uint32_t>(code))), kNoIcon);
  }
  void RunImportTool(const std::vector<std::wstring>& arguments);
  // The selected slave server; null when none is selected, or (with the message) the main server.
  TKAVOSerInfo* SelectedSlave(const wchar_t* onMainServer) {
    TKAVOSerInfo* slave = host_.CurrentSlave();
    if (slave && slave->IsMaster()) {
      Message(onMainServer);
      return nullptr;
    }
    return slave;
  }
  void AddToSyncRecord(const std::vector<std::wstring>& games, const std::vector<std::wstring>& servers);
  void RemoveFromSyncRecord(const std::wstring& game, const std::wstring& server);

  ui::ActionList& list_;
  TWorkspaceHost& host_;
};

const std::vector<TWorkspaceActionsImpl::Entry>& TWorkspaceActionsImpl::Entries() {
  using A = TWorkspaceActionsImpl;
  // Built on the first call, so WorkspaceActionTable can be used before anything is installed. Two
  // names may share a handler: actCloudResDownload and actGameUpdate both run DownloadRes, which
  // finds out by itself which sheet it serves.
  static const std::vector<Entry> entries = {
      {L"actDownloadStart", L"开始", false, &A::Start, &A::DownloadStartOn},
      {L"actDownloadPause", L"暂停", false, &A::Pause, &A::DownloadPauseOn},
      {L"actDownloadDelete", L"删除", false, &A::CancelTasks, &A::DownloadDeleteOn},
      {L"actDownloadPriority", L"优先下载", false, &A::Priority, &A::DownloadPriorityOn},
      {L"actDownloadOpenDir", L"打开目录", true, &A::DownloadOpenDir, &A::DownloadOpenDirOn},
      {L"actViewLog", L"查看日志", true, &A::ViewLog, &A::Always},
      {L"actCloudResDownload", L"下载", false, &A::DownloadRes, &A::CloudDownloadOn},
      {L"actGameUpdate", L"更新", false, &A::DownloadRes, &A::GameUpdateOn},
      {L"actCloudResRepair", L"修复更新", false, &A::Repair, &A::CloudRepairOn},
      {L"actGameRepair", L"修复更新", false, &A::Repair, &A::GameRepairOn},
      {L"actCloudResRefresh", L"刷新", false, &A::ImmediateRefresh, &A::Always},
      {L"actGameRefresh", L"刷新", false, &A::ImmediateRefresh, &A::Always},
      {L"actGameAdd", L"添加", true, &A::AddGame, &A::Always},
      {L"actCloudResDelete", L"删除", true, &A::CloudDelete, &A::CloudDeleteOn},
      {L"actGameDelete", L"删除", true, &A::GameDelete, &A::GameDeleteOn},
      {L"actCloudResOpenDir", L"打开目录", true, &A::CloudOpenDir, &A::CloudOpenDirOn},
      // Hidden on the editor sheet, shown on the geek sheet.
      {L"actGameOpenDir", L"打开目录", false, &A::GameOpenDir, &A::GameOpenDirOn},
      {L"actCloudResSync", L"服务器同步", true, &A::CloudSync, &A::CloudSyncOn},
      {L"actGameSync", L"服务器同步", true, &A::GameSync, &A::GameSyncOn},
      {L"actCloudResConfig", L"下载配置", true, &A::AutoDownloadRules, &A::Always},
      {L"actGameModity", L"修改", true, &A::ModifyGames, &A::GameModifyOn},
      {L"actGameResConfig", L"资源设置", true, &A::ResourceSettings, &A::GameResConfigOn},
      {L"actRemoveRes", L"资源移动", true, &A::MoveGames, &A::GameMoveOn},
      {L"actGameImport", L"导入游戏", true, &A::ImportGame, &A::Always},
      {L"actGameClearDir", L"目录清理", true, &A::GameClearDir, &A::Always},
      {L"actSlaveClearDir", L"目录清理", false, &A::SlaveClearDir, &A::SlaveClearDirOn},
      {L"actGameSetColumn", L"设置列", true, &A::GameColumns, &A::Always},
      {L"NSetGameProfileClick", L"设置游戏效果", true, &A::GameProfiles, &A::Always},
      {L"actRefreshIDCResList", L"同步云端资源列表", true, &A::ResyncCloudList, &A::Always},
      {L"actSubmitGame", L"提交游戏", true, &A::SubmitGame, &A::Always},
      {L"actGeekGame", L"部署到极客盘", true, &A::GeekDefault, &A::GeekDeployOn},
      {L"actGeekDefault", L"默认组", true, &A::GeekDefault, &A::GeekDeployOn},
      {L"actGeekResDel", L"从极客盘中删除", false, &A::GeekRemove, &A::GeekRemoveOn},
      {L"actSlaveDelete", L"删除", false, &A::SlaveDelete, &A::SlaveDeleteOn},
      {L"actSlaveMove", L"移动", false, &A::SlaveMove, &A::SlaveMoveOn},
      {L"actSlaveImport", L"导入游戏", false, &A::SlaveImport, &A::SlaveImportOn},
      {L"actSlaveRefresh", L"刷新", false, &A::SlaveRefresh, &A::SlaveRefreshOn},
  };
  return entries;
}

const std::vector<TWorkspaceActionInfo>& WorkspaceActionTable() {
  // Copies only what a caller outside may need; the handlers and rules stay private to the
  // implementation. The order is that of Entries().
  static const std::vector<TWorkspaceActionInfo> table = [] {
    std::vector<TWorkspaceActionInfo> t;
    for (const auto& e : TWorkspaceActionsImpl::Entries()) t.push_back({e.name, e.caption, e.hidden});
    return t;
  }();
  return table;
}

void TWorkspaceActionsImpl::Install() {
  for (const auto& entry : Entries()) {
    // An action that is already in the list is reused, so whatever refers to it stays connected.
    // It gets the caption from the table but keeps its visibility, since hidden is applied only to
    // an action created here.
    ui::Action* action = list_.Find(entry.name);
    if (!action) {
      action = &list_.Add({.name = entry.name, .caption = entry.caption});
      // An action no control offers stays out of sight wherever a later binding would show it.
      if (entry.hidden) action->SetVisible(false);
    } else {
      action->SetCaption(entry.caption);
    }
    const wchar_t* name = entry.name;
    const Handler execute = entry.execute;
    const Rule enabled = entry.enabled;
    // The callbacks capture this as a plain pointer, which does not keep the object alive. The
    // name and the member pointers are captured by value.
    action->onExecute = [this, name, execute](ui::Action&) { Run(name, execute); };
    action->onUpdate = [this, enabled](ui::Action& a) {
      // When a rule throws, SetEnabled is not reached, so the action keeps its previous state
      // until a later update succeeds.
      try {
        a.SetEnabled((this->*enabled)());
      } catch (const std::exception& e) {
        Trace2File(L"RefreshGameEditorAction Exception: %s.", base::ExceptionMessage(e));
      }
    };
  }
}

// --- Download queue ----------------------------------------------------------------------------

// The selected tasks' names, last row first, go to the service with the refresh timers stopped;
// an immediate refresh shows what became of them.
template <class F>
void TWorkspaceActionsImpl::SendSelectedTasks(F send) {
  const auto rows = host_.SelectedDownloadRows();
  if (rows.empty()) return;
  host_.StopRefreshTimers();
  // The array is a temporary that lives until send returns. The callbacks may pass its address to
  // the service call but must not keep it.
  send(NamesArray(Names(rows), true));
  host_.StartRefreshTimers(true);
}

void TWorkspaceActionsImpl::Start() {
  SendSelectedTasks([this](const json& names) { Download().StartAtaskUpdateNowEx(&names, true); });
}

void TWorkspaceActionsImpl::Pause() {
  SendSelectedTasks([this](const json& names) { Download().StopTasksDownload(&names); });
}

void TWorkspaceActionsImpl::CancelTasks() {
  const auto rows = host_.SelectedDownloadRows();
  if (rows.empty()) return;
  if (!Ask(L"删除后该资源将不完整，您只能手动更新或者等到下次有新版本时自动更新。\r\n\r\n确定删除任务吗？")) return;
  // Stopped before the loop because ProcessMessages below would otherwise let a refresh timer fire
  // between two cancellations and call the same service. Nothing is stopped when the user declines
  // the question.
  host_.StopRefreshTimers();
  {
    TWaitCursor wait;
    // Walks a copy of the selection taken before the question, so messages handled in between
    // cannot disturb the iteration. Each task is cancelled by a call of its own, and pumping
    // messages after it keeps the window responsive.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      Download().CancelTaskUpdate(it->name);
      ui::Application::Instance().ProcessMessages();
    }
  }
  host_.StartRefreshTimers(true);
}

void TWorkspaceActionsImpl::Priority() {
  const auto rows = host_.SelectedDownloadRows();
  if (rows.empty()) return;
  const json names = NamesArray(Names(rows), true);
  Download().CustomCommand(L"prodowntask", &names);
}

void TWorkspaceActionsImpl::DownloadOpenDir() {
  const auto rows = host_.SelectedDownloadRows();
  if (rows.empty() || rows.front().path.empty()) return;
  // ShellOpen uses the "open" verb, which would start a program if the path named one; requiring
  // an existing directory limits it to folders.
  if (base::DirectoryExists(rows.front().path)) host_.ShellOpen(rows.front().path);
}

void TWorkspaceActionsImpl::ViewLog() {
  const HWND main = host_.MainFormHandle();
  // The window may have been destroyed since its handle was stored, so IsWindow is asked as well
  // as the test for null.
  if (main && IsWindow(main)) jump_command::Send(main, L"OpenRunState_Res", 0);
}

// --- Download and repair -----------------------------------------------------------------------

void TWorkspaceActionsImpl::DownloadRes() {
  // The sheet is read once and kept. The action pumps messages, and a change of sheet meanwhile
  // must not make the deselect callback act on another list.
  const TWorkspaceSheet sheet = ResourceSheet();
  const auto rows = host_.SelectedRows(sheet);
  if (rows.empty()) return;
  bool started = false;
  TCloudDownloadArgs args;
  args.owner = host_.OwnerWindow();
  args.conn = &Download();
  args.title = sheet == TWorkspaceSheet::CloudRes ? L"下载资源" : L"更新资源";
  args.names = Names(rows);
  args.serviceStarted = host_.ServiceIsStart();
  args.deselect = [this, sheet](const std::wstring& name) { host_.Deselect(sheet, name); };
  // Only notes that something was started. The refresh itself waits until the hold below has
  // ended, because inside it the page's timers are stopped.
  args.refresh = [&started] { started = true; };
  // The preview and the batch start run in worker threads while the window pumps messages: the
  // page's timers stay off the download service's wrapper until the action is over.
  {
    TRefreshHold hold(host_);
    CloudResDownload(args);
  }
  // By now the hold has restored the flag and started the timers without an immediate refresh. If
  // downloads began, the cloud data is loaded again and a refresh is requested at once; otherwise
  // the page is left as it was.
  if (started) {
    host_.RefreshCloudResData(L"");
    host_.StartRefreshTimers(true);
  }
}

void TWorkspaceActionsImpl::Repair() {
  const TWorkspaceSheet sheet = ResourceSheet();
  const auto rows = host_.SelectedRows(sheet);
  if (rows.empty()) return;
  // Only the first selected game is checked in advance. A missing or unreadable answer does not
  // stop the repair, as CheckRepairPreview gives a message only for a definite obstacle.
  const json check = json::array({true, Utf8(rows.front().name)});
  const auto reply = Download().BuildTasksDownloadPreviewOptions(&check);
  if (const auto stop = CheckRepairPreview(reply.get())) {
    Message(*stop);
    return;
  }
  const auto quick = ShowResRepair(host_.OwnerWindow());
  if (!quick) return;
  json request = NamesArray(Names(rows), false);
  // The mode goes in front of the names: a quick repair of A and B is sent as [1,"A","B"], a full
  // one as [0,"A","B"].
  request.insert(request.begin(), *quick ? 1 : 0);
  Download().DoRepairGames(&request);
  Message(CallWentOut() ? L"已发送命令至服务器。" : kSendFailed);
}

// --- Add, delete, folders, sync ----------------------------------------------------------------

void TWorkspaceActionsImpl::AddGame() {
  AddGameToService(host_.OwnerWindow(), Download(), host_.CloudResCategory());
}

void TWorkspaceActionsImpl::DeleteGames(TWorkspaceSheet sheet) {
  const auto rows = host_.SelectedRows(sheet);
  // The dialogs are optional callbacks supplied by the host; without one the action does nothing.
  if (rows.empty() || !host_.dialogs.deleteGames) return;
  bool ok = false;
  {
    TRefreshHold hold(host_);
    ok = host_.dialogs.deleteGames(host_.OwnerWindow(), rows);
  }
  // The selection is dropped only when the dialog reports success, so after a cancel the user can
  // go on with the same rows. The lists are reloaded in either case.
  if (ok) host_.ClearSelection(sheet);
  host_.RefreshCloudResData(L"");
  host_.RefreshGameEditorListView(true);
  host_.StartRefreshTimers(true);
}

void TWorkspaceActionsImpl::OpenFolders(TWorkspaceSheet sheet) {
  for (const auto& row : host_.SelectedRows(sheet)) {
    if (!row.localPath.empty() && base::DirectoryExists(row.localPath)) host_.ShellOpen(row.localPath);
  }
}

void TWorkspaceActionsImpl::SyncGames(TWorkspaceSheet sheet) {
  std::vector<std::wstring> tasks;
  for (const auto& row : host_.SelectedRows(sheet)) {
    // A game still being downloaded is taken out of the selection with a message of its own, and
    // the others go on. The action ends only when no game remains.
    if (Download().QueryResIsDownLoading(row.name)) {
      host_.Deselect(sheet, row.name);
      Message(L"资源[" + row.name + L"]正在更新中，" + L"\r\n" + L"请等待更新完成后再试。");
    } else {
      tasks.push_back(row.name);
    }
  }
  if (tasks.empty()) return;
  const auto slaves = host_.SlaveServers();
  if (slaves.empty()) {
    Message(L"没有添加从服务器!");
    return;
  }
  if (!host_.dialogs.syncOptions) return;
  std::vector<TSyncServerChoice> choices;
  for (TKAVOSerInfo* slave : slaves) {
    TSyncServerChoice choice{slave->Name, ServerIps(*slave), {}};
    // Offers only disks of type 2, each as its first letter plus a fixed ending: a disk named "D"
    // becomes "D:\|2".
    for (const auto& disk : ServerGameDisks(*slave, 2, 2)) choice.disks.push_back(base::Format(L"%s:\\|2", disk.substr(0, 1)));
    choices.push_back(std::move(choice));
  }
  const auto options = host_.dialogs.syncOptions(host_.OwnerWindow(), choices);
  if (!options) return;
  // The two server lists travel as one text with an entry per line, whereas the game names in
  // "tasks" are a JSON array.
  auto lines = [](const std::vector<std::wstring>& items) {
    TStringList list;
    for (const auto& i : items) list.Add(i);
    return Utf8(list.Text());
  };
  const json command = {{"forcesync", options->forceSync},
                        {"clearold", options->clearOld},
                        {"srvdisklist", lines(options->destList)},
                        {"srvlist", lines(options->serverList)},
                        {"tasks", NamesArray(tasks, false)}};
  // The record is written only after the service has accepted the command, so a failed send leaves
  // no servers noted for these games.
  if (!Download().ManualSendSyncCommandEx(&command)) return;
  std::vector<std::wstring> servers;
  // Keeps the part before the first '=': "S1=x" gives "S1". Without a '=' find returns npos, and
  // substr then takes the whole entry.
  for (const auto& dest : options->destList) servers.push_back(dest.substr(0, dest.find(L'=')));
  AddToSyncRecord(tasks, servers);
}

// The record lies on the drive the host program runs from: a program on D: uses
// D:\SERVERCONFIGS$\GameCfg.ini. The flag file has to exist there. Otherwise the path is empty,
// and both callers take that as "keep no record" and leave quietly.
std::wstring SyncRecordFile(const std::wstring& hostProgramFolder) {
  const std::wstring drive = base::ExtractFileDrive(hostProgramFolder);
  if (drive.empty() || !base::FileExists(drive + L"\\SERVERCONFIGS$\\.syncflag")) return {};
  return drive + L"\\SERVERCONFIGS$\\GameCfg.ini";
}

void TWorkspaceActionsImpl::AddToSyncRecord(const std::vector<std::wstring>& games,
                                        const std::vector<std::wstring>& servers) {
  const std::wstring file = SyncRecordFile(host_.HostProgramFolder());
  if (file.empty()) return;
  TMemIniFile ini(file);
  for (const auto& game : games) {
    // A name that would read back as another section or line is left out of the record.
    if (!SafeIniName(game)) {
      Trace2File(L"GameCfg.ini: the game name \"%s\" cannot be a section, not recorded.", game);
      continue;
    }
    // Reads the servers already noted for the game and merges the new ones in, so earlier syncs
    // are not lost. The changes stay in memory until UpdateFile after the loop writes them for all
    // games together.
    ini.WriteString(game, L"SyncSvr", AddSyncServers(ini.ReadString(game, L"SyncSvr", L""), servers));
  }
  ini.UpdateFile();
}

void TWorkspaceActionsImpl::RemoveFromSyncRecord(const std::wstring& game, const std::wstring& server) {
  const std::wstring file = SyncRecordFile(host_.HostProgramFolder());
  if (file.empty() || !SafeIniName(game)) return;
  TMemIniFile ini(file);
  const std::wstring current = ini.ReadString(game, L"SyncSvr", L"");
  // Leaves before writing, so a game that was never synchronised gets no section. Removing the
  // last server stores an empty value, which later reads just like no record.
  if (current.empty()) return;
  ini.WriteString(game, L"SyncSvr", RemoveSyncServer(current, server));
  ini.UpdateFile();
}

// --- Hidden editor actions -------------------------------------------------------------------

void TWorkspaceActionsImpl::AutoDownloadRules() {
  if (!host_.dialogs.autoDownRules) return;
  const auto rows = host_.CloudRows();
  TAutoDownRequest request;
  request.categoryLines = AutoDownloadCategoryLines(rows);
  // The callback owns a copy of the rows, and CalcAutoDownloadSize sorts yet another one. The
  // dialog can therefore recalculate as often as the lines change, and each run starts from the
  // same data.
  request.sizeCalculator = [rows](const std::vector<std::wstring>& lines) { return CalcAutoDownloadSize(rows, lines); };
  if (TKAVOSerInfo* main = host_.MainServer()) {
    for (auto& [name, disk] : main->LocalDisks.Items()) {
      // Free space arrives as text. A text that is not a number counts as 0, and a negative number
      // is raised to 0, so neither can lower the sum of the other disks.
      if (disk->SType >= 0 && disk->SType <= 2) request.freeSpace += std::max<std::int64_t>(0, base::StrToInt64Def(disk->FreeSize, 0));
    }
  }
  if (host_.dialogs.autoDownRules(host_.OwnerWindow(), request)) Download().AutoDownloadByConfigNow();
}

void TWorkspaceActionsImpl::ModifyGames() {
  const auto rows = host_.SelectedRows(TWorkspaceSheet::GameEditor);
  if (rows.empty()) {
    Message(L"请先选择要修改的项！");
    return;
  }
  TModifyGameRequest request{rows, host_.CloudResCategory(), {}};
  if (rows.size() == 1) {
    if (auto icon = host_.MainService().GetIcoByName(rows.front().name)) {
      // The name comes from the server: as a file name part it cannot leave "ResIcon\".
      const std::wstring folder = base::IncludeTrailingBackslash(GetTempFolder()) + L"ResIcon\\";
      // The icon is a mere extra: when the service has none or the folder cannot be made, iconFile
      // stays empty and the dialog opens all the same.
      if (base::ForceDirectories(folder)) {
        request.iconFile = folder + SafeFileNamePart(rows.front().name) + L".ico";
        TMemoryStream copy;
        icon->SetPosition(0);
        copy.LoadFromStream(*icon);
        copy.SaveToFile(request.iconFile);
      }
    }
  }
  const auto result = host_.ModifyGameDialog(request);
  if (!result) return;
  // A line break inside a value would turn into further lines of the ini text sent to the service,
  // so such a value ends the action with the failure message before anything is sent.
  auto safeValue = [](const std::wstring& v) { return v.find_first_of(L"\r\n") == std::wstring::npos; };
  // The empty file name makes this an ini in memory only; it serves to compose the text that
  // IniFileToStream puts into the stream.
  TMemIniFile ini(L"");
  if (rows.size() == 1) {
    for (const auto* v : {&result->name, &result->category, &result->startFile, &result->rootPath, &result->icon}) {
      if (!safeValue(*v)) {
        ShowModifyFailure();
        return;
      }
    }
    ini.WriteString(L"resmodifyinfo", L"Name", result->name);
    ini.WriteString(L"resmodifyinfo", L"Category", result->category);
    ini.WriteString(L"resmodifyinfo", L"StartFile", result->startFile);
    ini.WriteString(L"resmodifyinfo", L"ResRootPath", result->rootPath);
    ini.WriteString(L"resmodifyinfo", L"Icon", result->icon);
  } else {
    // With several games only the category changes. Name then holds the comma text of all of them,
    // and the other fields of the form are ignored.
    const std::wstring names = NameList(Names(rows));
    if (!safeValue(names) || !safeValue(result->category)) {
      ShowModifyFailure();
      return;
    }
    ini.WriteString(L"resmodifyinfo", L"Name", names);
    ini.WriteString(L"resmodifyinfo", L"Category", result->category);
  }
  TMemoryStream stream;
  TGlobalRoutines::IniFileToStream(&ini, &stream);
  stream.SetPosition(0);
  // The choice must match the layout built above: ModifyGameData gets the five fields of one game,
  // ModifyGameCategory the name list with its category.
  const bool ok = rows.size() == 1 ? Download().ModifyGameData(&stream) : Download().ModifyGameCategory(&stream);
  if (!ok) ShowModifyFailure();
}

void TWorkspaceActionsImpl::ResourceSettings() {
  const auto rows = host_.SelectedRows(TWorkspaceSheet::GameEditor);
  if (rows.empty() || !host_.dialogs.resEdit) return;
  TResEditRequest request;
  request.games = rows;
  if (auto groups = host_.MainService().GetClientGroupInfo()) request.clientGroups = groups->Items();
  request.excludeText = rows.front().excludeText;
  // Compares every row with the first. If one differs, the text is blanked so that the dialog does
  // not present the first game's text as common to all.
  request.excludeDiffers = std::any_of(rows.begin(), rows.end(),
                                       [&](const TResourceRow& r) { return r.excludeText != request.excludeText; });
  if (request.excludeDiffers) request.excludeText.clear();
  const auto result = host_.dialogs.resEdit(host_.OwnerWindow(), request);
  if (!result) return;
  const bool anyGeek = std::any_of(rows.begin(), rows.end(), [](const TResourceRow& r) { return r.geek; });
  if (result->runModeChanged && anyGeek) Download().DoGeekGameOp(NameList(Names(rows)), 0);
  // When the texts differed, the dialog started from a blank one. This flag keeps that blank from
  // overwriting the text of every selected game when the user left it alone.
  if (!result->excludeUnchanged) {
    for (const auto& row : rows) host_.WriteExcludeText(row, result->excludeText);
  }
  if (result->runModeChanged && !anyGeek) Download().DoGeekGameOp(NameList(Names(rows)), 1);
  host_.RefreshCloudResData(rows.size() == 1 ? rows.front().name : L"");
  host_.StartRefreshTimers(true);
}

void TWorkspaceActionsImpl::MoveGames() {
  // A move needs a target other than the disk the game is on, hence at least two game disks.
  if (ParseGameDiskList(Download().GetGameDiskList()).size() < 2) {
    Message(kNoSpareDisk);
    return;
  }
  std::vector<std::wstring> queued;
  TMemIniFile request(L"");
  bool any = false;
  for (const auto& row : host_.SelectedRows(TWorkspaceSheet::GameEditor)) {
    if (host_.MoveQueued(row.name)) {
      queued.push_back(row.name);
    } else {
      AddMoveRequestEntry(request, {row.name, row.category, row.localPath, row.size, L""});
      any = true;
    }
  }
  // Games already waiting are named first, then the dialog opens for the rest. With A waiting and
  // B not, the message lists A and the request holds B. If all are waiting there is only the
  // message, and an empty selection does nothing at all.
  if (!queued.empty()) Message(QueuedMoveMessage(queued, !any));
  if (any) host_.MoveGamesDialog(request);
}

// The addresses are alternatives for one server: the first that answers is used, and the later
// ones are not tried even if it reports no game disk. No answer, a malformed reply and an
// exception all give false, so the callers show the same message for each.
bool ExistsGameDisks(TWorkspaceHost& host, const std::vector<std::wstring>& ips) {
  try {
    std::wstring comma;
    for (const auto& ip : ips) comma += (comma.empty() ? L"" : L",") + ip;
    Trace2File(L"Check [" + comma + L"] exists game disks ...");
    std::wstring alive;
    for (const auto& ip : ips) {
      if (host.ServerOnline(ip)) {
        alive = ip;
        break;
      }
    }
    Trace2File(L"CheckVDAliveIP:" + alive);
    if (alive.empty()) return false;
    TVDSvrDataSnapConn& vd = host.VirtualDiskServer();
    vd.SetServerIP(alive);
    const auto info = vd.GetServerInfo();
    if (!info) return false;
    Trace2File(L"GetServerInfo ok.");
    const TJson* disks = JsonMember(*info, "localdisk");
    if (!disks || !disks->is_array()) return false;
    for (const auto& disk : *disks) {
      // An entry without a type reads as -1, which falls outside the accepted range 0 to 2 and is
      // skipped.
      const std::int32_t type = JsonInt(disk, "srvtype", -1);
      if (type >= 0 && type <= 2) {
        Trace2File(L"Found game disk:" + JsonText(disk, "name"));
        return true;
      }
    }
    return false;
  } catch (const std::exception& e) {
    Trace2File(L"[ExistsGameDisks] %s", base::ExceptionMessage(e));
    return false;
  }
}

void TWorkspaceActionsImpl::RunImportTool(const std::vector<std::wstring>& arguments) {
  const std::wstring program = host_.HostProgramFolder() + kImportTool;
  // A tool that is not installed is passed over without a message; the callers have done their
  // disk check by then.
  if (base::FileExists(program)) host_.RunTool(program, arguments);
}

void TWorkspaceActionsImpl::ImportGame() {
  // The loopback address asks the disk service on this very machine, as the import here concerns
  // the main server.
  if (!ExistsGameDisks(host_, {L"127.0.0.1"})) {
    Message(kNoGameDisk);
    return;
  }
  RunImportTool({});
}

void TWorkspaceActionsImpl::ClearDir(TKAVOSerInfo* server, bool slave) {
  // Null means that the host has no main server or that no slave is selected, depending on which
  // wrapper called. The slave flag is handed on unchanged to the dialog, which gets the server,
  // its drives and this flag together.
  if (!server) {
    Message(L"连接服务器失败！");
    return;
  }
  const auto drives = ServerGameDisks(*server, 0, 2);
  if (drives.empty()) {
    Message(L"请先设置游戏盘！");
    return;
  }
  if (host_.dialogs.clearDir) host_.dialogs.clearDir(host_.OwnerWindow(), {server, drives, slave});
}

void TWorkspaceActionsImpl::GameColumns() {
  if (host_.dialogs.gameColumns) host_.dialogs.gameColumns(host_.OwnerWindow());
}

void TWorkspaceActionsImpl::GameProfiles() {
  host_.GameProfilesDialog();
}

void TWorkspaceActionsImpl::ResyncCloudList() {
  Download().QueryResList(true, false);
  // The list request is judged only by whether the call went out; the message promises no more
  // than that the command was sent.
  Message(CallWentOut() ? L"同步云端资源命令已发送。" : kSendFailed);
}

// Only a web address goes to the shell: a setting naming a program or file would start it.
void TWorkspaceActionsImpl::SubmitGame() {
  const std::wstring url = host_.SubmitGameUrl();
  if (base::StartsText(L"https://", url) || base::StartsText(L"http://", url)) host_.ShellOpen(url);
}

// --- Geek disk -------------------------------------------------------------------------------------

std::vector<std::pair<std::wstring, int>> GeekGroupMenuItems(TWorkspaceHost& host) {
  std::vector<std::pair<std::wstring, int>> items;
  const auto groups = host.MainService().GetClientGroupInfo();
  if (!groups) return items;
  // Begins with the second entry; group 0 is served by actGeekDefault, which calls GeekDeploy(0).
  // An entry "VIP=3" yields the pair "VIP", 3. One whose value is no number is logged and skipped,
  // so the other groups are still offered.
  for (int i = 1; i < groups->Count(); ++i) {
    const auto id = base::TryStrToInt(groups->ValueFromIndex(i));
    if (!id) {
      Trace2File(L"GameResPanel.dll GeekGame SubMenu Create Fault: \"%s\".", (*groups)[i]);
      continue;
    }
    items.emplace_back(groups->Names(i), *id);
  }
  return items;
}

void TWorkspaceActionsImpl::GeekDeploy(int groupId) {
  const auto rows = host_.SelectedRows(TWorkspaceSheet::GameEditor);
  if (rows.empty()) return;
  // The download service comes first, and the main service is asked to change the run mode only if
  // that command was accepted. The games go by name here but by id in the next call.
  if (!Download().DoGeekGameOp(NameList(Names(rows)), 0)) {
    Message(kSendFailed);
    return;
  }
  // For group 3 and the games with ids 12 and 15 this sends "12,15" and "3:1". A code other than 0
  // is an error number, shown together with its system text.
  const std::int32_t code = host_.MainService().ModifyGameGroupRunMode(IdList(rows), GroupRunModeText(groupId, 1), 0);
  if (code != 0) {
    ShowGroupRunModeError(code);
    return;
  }
  host_.StartRefreshTimers(true);
  Message(L"继续下述操作，可将游戏部署到极客游戏盘中：\r\n\r\n1、在“客户机管理”中选择“极客启动”的客户机；\r\n"
          L"2、“修改”选中客户机，在“极客设置”中勾选“部署游戏盘”；\r\n3、重启客户机，开始自动部署游戏。\r\n",
          kNoIcon);
}

void TWorkspaceActionsImpl::GeekRemove() {
  const auto rows = host_.SelectedRows(TWorkspaceSheet::GeekRes);
  if (rows.empty()) return;
  if (!Ask(L"确定要从极客盘中删除选中的资源吗？")) return;
  if (!Download().DoGeekGameOp(NameList(Names(rows)), 1)) {
    Message(kSendFailed);
    return;
  }
  // The counterpart of the call in GeekDeploy: the mode text is always "1:0", and the last
  // argument is 1 instead of 0.
  const std::int32_t code = host_.MainService().ModifyGameGroupRunMode(IdList(rows), GroupRunModeText(1, 0), 1);
  if (code != 0) {
    ShowGroupRunModeError(code);
    return;
  }
  Message(L"从极客盘中删除资源的命令已发送。");
  // Runs the refresh through the action itself, so it takes the same path, exception logging
  // included, as a click. Find may return null, hence the test.
  if (ui::Action* refresh = list_.Find(L"actGameRefresh")) refresh->Execute();
}

// --- Slave servers ---------------------------------------------------------------------------------

void TWorkspaceActionsImpl::SlaveDelete() {
  TKAVOSerInfo* slave = SelectedSlave(L"主服务器上删除游戏请在“资源管理”中进行操作。");
  if (!slave) return;
  // Copied so that the callback, which is called with the names of deleted games, does not depend
  // on the slave object. Each such game loses this server from its entry in the sync record.
  const std::wstring server = slave->Name;
  host_.SlaveDeleteDialog(*slave, host_.SelectedRows(TWorkspaceSheet::SlaveServerRes),
                          [this, server](const std::wstring& game) { RemoveFromSyncRecord(game, server); });
  host_.RefreshSlaveResListView();
}

void TWorkspaceActionsImpl::SlaveMove() {
  TKAVOSerInfo* slave = SelectedSlave(L"主服务器上移动游戏请在“资源管理”中进行操作。");
  if (!slave) return;
  // The dialog's own entry point refuses a slave with fewer than two game disks.
  host_.SlaveMoveDialog(*slave, host_.SelectedRows(TWorkspaceSheet::SlaveServerRes));
}

void TWorkspaceActionsImpl::SlaveImport() {
  TKAVOSerInfo* slave = SelectedSlave(L"主服务器导入游戏请在“资源管理”中进行操作。");
  if (!slave) return;
  // All addresses of the slave are offered to the check, so one unreachable network card does not
  // make the import fail.
  if (!ExistsGameDisks(host_, ServerIps(*slave))) {
    Message(kNoGameDisk);
    return;
  }
  // One argument, however the name is spelt: the tool's argument parser reads it back whole.
  RunImportTool({slave->Name});
}

std::unique_ptr<TWorkspaceActions> InstallWorkspaceActions(ui::ActionList& list, TWorkspaceHost& host) {
  // The object is on the heap before Install stores its address in the callbacks, so moving the
  // returned pointer does not invalidate them. The caller owns the result and has to keep it while
  // the actions are in use.
  auto actions = std::make_unique<TWorkspaceActionsImpl>(list, host);
  actions->Install();
  return actions;
}
