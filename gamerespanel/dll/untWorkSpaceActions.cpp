// The workspace page's actions: the page answers them as their host, offers the visible ones on
// each tab's toolbar, in each list's context menu and on double-clicks, and fills their table of
// dialogs with the resource dialogs and the column manager.
#include "KavoNetV4ServiceDataSnapConn.h"
#include "LogDebug.h"
#include "ServerGameDirCliear.h"
#include "ServiceMethods.h"
#include "base/Text.h"
#include "frmNodeSyncOptions.h"
#include "ufrmDeleteRes.h"
#include "ufrmResAutoDownConfig.h"
#include "ufrmResEdit.h"
#include "untWorkSpace.h"

namespace {

// The visible actions of each tab, in toolbar order; its context menu offers the same ones.
// The hidden actions exist in the list and run from code only.
struct TListActions {
  TPageList list;
  std::vector<const wchar_t*> actions;
};
// One table feeds both the toolbars and the context menus. Each name must be registered under the
// same spelling by InstallWorkspaceActions, because CreateActions and CreateMenus dereference what
// Find answers for it. An action may stand under several lists: actGameRefresh serves the editor
// and the geek list.
const std::vector<TListActions>& ListActions() {
  static const std::vector<TListActions> table = {
      {TPageList::Download, {L"actDownloadStart", L"actDownloadPause", L"actDownloadDelete", L"actDownloadPriority"}},
      {TPageList::Cloud, {L"actCloudResDownload", L"actCloudResRepair", L"actCloudResRefresh"}},
      {TPageList::Editor, {L"actGameRefresh"}},
      {TPageList::Slave,
       {L"actSlaveDelete", L"actSlaveMove", L"actSlaveImport", L"actSlaveClearDir", L"actSlaveRefresh"}},
      {TPageList::Geek, {L"actGeekResDel", L"actGameOpenDir", L"actGameRefresh"}},
  };
  return table;
}

// The editor's menu leads with update and repair, which its toolbar does not show.
const std::vector<const wchar_t*> kEditorMenu = {L"actGameUpdate", L"actGameRepair", L"actGameRefresh"};

// What a double-click on a row runs; none for the download and slave lists.
const wchar_t* DoubleClickAction(TPageList list) {
  // A null answer makes OnListDoubleClick do nothing, so a list without a case here simply ignores
  // double-clicks.
  switch (list) {
    case TPageList::Cloud: return L"actCloudResDownload";
    case TPageList::Editor:
    case TPageList::Geek: return L"actGameUpdate";
    default: return nullptr;
  }
}

// The sheets are the lists in the same order.
TPageList ListOf(TWorkspaceSheet sheet) { return static_cast<TPageList>(static_cast<int>(sheet)); }

// Shared by the whole module and null until SetMainFormHandle is called. MainFormHandle reads it
// at each call, so a handle set after a page was created still reaches that page.
HWND gMainFormHandle = nullptr;

// The delimiter goes in only once the text holds something: a, b and c with a comma give "a,b,c".
// Empty items at the front therefore leave no delimiter, while one in the middle does: a, an empty
// item and b give "a,,b".
std::wstring JoinTexts(const std::vector<std::wstring>& items, const wchar_t* delimiter) {
  std::wstring text;
  for (const std::wstring& item : items) text += (text.empty() ? L"" : delimiter) + item;
  return text;
}

// --- The resource dialogs as the actions open them ------------------------------------------------

bool DeleteGames(HWND owner, const std::vector<TResourceRow>& games) {
  std::vector<TDeleteResRow> rows;
  for (const TResourceRow& g : games) rows.push_back({g.name, g.category, g.size, g.localPath});
  return ShowDeleteRes(*KavoNetDataSnapConn(), rows, owner) == ui::mrOk;
}

std::optional<TSyncOptionsResult> SyncOptions(HWND owner, const std::vector<TSyncServerChoice>& choices) {
  TfrmSyncOptions dialog(owner);
  // Each server becomes one line in two lists, both keyed by its name. A server S1 with the disks
  // D: and E: gives "S1=D:&E:" in the disk list.
  for (const TSyncServerChoice& c : choices) {
    dialog.FServerList.Add(c.name + L"=" + JoinTexts(c.ips, L","));
    dialog.FServerDiskList.Add(c.name + L"=" + JoinTexts(c.disks, L"&"));
  }
  // An empty optional tells a cancelled dialog from one accepted with nothing checked.
  if (dialog.ShowModal() != ui::mrOk) return std::nullopt;
  TSyncOptionsResult result;
  result.forceSync = dialog.chkForceSync.Checked();
  result.clearOld = dialog.chkClearOldExists.Checked();
  // The lists belong to the dialog, which is destroyed on return, so their lines are copied.
  // serverList is read back from the dialog rather than rebuilt from choices, and so carries any
  // change made there.
  for (int i = 0; i < dialog.DestList.Count(); ++i) result.destList.push_back(dialog.DestList[i]);
  for (int i = 0; i < dialog.FServerList.Count(); ++i) result.serverList.push_back(dialog.FServerList[i]);
  return result;
}

std::optional<TResEditResult> ResEdit(HWND owner, const TResEditRequest& request) {
  TfrmResEdit dialog(*GrobalServiceMethodsModule(), *KavoNetDataSnapConn(), owner);
  // ids and names run in parallel: entry i of both describes the same game.
  std::vector<std::uint32_t> ids;
  std::vector<std::wstring> names;
  for (const TResourceRow& g : request.games) {
    ids.push_back(g.id);
    names.push_back(g.name);
  }
  // When EditGameFun answers false the dialog is not shown, and the caller gets the same empty
  // answer as on cancel.
  if (!dialog.EditGameFun(ids, names)) return std::nullopt;
  dialog.edtExcludeText.SetText(request.excludeText);
  if (request.excludeDiffers) dialog.edtExcludeText.SetTextHint(L"<多个值>");
  if (dialog.ShowModal() != ui::mrOk) return std::nullopt;
  TResEditResult result;
  result.runModeChanged = dialog.RunModeChanged();
  result.excludeText = dialog.edtExcludeText.Text();
  // An empty box is ambiguous. If the games had different texts it means that nobody typed a
  // common one, so each game keeps its own; if they shared one text, it means that the text was
  // erased and the change counts.
  result.excludeUnchanged = request.excludeDiffers && result.excludeText.empty();
  return result;
}

bool AutoDownRules(HWND owner, const TAutoDownRequest& request) {
  TStringList catalogs;
  for (const std::wstring& line : request.categoryLines) catalogs.Add(line);
  // Adapts the dialog's string list and out parameter to the request's calculator, which takes a
  // vector and answers count and size together. It holds request by reference, so it may not be
  // used after this function returns.
  TCalcSizeProc calc = [&request](const TStringList& entries, std::int32_t& count) -> std::int64_t {
    std::vector<std::wstring> lines;
    for (int i = 0; i < entries.Count(); ++i) lines.push_back(entries[i]);
    const TSizeCalcResult r = request.sizeCalculator(lines);
    count = r.count;
    return r.totalSize;
  };
  return ShowResAutoDownConfig(catalogs, calc, request.freeSpace, owner) == ui::mrOk;
}

void ClearDir(HWND owner, const TClearDirRequest& request) {
  // The server is dereferenced below, so a request without one ends here with no dialog.
  if (!request.server) return;
  // A slave's check against the main server's games needs slave servers, which this page holds none of.
  ShowSerGameDirClear(*request.server, !request.slave, request.drives, nullptr, owner);
}

}  // namespace

namespace untWorkSpaceUnit {
void SetMainFormHandle(HWND handle) { gMainFormHandle = handle; }
}  // namespace untWorkSpaceUnit

HWND TfrmWorkSpace::MainFormHandle() { return gMainFormHandle; }

// The actions must be installed before the loops, which look them up by name. Update comes last so
// that the new buttons and menu items exist when the action states are first worked out.
void TfrmWorkSpace::CreateActions() {
  FillDialogs();
  actions_ = InstallWorkspaceActions(actionList_, *this);
  for (const TListActions& entry : ListActions())
    for (const wchar_t* name : entry.actions) actionList_.AddToolButton(ToolBar(entry.list), *actionList_.Find(name));
  CreateMenus();
  actionList_.Update();
}

void TfrmWorkSpace::CreateMenus() {
  for (const TListActions& entry : ListActions()) {
    // Both choices are static vectors of the same type, so this binds a reference and copies
    // nothing.
    const auto& names = entry.list == TPageList::Editor ? kEditorMenu : entry.actions;
    for (const wchar_t* name : names) actionList_.AddMenuItem(ContextMenu(entry.list), *actionList_.Find(name));
  }
}

void TfrmWorkSpace::FillDialogs() {
  dialogs.deleteGames = DeleteGames;
  dialogs.syncOptions = SyncOptions;
  dialogs.resEdit = ResEdit;
  dialogs.autoDownRules = AutoDownRules;
  dialogs.clearDir = ClearDir;
  // Unlike the other entries this one needs the page itself, for its column manager and its editor
  // list, hence the captured this.
  dialogs.gameColumns = [this](HWND) {
    ui::ListView& editor = List(TPageList::Editor);
    // The widths on screen are stored before the dialog opens, so that the refresh after OK works
    // from the current ones. They stay stored when the dialog is cancelled.
    FGameColumnMgr->SaveColumnsWidth(editor);
    if (FGameColumnMgr->ShowSetupDlg()) FGameColumnMgr->RefreshListView(editor);
  };
}

void TfrmWorkSpace::OnListMouseUp(TPageList list, ui::MouseEvent& e) {
  if (e.button != ui::MouseButton::Right) return;
  // The event's position is relative to the list, while the popup is placed on the screen.
  POINT at{e.x, e.y};
  ClientToScreen(List(list).Handle(), &at);
  ContextMenu(list).Popup(Handle(), at);
}

void TfrmWorkSpace::OnListDoubleClick(TPageList list, int item) {
  const wchar_t* name = DoubleClickAction(list);
  // item only tells a row from the empty area, where it is negative. It is not handed to the
  // action, which learns its rows from the page as its host.
  if (name && item >= 0) actionList_.Find(name)->Execute();
}

void TfrmWorkSpace::UpdateActions() { actionList_.Update(); }

void TfrmWorkSpace::ExecuteAddGame() { actionList_.Find(L"actGameAdd")->Execute(); }

// --- The page's data as the actions see it ---------------------------------------------------------

TWorkspaceSheet TfrmWorkSpace::ActiveSheet() { return static_cast<TWorkspaceSheet>(rzpgcMain_.ActivePage()); }

// Rows for which the model has no task are skipped, so the answer can be shorter than the
// selection.
std::vector<TDownloadTaskRow> TfrmWorkSpace::SelectedDownloadRows() {
  std::vector<TDownloadTaskRow> rows;
  for (int row : SelectedRows(TPageList::Download))
    if (const TDownloadTask* task = model_->DownloadRow(row)) rows.push_back({task->Name, task->State, task->Path});
  return rows;
}

// Turns the selected row numbers into plain copies that stay valid when the model later refreshes.
// A row the model no longer knows is dropped by continue before it reaches push_back.
std::vector<TResourceRow> TfrmWorkSpace::SelectedRows(TWorkspaceSheet sheet) {
  const TPageList list = ListOf(sheet);
  std::vector<TResourceRow> rows;
  for (int row : SelectedRows(list)) {
    TResourceRow r;
    r.image = model_->RowImage(list, row);
    if (list == TPageList::Cloud) {
      const TCloudResData* data = model_->CloudRow(row);
      if (!data) continue;
      r.name = data->ResName;
      r.category = data->CatalogName;
      r.localPath = data->LocalWorkPath;
      r.size = data->ResSize;
      r.downloaded = data->Downloaded;
      r.origin = data->Origin;
    } else if (list == TPageList::Editor || list == TPageList::Geek) {
      const TGameRec* rec = list == TPageList::Editor ? model_->EditorRow(row) : model_->GeekRow(row);
      if (!rec) continue;
      r.name = rec->Name;
      r.id = rec->ID;
      r.category = rec->Category();
      r.origin = rec->Origin();
      r.geek = rec->IsGeekGame();
      r.startFile = rec->ExeFile();
      // Editor and geek rows count as downloaded without looking at the record; cloud rows take
      // the flag from their data.
      r.downloaded = true;
      // Without a Context the path, size and exclude text keep their defaults, but the row is
      // still returned.
      if (const auto* local = static_cast<const TLocalGameData*>(rec->Context)) {
        r.localPath = local->LocalPath;
        r.size = local->Size;
        // A failed read of one game's exclude text is logged and leaves that text empty; the row
        // and the rest of the selection still go through.
        try {
          r.excludeText = local->GetExcludeText();
        } catch (const std::exception& e) {
          Trace2File(L"GetExcludeText Exception: %s.", base::ExceptionMessage(e));
        }
      }
    } else if (list == TPageList::Slave) {
      const TSrvGameData* data = model_->SlaveRow(row);
      if (!data) continue;
      r.name = data->Name;
      r.category = data->CatalogName;
      r.localPath = data->Path;
      r.size = data->Size;
    } else {
      // Download tasks do not fit a resource row, so that sheet yields nothing here;
      // SelectedDownloadRows serves it.
      continue;
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

void TfrmWorkSpace::Deselect(TWorkspaceSheet sheet, const std::wstring& name) {
  const TPageList list = ListOf(sheet);
  // SelectedRows answers a separate vector, so deselecting inside the loop does not disturb the
  // walk. The loop does not stop at the first match: each selected row with exactly this name,
  // case included, is deselected.
  for (int row : SelectedRows(list)) {
    std::wstring rowName;
    if (list == TPageList::Cloud) {
      if (const TCloudResData* data = model_->CloudRow(row)) rowName = data->ResName;
    } else if (list == TPageList::Editor || list == TPageList::Geek) {
      if (const TGameRec* rec = list == TPageList::Editor ? model_->EditorRow(row) : model_->GeekRow(row))
        rowName = rec->Name;
    } else if (list == TPageList::Slave) {
      if (const TSrvGameData* data = model_->SlaveRow(row)) rowName = data->Name;
    } else if (const TDownloadTask* task = model_->DownloadRow(row)) {
      rowName = task->Name;
    }
    if (rowName == name) List(list).SetSelected(row, false);
  }
}

void TfrmWorkSpace::ClearSelection(TWorkspaceSheet sheet) { ClearSelection(ListOf(sheet)); }

std::vector<TCloudRowFacts> TfrmWorkSpace::CloudRows() {
  std::vector<TCloudRowFacts> rows;
  // Covers the model's whole cloud data, not just the rows shown or selected. The values are
  // matched to the fields of TCloudRowFacts by position, so their order must follow that struct.
  for (const auto& [name, data] : model_->CloudResAllData())
    rows.push_back({data->ResName, data->CatalogName, data->PublishState, data->Origin, data->Vitality,
                    data->Downloaded, data->ResSize});
  return rows;
}

void TfrmWorkSpace::WriteExcludeText(const TResourceRow& game, const std::wstring& text) {
  // A resource row carries no pointer to its record, so the record is found again by name. Records
  // without a Context are passed over.
  for (const auto& rec : model_->GameEditorAllData())
    if (rec->Name == game.name && rec->Context) static_cast<const TLocalGameData*>(rec->Context)->SetExcludeText(text);
}
