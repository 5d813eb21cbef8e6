// The workspace page's actions: the buttons of each tab's toolbar and the add-game action of the
// host's page code, with their enabling. What most of them do is added with their dialogs.
#include "LogDebug.h"
#include "untWorkSpace.h"

namespace {

// An action and the toolbars that show it.
struct TActionDef {
  const wchar_t* name;
  const wchar_t* caption;
  std::vector<TPageList> bars;
};

// In toolbar order. actGameAdd has no button: the host's page code 1015 runs it.
const std::vector<TActionDef>& ActionDefs() {
  static const std::vector<TActionDef> defs = {
      {L"actDownloadStart", L"开始", {TPageList::Download}},
      {L"actDownloadPause", L"暂停", {TPageList::Download}},
      {L"actDownloadDelete", L"删除", {TPageList::Download}},
      {L"actDownloadPriority", L"优先下载", {TPageList::Download}},
      {L"actCloudResDownload", L"下载", {TPageList::Cloud}},
      {L"actCloudResRepair", L"修复更新", {TPageList::Cloud}},
      {L"actCloudResRefresh", L"刷新", {TPageList::Cloud}},
      {L"actSlaveDelete", L"删除", {TPageList::Slave}},
      {L"actSlaveMove", L"移动", {TPageList::Slave}},
      {L"actSlaveImport", L"导入游戏", {TPageList::Slave}},
      {L"actSlaveClearDir", L"目录清理", {TPageList::Slave}},
      {L"actSlaveRefresh", L"刷新", {TPageList::Slave}},
      {L"actGeekResDel", L"从极客盘中删除", {TPageList::Geek}},
      {L"actGameOpenDir", L"打开目录", {TPageList::Geek}},
      {L"actGameRefresh", L"刷新", {TPageList::Editor, TPageList::Geek}},
      {L"actGameAdd", L"添加", {}},
  };
  return defs;
}

}  // namespace

ui::Action& TfrmWorkSpace::Action(const wchar_t* name) { return *actionList_.Find(name); }

void TfrmWorkSpace::CreateActions() {
  for (const TActionDef& def : ActionDefs()) {
    ui::Action& action = actionList_.Add({.name = def.name, .caption = def.caption});
    for (TPageList list : def.bars) actionList_.AddToolButton(ToolBar(list), action);
  }
  // An immediate refresh, as the search runs it.
  Action(L"actCloudResRefresh").onExecute = [this](ui::Action&) { model_->StartRefreshTimers(true); };
  Action(L"actGameRefresh").onExecute = [this](ui::Action&) { model_->StartRefreshTimers(true); };
  Action(L"actSlaveRefresh").onExecute = [this](ui::Action&) { model_->RefreshSlaveResListView(); };
  Action(L"actGameAdd").onExecute = [this](ui::Action&) { actGameAddExecute(); };

  // The slave-server actions stay off: this page selects no slave server.
  for (const wchar_t* name : {L"actSlaveDelete", L"actSlaveMove", L"actSlaveImport", L"actSlaveClearDir",
                              L"actSlaveRefresh"})
    Action(name).onUpdate = [](ui::Action& a) { a.SetEnabled(false); };
  Action(L"actDownloadStart").onUpdate = [this](ui::Action&) { UpdateDownloadActions(); };
  Action(L"actCloudResDownload").onUpdate = [this](ui::Action& a) {
    a.SetEnabled(List(TPageList::Cloud).SelectedCount() > 0);
  };
  Action(L"actCloudResRepair").onUpdate = [this](ui::Action& a) { a.SetEnabled(AnyCloudRowHasLocalFolder()); };
  for (const wchar_t* name : {L"actGeekResDel", L"actGameOpenDir"})
    Action(name).onUpdate = [this](ui::Action& a) { a.SetEnabled(List(TPageList::Geek).SelectedCount() > 0); };
  actionList_.Update();
}

// Pause when the first selected task is downloading or waiting (state 1 or 5); start when rows are
// selected and pause is not on; delete with a selection; priority for exactly one row.
void TfrmWorkSpace::UpdateDownloadActions() {
  const std::vector<int> rows = SelectedRows(TPageList::Download);
  const TDownloadTask* first = rows.empty() ? nullptr : model_->DownloadRow(rows.front());
  const bool pause = first && (first->State == 1 || first->State == 5);
  Action(L"actDownloadPause").SetEnabled(pause);
  Action(L"actDownloadStart").SetEnabled(!rows.empty() && !pause);
  Action(L"actDownloadDelete").SetEnabled(!rows.empty());
  Action(L"actDownloadPriority").SetEnabled(rows.size() == 1);
}

// The selected cloud row has a local folder (repair and open folder follow it).
bool TfrmWorkSpace::AnyCloudRowHasLocalFolder() {
  const int row = List(TPageList::Cloud).NextSelected(-1);
  const TCloudResData* data = row >= 0 ? model_->CloudRow(row) : nullptr;
  return data && !data->LocalWorkPath.empty();
}

void TfrmWorkSpace::UpdateActions() { actionList_.Update(); }

void TfrmWorkSpace::ExecuteAddGame() { Action(L"actGameAdd").Execute(); }

// The add-game dialog plugs in here: it opens with the categories of the cloud list and sends
// the chosen folder to the download service.
void TfrmWorkSpace::actGameAddExecute() { Trace2File(L"actGameAddExecute: the add-game dialog is not available."); }
