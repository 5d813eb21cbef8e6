/*
 * Shows five resource lists on tabs beside a tree, with a search box and a status bar, and leaves
 * the data and its decisions to a model. The model calls back through the view interface this
 * window implements, to set row counts, move columns, switch tabs and run the timers. The lists
 * are virtual: they hold a row count and ask the model for each cell as it is painted. Timer
 * ticks, posted messages and user input all end in model calls. Controls must exist before the
 * first layout, and the first load waits for a short start timer.
 */
#include "untWorkSpace.h"

#include <chrono>

#include "KavoNetV4ServiceDataSnapConn.h"
#include "LogDebug.h"
#include "PageMessages.h"
#include "ServiceMethods.h"
#include "UntPluginsMainForm.h"
#include "WorkSpaceColumns.h"
#include "base/DateTime.h"
#include "base/Text.h"
#include "uFrmResRemoving.h"
#include "ui/Application.h"
#include "ui/Fonts.h"
#include "ui/TesselListView.h"
#include "ui/TesselTreeView.h"
#include "ui/TesselVclStyle.h"

namespace {

constexpr int kTreeWidth = 150;
constexpr int kSearchHeight = 24;
constexpr int kSearchWidth = 220;
constexpr int kToolBarHeight = 30;
constexpr int kStatusHeight = 22;
constexpr int kTreeItemHeight = 13;
constexpr UINT kServiceInterval = 10000;
constexpr UINT kStartInterval = 10;

// Indexed by the status field number, so the order here is the order of the parts in the status
// bar.
constexpr const wchar_t* kStatusPrefixes[] = {L"资源总数：", L"资源大小：", L"任务：",
                                              L"正在下载：", L"下载速度：", L"总计下载："};
// Pages are added in this order but later activated by Index(list), so each entry must stand at
// the position Index gives it. The name arrays below are read with the same index and must keep
// the same order.
constexpr TPageList kLists[] = {TPageList::Download, TPageList::Cloud, TPageList::Editor, TPageList::Slave,
                                TPageList::Geek};
constexpr const wchar_t* kSheetNames[] = {L"rztbsDownload", L"rztbsCloudRes", L"rztbsGameEditor",
                                          L"rztbsSlaveServerRes", L"rztbsGeekRes"};
// The lists carry their names as window texts (never shown), so tools can tell them apart.
constexpr const wchar_t* kListNames[] = {L"rzlvDownload", L"rzlvCloudRes", L"rzlvGameEditor", L"lvSlaveServer",
                                         L"rzlvGeekRes"};

int ListFormat(TColumnAlign align) {
  switch (align) {
    case TColumnAlign::Right: return LVCFMT_RIGHT;
    case TColumnAlign::Center: return LVCFMT_CENTER;
    default: return LVCFMT_LEFT;
  }
}

// A call of a worker thread on one of the shared wrappers is under way, and this thread is
// pumping messages inside the wait for it. A timer's remote call now would queue behind it on
// the wrapper's lock and freeze the window, so the tick is skipped and the timer comes again.
bool SharedServiceCallInFlight() {
  using namespace std::chrono_literals;
  // The zero timeouts make this a poll of the present state. One busy wrapper is enough to hold a
  // tick back.
  return !KavoNetDataSnapConn()->WaitIdle(0ms) || !GrobalServiceMethodsModule()->WaitIdle(0ms);
}

}  // namespace

// A caller may pass its own services; a null pointer selects the standard ones. The model receives
// references to both this view and the services, so neither may go away before it.
TfrmWorkSpace::TfrmWorkSpace(std::unique_ptr<IWorkSpaceServices> services)
    : services_(services ? std::move(services) : std::make_unique<TWorkSpaceServices>()) {
  model_ = std::make_unique<TWorkSpaceModel>(static_cast<IWorkSpaceView&>(*this), *services_);
}

TfrmWorkSpace::~TfrmWorkSpace() {
  // Timers stop first, so that no tick can reach the model once it is gone.
  tmrStart_.SetEnabled(false);
  tmrRefreshListView_.SetEnabled(false);
  tmrServiceState_.SetEnabled(false);
  rzpgcMain_.SetEnabled(false);
  // The model goes before the controls it talks to.
  model_.reset();
}

void TfrmWorkSpace::OnCreated() {
  // The library's date and time texts.
  TFormatSettings& fs = FormatSettings();
  // FormatSettings returns a reference, so these assignments change the library's shared settings
  // and not a local copy.
  fs.ShortDateFormat = L"yyyy-MM-dd";
  fs.DateSeparator = L'-';
  fs.LongTimeFormat = L"hh:mm:ss";
  ui::Application::Instance().onException = [](const std::wstring& message) {
    Trace2File(L"Application: %s", message);
  };
  SetColor(RGB(0xFF, 0xFF, 0xFF));
  // Images come before the controls, because CreateControls hands the row image handle and the
  // search picture to them.
  CreateImages();
  CreateControls();
  CreateActions();
  FGameColumnMgr = std::make_unique<TColumnManager>(GameColumnInfos(), kGameColumnSection);
  FGameColumnMgr->SetDlgHint(kGameColumnHint);
  // An empty text leaves each of the six fields showing its prefix alone.
  for (int i = 0; i < 6; ++i) SetStatusField(i, L"");
  onResize = [this] { Layout(); };
  Layout();
  tmrStart_.onTimer = [this] { tmrStartTimer(); };
  tmrRefreshListView_.onTimer = [this] { tmrRefreshListViewTimer(); };
  tmrServiceState_.onTimer = [this] { tmrServiceStateTimer(); };
  // This sets just the interval, ten seconds; the model switches the timer on and off through
  // SetServiceTimer.
  tmrServiceState_.SetInterval(kServiceInterval);
  tmrStart_.SetInterval(kStartInterval);
  // The first load runs from a timer tick, after this method has returned to the message loop.
  tmrStart_.SetEnabled(true);
}

void TfrmWorkSpace::CreateControls() {
  tvLeft_.Create({.parent = Handle(), .lines = false});
  tvLeft_.onCustomDraw = [this](ui::TreeCustomDrawEvent& e) { OnTreeCustomDraw(e); };
  TTesselTreeView::SetTesselStyle(tvLeft_);
  tvLeft_.SetItemHeight(kTreeItemHeight);
  tvLeft_.onMouseDown = [this](ui::MouseEvent& e) { OnTreeMouseDown(e); };

  pnlRight_.Create({.parent = Handle(), .color = RGB(0xFF, 0xFF, 0xFF)});
  edtSearch_.Create({.parent = pnlRight_.Handle()});
  edtSearch_.onChange = [this] { OnSearchChange(); };
  edtSearch_.onKeyDown = [this](ui::KeyEvent& e) { OnSearchKeyDown(e); };
  btnSearch_.Create({.parent = pnlRight_.Handle(), .bounds = {0, 0, kSearchHeight, kSearchHeight}});
  btnSearch_.SetImageNormal(&searchPicture_);
  // No text is passed here, as OnSearchChange has already given the model what was typed; the
  // click just restarts the refresh.
  btnSearch_.onClick = [this] { model_->StartRefreshTimers(true); };

  rzpgcMain_.Create({.parent = pnlRight_.Handle(), .showTabs = false});
  // The handlers below capture list and i by value, since both loop variables are gone by the time
  // an event fires.
  for (TPageList list : kLists) {
    const int i = Index(list);
    ui::Panel& sheet = rzpgcMain_.AddPage(kSheetNames[i]);
    sheet.SetColor(RGB(0xFF, 0xFF, 0xFF));
    toolBars_[i].Create({.parent = sheet.Handle()});
    toolBars_[i].SetGradient(true);
    ui::ListView& lv = lists_[i];
    // With ownerData the control stores no row texts; it takes a count from SetListItemCount and
    // asks OnGetDispInfo for the rest.
    lv.Create({.parent = sheet.Handle(), .ownerData = true, .multiSelect = true});
    lv.SetText(kListNames[i]);
    TTesselListView::SetTesselStyle(lv);
    lv.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    lv.SetSmallImages(rowImages_.Handle());
    for (const TListColumn& c : DesignColumns(list)) lv.AddColumn(c.Caption, c.Width, ListFormat(c.Align));
    lv.onGetDispInfo = [this, list](ui::ListGetDispInfoEvent& e) { OnGetDispInfo(list, e); };
    lv.onColumnClick = [this, list](int column) { OnColumnClick(list, column); };
    lv.onKeyDown = [this, list](ui::KeyEvent& e) { OnListKeyDown(list, e); };
    lv.onMouseUp = [this, list](ui::MouseEvent& e) { OnListMouseUp(list, e); };
    lv.onItemDoubleClick = [this, list](int item) { OnListDoubleClick(list, item); };
    // A mouse-down comes before the list moves its selection, so the selection's own change
    // updates the actions too.
    lv.onMouseDown = [this](ui::MouseEvent&) { UpdateActions(); };
    lv.onItemChanged = [this](ui::ListItemChangedEvent& e) {
      // The XOR keeps the bits that changed. A row going from 0 to LVIS_SELECTED passes, while a
      // move of the focus alone leaves the selection bit clear and is ignored.
      if ((e.oldState ^ e.newState) & LVIS_SELECTED) UpdateActions();
    };
    sheet.onResize = [this, i] { LayoutSheet(i); };
  }
  lists_[Index(TPageList::Download)].onCustomDraw = [this](ui::ListCustomDrawEvent& e) { OnDownloadCustomDraw(e); };
  rzpgcMain_.SetActivePage(Index(TPageList::Download));

  // Six widths for the six status prefixes; the last, -1, stretches to the right edge.
  RzStatusBar1_.Create({.parent = pnlRight_.Handle(), .partWidths = {110, 130, 70, 90, 170, -1}});
  // Layout sets this panel's bounds itself, so it may be entered again from here. The repeat ends
  // because an unchanged client size gives the same bounds.
  pnlRight_.onResize = [this] { Layout(); };
}

// Places the children from the current client sizes, so it can be called at any time after
// CreateControls. A client width of 1000 gives the tree 150 and the right panel 850.
void TfrmWorkSpace::Layout() {
  const int width = ClientWidth();
  const int height = ClientHeight();
  tvLeft_.SetBounds(0, 0, kTreeWidth, height);
  pnlRight_.SetBounds(kTreeWidth, 0, width > kTreeWidth ? width - kTreeWidth : 0, height);
  const int right = pnlRight_.ClientWidth();
  const int bottom = pnlRight_.ClientHeight();
  // With a panel width of 850 the box starts at 600 and ends at 820, and the button starts at 822.
  // In a narrow window the left edge is held at 0.
  const int searchLeft = right - kSearchWidth - kSearchHeight - 6;
  edtSearch_.SetBounds(searchLeft > 0 ? searchLeft : 0, 3, kSearchWidth, kSearchHeight);
  btnSearch_.SetBounds(right - kSearchHeight - 4, 3, kSearchHeight, kSearchHeight);
  const int top = kSearchHeight + 6;
  // The pages get what the search row and status bar leave: a height of 600 becomes 600 - 30 - 22
  // = 548, and never less than 0.
  rzpgcMain_.SetBounds(0, top, right, bottom - top - kStatusHeight > 0 ? bottom - top - kStatusHeight : 0);
  RzStatusBar1_.AutoSize();
}

// Runs from the sheet's own resize event, so the tool bar and list follow the page control without
// Layout knowing about them.
void TfrmWorkSpace::LayoutSheet(int index) {
  ui::Panel& sheet = rzpgcMain_.Page(index);
  const int width = sheet.ClientWidth();
  const int height = sheet.ClientHeight();
  toolBars_[index].SetBounds(0, 0, width, kToolBarHeight);
  lists_[index].SetBounds(0, kToolBarHeight, width, height > kToolBarHeight ? height - kToolBarHeight : 0);
}

LRESULT TfrmWorkSpace::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SET_SERVICEACTIVE:
      model_->OnServiceActive(lp == kServiceEnabled);
      return 0;
    case WM_RES_STATUS_CHANGED:
      OnResStatusChanged(wp, lp);
      return 0;
    case WM_RES_REMOVE_PROGRESS:
      OnResRemoveProgress(wp, lp);
      return 0;
    case WM_SERVER_CHANGED:
      return 0;
    case WM_DISKTYPE_CHANGED:
      // The main and slave server objects would re-read their information; this page holds none.
      return 0;
    case WM_SLAVE_GAMELIST_CHANGED:
      model_->OnSlaveGameListChanged();
      return 0;
    default:
      return Panel::HandleMessage(msg, wp, lp);
  }
}

// The list crosses the post as a token; a value the library did not issue takes nothing.
void TfrmWorkSpace::OnResStatusChanged(WPARAM wp, LPARAM token) {
  // The list is taken before wp is examined, so a notice with a code not handled below still
  // releases it.
  std::unique_ptr<TStringList> list = notify_lists::Take(token);
  if (!list) return;
  // Code 0 concerns the one game named in the list; code 1 refreshes everything and reads nothing
  // from it.
  if (wp == 0)
    model_->OnStatusChanged(list->Values(L"Game"));
  else if (wp == 1)
    model_->OnRefreshAll();
}

void TfrmWorkSpace::OnResRemoveProgress(WPARAM wp, LPARAM token) {
  std::unique_ptr<TStringList> list = notify_lists::Take(token);
  if (!list) return;
  // Code 1 ends a removal: the progress form is told first, then the model. Code 0 reports one
  // step of it.
  if (wp == 1) {
    TFrmResRemoving::RemoveResNotify(true, L"", 0, 0);
    model_->OnRemoveFinished();
  } else if (wp == 0) {
    // A missing or malformed number counts as 0.
    TFrmResRemoving::RemoveResNotify(false, list->Values(L"name"), base::StrToInt64Def(list->Values(L"total"), 0),
                                     base::StrToInt64Def(list->Values(L"current"), 0));
  }
}

void TfrmWorkSpace::tmrStartTimer() {
  // Returning before the timer is disabled keeps it running, so the first load is tried again on
  // the next tick.
  if (SharedServiceCallInFlight()) return;
  // Disabled before the work starts, so the load happens once even if messages are pumped during
  // it.
  tmrStart_.SetEnabled(false);
  FGameColumnMgr->ReadFromIni();
  // The editor list gets its stored columns before the model loads any rows.
  FGameColumnMgr->RefreshListView(List(TPageList::Editor));
  model_->FirstLoad();
}

void TfrmWorkSpace::tmrRefreshListViewTimer() {
  if (SharedServiceCallInFlight()) return;
  model_->OnListTimer();
}

void TfrmWorkSpace::tmrServiceStateTimer() {
  if (SharedServiceCallInFlight()) return;
  model_->OnServiceTimer();
}

void TfrmWorkSpace::SetListTimer(bool enabled, unsigned intervalMs) {
  tmrRefreshListView_.SetInterval(intervalMs);
  tmrRefreshListView_.SetEnabled(enabled);
}

void TfrmWorkSpace::SetServiceTimer(bool enabled) { tmrServiceState_.SetEnabled(enabled); }

void TfrmWorkSpace::SetStatusField(int index, const std::wstring& text) {
  // An index outside the prefix table is ignored. Index 2 with the text "3" shows "任务：3".
  if (index < 0 || index >= static_cast<int>(std::size(kStatusPrefixes))) return;
  RzStatusBar1_.SetPartText(index, std::wstring(kStatusPrefixes[index]) + text);
}

void TfrmWorkSpace::ShowTab(TPageList list) {
  if (rzpgcMain_.ActivePage() != Index(list)) rzpgcMain_.SetActivePage(Index(list));
}

void TfrmWorkSpace::SetListItemCount(TPageList list, int count) {
  ui::ListView& lv = List(list);
  // The download list keeps its scroll position while it has rows and is repainted without
  // erasing, so its moving progress does not flicker.
  if (list == TPageList::Download && count != 0) {
    lv.SetVirtualCount(count, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    lv.Invalidate(false);
    return;
  }
  // The other lists, and a download list that has become empty, take this path with a full
  // repaint, which also wipes rows that no longer exist.
  lv.BeginUpdate();
  lv.SetVirtualCount(count);
  lv.EndUpdate();
}

void TfrmWorkSpace::RepaintList(TPageList list) { List(list).Invalidate(); }

std::vector<std::wstring> TfrmWorkSpace::ColumnCaptions(TPageList list) {
  ui::ListView& lv = List(list);
  std::vector<std::wstring> captions;
  const int n = lv.ColumnCount();
  for (int i = 0; i < n; ++i) captions.push_back(lv.ColumnCaption(i));
  return captions;
}

void TfrmWorkSpace::ShowSortArrow(TPageList list, const std::wstring& caption, bool descending) {
  ui::ListView& lv = List(list);
  // Old arrows are cleared first, so that one column at most carries an arrow.
  TTesselListView::ClearSortArrows(lv);
  TTesselListView::SetSortArrowByCaption(lv, caption, descending ? TTesselListView::csSortDown
                                                                 : TTesselListView::csSortUp);
}

void TfrmWorkSpace::InsertColumn(TPageList list, int position, const std::wstring& caption, int width,
                                 TColumnAlign align) {
  List(list).InsertColumn(position, caption, width, ListFormat(align));
}

// Returns the width the column had when removed, or -1 if no column has this caption. The width
// has to be read before the deletion.
int TfrmWorkSpace::RemoveColumn(TPageList list, const std::wstring& caption) {
  ui::ListView& lv = List(list);
  const int column = TTesselListView::IndexOfColumnCaption(lv, caption);
  if (column < 0) return -1;
  const int width = lv.ColumnWidth(column);
  lv.DeleteColumn(column);
  return width;
}

std::vector<int> TfrmWorkSpace::SelectedRows(TPageList list) const {
  const ui::ListView& lv = lists_[Index(list)];
  std::vector<int> rows;
  // Starting at -1 makes the search include row 0; a negative result ends it. The rows come out in
  // ascending order.
  for (int i = lv.NextSelected(-1); i >= 0; i = lv.NextSelected(i)) rows.push_back(i);
  return rows;
}

// Remembers row numbers, not the resources in them, and leaves the list with nothing selected. A
// second save for the same list replaces the first.
void TfrmWorkSpace::SaveSelection(TPageList list) {
  savedSelection_[Index(list)] = SelectedRows(list);
  TTesselListView::DeselectAll(List(list));
}

void TfrmWorkSpace::RestoreSelection(TPageList list) {
  ui::ListView& lv = List(list);
  const int count = lv.ItemCount();
  for (int row : savedSelection_[Index(list)])
    if (row < count) lv.SetSelected(row, true);
  // Emptied after use, so a repeated restore adds nothing.
  savedSelection_[Index(list)].clear();
}

void TfrmWorkSpace::ClearSelection(TPageList list) { TTesselListView::DeselectAll(List(list)); }

void TfrmWorkSpace::ClearSearchBox() {
  // Setting the text raises the change event. The flag makes OnSearchChange ignore it, so neither
  // the model's search text nor its timers are touched.
  clearingSearch_ = true;
  edtSearch_.SetText(L"");
  clearingSearch_ = false;
}

void TfrmWorkSpace::OnGetDispInfo(TPageList list, ui::ListGetDispInfoEvent& e) {
  // The control can ask for a row while its count is still larger than the model's, so such
  // requests are left unanswered.
  if (e.item < 0 || e.item >= model_->RowCount(list)) return;
  // Cells are looked up by caption, not by column number, so inserting or removing columns does
  // not shift the data.
  if (e.wantText) e.text = model_->CellText(list, e.item, List(list).ColumnCaption(e.column));
  if (e.wantImage && e.column == 0) e.image = model_->RowImage(list, e.item);
}

void TfrmWorkSpace::OnColumnClick(TPageList list, int column) {
  // Clicks on the download list's headers do not sort it.
  if (list == TPageList::Download) return;
  model_->SortClick(list, base::Trim(List(list).ColumnCaption(column)));
}

void TfrmWorkSpace::OnListKeyDown(TPageList list, ui::KeyEvent& e) {
  // The high bit of the key state means Ctrl is held down. Other keys leave here unhandled and
  // keep their normal effect in the list.
  if (!(GetKeyState(VK_CONTROL) & 0x8000)) return;
  if (e.key == 'F') {
    edtSearch_.SetFocus();
    e.handled = true;
  } else if (e.key == 'A') {
    List(list).SelectAll();
    // Updates the actions once for the whole selection.
    UpdateActions();
    e.handled = true;
  }
}

void TfrmWorkSpace::OnSearchChange() {
  if (clearingSearch_) return;
  // The text goes in before the timers start, so the refresh they lead to sees the new search.
  model_->SetSearchText(edtSearch_.Text());
  model_->StartRefreshTimers(true);
}

void TfrmWorkSpace::OnSearchKeyDown(ui::KeyEvent& e) {
  if (e.key == VK_RETURN) {
    model_->StartRefreshTimers(true);
    e.handled = true;
  } else if (e.key == VK_ESCAPE) {
    // Unlike ClearSearchBox, this lets the change event through, so the model gets the empty text
    // and the list is refreshed.
    edtSearch_.SetText(L"");
    e.handled = true;
  }
}

namespace untWorkSpaceUnit {
void Initialize() {
  // The form is registered as a factory under this name; Finalize must use the same string to
  // remove it.
  RegisterSubFormClass(L"TfrmWorkSpace", [] { return std::make_unique<TfrmWorkSpace>(); });
}
void Finalize() { UnregisterSubFormClass(L"TfrmWorkSpace"); }
}  // namespace untWorkSpaceUnit
