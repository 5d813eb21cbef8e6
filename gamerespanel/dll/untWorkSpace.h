#pragma once
// TfrmWorkSpace: the window of the resource page. The category tree on the left; on the right
// the search box, five tab sheets with hidden tabs (a toolbar and a virtual list each) and the
// status bar. The page model keeps the data and decides; this window mirrors it, forwards its
// timers, messages, clicks and row requests to it, and draws the rows.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "WorkSpaceModel.h"
#include "WorkspaceActions.h"
#include "WorkSpaceServices.h"
#include "WorkSpaceView.h"
#include "ui/Action.h"
#include "ui/Bars.h"
#include "ui/ColumnManager.h"
#include "ui/Edit.h"
#include "ui/ImageList.h"
#include "ui/ImgBtn.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Panel.h"
#include "ui/Picture.h"
#include "ui/TabControl.h"
#include "ui/TreeView.h"

class TfrmWorkSpace : public ui::Panel, private IWorkSpaceView, private TWorkspaceHost {
 public:
  static constexpr int kListCount = 5;

  // services: the remote calls of the refresh cycle (the shared wrappers when null).
  explicit TfrmWorkSpace(std::unique_ptr<IWorkSpaceServices> services = nullptr);
  ~TfrmWorkSpace() override;

  // The page code 1015 of the host: the add-game action, at once.
  void ExecuteAddGame();

  ui::ActionList& Actions() { return actionList_; }
  TWorkSpaceModel& Model() { return *model_; }
  ui::TreeView& Tree() { return tvLeft_; }
  ui::ListView& List(TPageList list) { return lists_[Index(list)]; }
  ui::ToolBar& ToolBar(TPageList list) { return toolBars_[Index(list)]; }
  ui::PopupMenu& ContextMenu(TPageList list) { return menus_[Index(list)]; }
  ui::Edit& SearchBox() { return edtSearch_; }
  ui::StatusBar& StatusBar() { return RzStatusBar1_; }
  int ActiveTab() const { return rzpgcMain_.ActivePage(); }

 protected:
  void OnCreated() override;
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static int Index(TPageList list) { return static_cast<int>(list); }

  // IWorkSpaceView
  void SetStatusField(int index, const std::wstring& text) override;
  void TreeRebuilt() override;
  void TreeTextsChanged() override;
  void SelectTreeNode(int root, int child) override;
  void ShowTab(TPageList list) override;
  void SetListItemCount(TPageList list, int count) override;
  void RepaintList(TPageList list) override;
  std::vector<std::wstring> ColumnCaptions(TPageList list) override;
  void ShowSortArrow(TPageList list, const std::wstring& caption, bool descending) override;
  void InsertColumn(TPageList list, int position, const std::wstring& caption, int width,
                    TColumnAlign align) override;
  int RemoveColumn(TPageList list, const std::wstring& caption) override;
  void SaveSelection(TPageList list) override;
  void RestoreSelection(TPageList list) override;
  void ClearSelection(TPageList list) override;
  void UpdateActions() override;
  void ClearSearchBox() override;
  void SetListTimer(bool enabled, unsigned intervalMs) override;
  void SetServiceTimer(bool enabled) override;

  void CreateControls();
  void CreateActions();
  void CreateImages();
  void Layout();
  void LayoutSheet(int index);

  // Timers and messages.
  void tmrStartTimer();
  void tmrRefreshListViewTimer();
  void tmrServiceStateTimer();
  void OnResStatusChanged(WPARAM wp, LPARAM token);
  void OnResRemoveProgress(WPARAM wp, LPARAM token);

  // Tree.
  void OnTreeMouseDown(ui::MouseEvent& e);
  void OnTreeCustomDraw(ui::TreeCustomDrawEvent& e);
  void DrawTreeNode(NMTVCUSTOMDRAW* cd);
  HTREEITEM NodeOf(int root, int child) const;

  // Lists.
  void OnGetDispInfo(TPageList list, ui::ListGetDispInfoEvent& e);
  void OnColumnClick(TPageList list, int column);
  void OnListKeyDown(TPageList list, ui::KeyEvent& e);
  void OnListMouseUp(TPageList list, ui::MouseEvent& e);
  void OnListDoubleClick(TPageList list, int item);
  void OnDownloadCustomDraw(ui::ListCustomDrawEvent& e);
  void DrawDownloadRow(HDC dc, int item);
  std::vector<int> SelectedRows(TPageList list) const;

  // Search.
  void OnSearchChange();
  void OnSearchKeyDown(ui::KeyEvent& e);

  // Actions: the page as their host.
  void CreateMenus();
  void FillDialogs();
  HWND OwnerWindow() override { return Handle(); }
  HWND MainFormHandle() override;
  TWorkspaceSheet ActiveSheet() override;
  std::vector<TDownloadTaskRow> SelectedDownloadRows() override;
  std::vector<TResourceRow> SelectedRows(TWorkspaceSheet sheet) override;
  void Deselect(TWorkspaceSheet sheet, const std::wstring& name) override;
  void ClearSelection(TWorkspaceSheet sheet) override;
  void StartRefreshTimers(bool immediate) override { model_->StartRefreshTimers(immediate); }
  void StopRefreshTimers() override { model_->StopRefreshTimers(); }
  bool TimerRefreshDisabled() override { return model_->TimerRefreshDisabled(); }
  void SetTimerRefreshDisabled(bool disabled) override { model_->SetTimerRefreshDisabled(disabled); }
  void RefreshCloudResData(const std::wstring& name) override { model_->RefreshCloudResData(name); }
  void RefreshGameEditorListView(bool reload) override { model_->RefreshGameEditorListView(reload); }
  void RefreshSlaveResListView() override { model_->RefreshSlaveResListView(); }
  bool ServiceIsStart() override { return model_->ServiceIsStart(); }
  std::vector<std::wstring> CloudResCategory() override { return model_->CloudResCategory(); }
  std::vector<TCloudRowFacts> CloudRows() override;
  // The page selects no slave server.
  TKAVOSerInfo* CurrentSlave() override { return nullptr; }
  std::vector<TKAVOSerInfo*> SlaveServers() override { return {}; }
  void WriteExcludeText(const TResourceRow& game, const std::wstring& text) override;

  std::unique_ptr<IWorkSpaceServices> services_;
  std::unique_ptr<TWorkSpaceModel> model_;

  ui::TreeView tvLeft_;
  ui::Panel pnlRight_;
  ui::Edit edtSearch_;
  TImageButton btnSearch_;
  ui::TabControl rzpgcMain_;
  std::array<ui::ToolBar, kListCount> toolBars_;
  std::array<ui::ListView, kListCount> lists_;
  ui::StatusBar RzStatusBar1_;
  ui::ImageList rowImages_;
  ui::Picture searchPicture_;
  std::unique_ptr<TColumnManager> FGameColumnMgr;
  ui::ActionList actionList_;
  std::array<ui::PopupMenu, kListCount> menus_;
  std::unique_ptr<TWorkspaceActions> actions_;
  ui::Timer tmrStart_;
  ui::Timer tmrRefreshListView_;
  ui::Timer tmrServiceState_;

  std::vector<HTREEITEM> rootNodes_;
  std::vector<std::vector<HTREEITEM>> childNodes_;
  std::array<std::vector<int>, kListCount> savedSelection_;
  bool mirroringTree_ = false;   // the tree changes because the model said so
  bool clearingSearch_ = false;  // the search box is emptied by the model
};

namespace untWorkSpaceUnit {
// Registers "TfrmWorkSpace" for the outer form's lookup, and back.
void Initialize();
void Finalize();
// The host's main window, where jump commands go (the plug-in parameters' MainFormHandle).
void SetMainFormHandle(HWND handle);
}  // namespace untWorkSpaceUnit
