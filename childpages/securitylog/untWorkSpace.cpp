/*
 * Loads the clients' security log from the service into a model and shows the rows matching the
 * chosen type and period in a virtual list. A start timer runs the full load once; after that one
 * refresh timer does two jobs, a quick tick that redraws and a slow one that fetches newer
 * entries. Filter changes, event codes and reloads go through RequestDisplay instead of drawing
 * themselves. Work that touches both the loaded and the shown entries takes the log guard first
 * and the show guard second.
 */
#include "untWorkSpace.h"

#include <algorithm>

#include "KSGlobalRoutines.h"
#include "LogDebug.h"
#include "ServiceMethods.h"
#include "base/DateTime.h"
#include "base/StringList.h"
#include "base/Text.h"
#include "ui/FileDialog.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"

namespace {

constexpr int kActionType = 0;
constexpr UINT kRefreshInterval = 5000;
constexpr UINT kDisplayDelay = 10;
constexpr int kToolsHeight = 32;

// Fills the type list only until LoadLogTypes, later in the same creation, puts the service's
// types in its place.
constexpr const wchar_t* kDesignTypes[] = {L"全部类型", L"ARP拦截", L"IP过滤", L"保护进程", L"回写监控", L"极客模式",
                                           L"驱动拦截", L"特征码拦截", L"危险窗口", L"危险进程", L"温度监控", L"硬件监控"};

COLORREF StatusColor(int32_t status) {
  switch (status) {
    case 1: return RGB(82, 135, 242);
    case 2: return RGB(255, 59, 0);
    default: return RGB(89, 94, 103);
  }
}

TLogClock MachineClock() {
  return {.now = [] { return Now(); },
          .toLocal = [](int64_t seconds) { return TGlobalRoutines::Int64ToDateTime(seconds); },
          .toUnix = [](TDateTime local) { return TGlobalRoutines::DateTimeToInt64(local); }};
}

std::vector<std::wstring> ComboItems(const ui::ComboBox& combo) {
  std::vector<std::wstring> items;
  for (int i = 0; i < combo.Count(); ++i) items.push_back(combo.Item(i));
  return items;
}

// The index is set last because clearing a combo box also drops its selection.
void SetComboItems(ui::ComboBox& combo, const std::vector<std::wstring>& items, int selected) {
  combo.Clear();
  for (const std::wstring& item : items) combo.Add(item);
  combo.SetItemIndex(selected);
}

}  // namespace

TFrmWorkSpace::TFrmWorkSpace() : model_(MachineClock()) {}

TFrmWorkSpace::~TFrmWorkSpace() {
  Trace(L"frmsafelog destory begin");
  // The timer callbacks capture this, so they are stopped before the members they use are
  // destroyed.
  tmrStart.SetEnabled(false);
  tmrRefresh.SetEnabled(false);
  Trace(L"frmsafelog destory end");
}

void TFrmWorkSpace::OnCreateForm() {
  const int width = ClientWidth();
  pnlTools_.Create({.parent = Handle(), .bounds = {0, 0, width, kToolsHeight}});
  const HWND tools = pnlTools_.Handle();
  btnSave.Create({.parent = tools, .bounds = {8, 4, 68, 28}, .text = L"保存"});
  btnSave.onClick = [this] { actions.Find(L"actSave")->Execute(); };
  btnClear.Create({.parent = tools, .bounds = {72, 4, 172, 28}, .text = L"清空当前日志"});
  btnClear.onClick = [this] { actions.Find(L"actClear")->Execute(); };
  lblType_.Create({.parent = tools, .bounds = {8, 8, 72, 26}, .text = L"事件类型："});
  cbbLogType.Create({.parent = tools, .bounds = {72, 4, 192, 304},
                     .items = {std::begin(kDesignTypes), std::end(kDesignTypes)}});
  cbbLogType.SetItemIndex(0);
  cbbLogType.onChange = [this] {
    AdjustPeriodList();
    RequestDisplay();
  };
  lblPeriod_.Create({.parent = tools, .bounds = {204, 8, 244, 26}, .text = L"日期："});
  cbbLogPeriod.Create({.parent = tools, .bounds = {244, 4, 364, 204},
                       .items = {std::wstring(kPeriodToday), std::wstring(kPeriodWeek), std::wstring(kPeriodHalfMonth)}});
  cbbLogPeriod.SetItemIndex(0);
  cbbLogPeriod.onChange = [this] { RequestDisplay(); };
  btnRefresh_.Create({.parent = tools, .bounds = {372, 4, 432, 28}, .text = L"刷新"});
  // Hidden at creation: the save and delete buttons, and the refresh button, which has no action.
  btnSave.SetVisible(false);
  btnClear.SetVisible(false);
  btnRefresh_.SetVisible(false);

  // The list stores no texts: it holds a row count and asks for each cell through onGetDispInfo. A
  // change in the model therefore has to be followed by SetVirtualCount or Invalidate to become
  // visible.
  lvLog.Create({.parent = Handle(), .bounds = {0, kToolsHeight, width, ClientHeight()}, .ownerData = true,
                .multiSelect = true});
  TTesselListView::SetTesselStyle(lvLog);
  lvLog.SetExtendedStyle(LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  lvLog.AddColumn(L"时间", 130, LVCFMT_CENTER);
  lvLog.AddColumn(L"事件类型", 75);
  lvLog.AddColumn(L"详情", 515);
  lvLog.onGetDispInfo = [this](ui::ListGetDispInfoEvent& e) {
    // The range is checked because the list's count is set after the model has changed, and in
    // between the list may ask for a row the model no longer has.
    if (e.wantText && e.item >= 0 && e.item < model_.RowCount()) e.text = model_.CellText(e.item, e.columnId);
  };
  TTesselListView::SetOnChangeFontColor(lvLog, [this](ui::ListView&, int item, int, COLORREF& color) {
    if (item >= 0 && item < model_.RowCount()) color = StatusColor(model_.Row(item).LogStatus);
  });
  onResize = [this] {
    pnlTools_.SetBounds(0, 0, ClientWidth(), kToolsHeight);
    lvLog.SetBounds(0, kToolsHeight, ClientWidth(), ClientHeight() - kToolsHeight);
  };

  actions.Add({.name = L"actSave", .caption = L"保存", .onExecute = [this](ui::Action&) { SaveLog(); }});
  // The action's enabled state follows FCanEditData whenever the actions are updated, so a refused
  // right also blocks Execute, not just the button.
  actions.Add({.name = L"actClear", .caption = L"清空当前日志", .onExecute = [this](ui::Action&) { DeleteLog(); },
               .onUpdate = [this](ui::Action& a) { a.SetEnabled(FCanEditData); }});
  for (const auto& action : actions.Actions()) action->SetVisible(false);

  LoadLogTypes();
  tmrRefresh.onTimer = [this] { tmrRefreshTimer(); };
  tmrRefresh.SetInterval(kRefreshInterval);
  tmrStart.onTimer = [this] { tmrStartTimer(); };
  tmrStart.SetInterval(1);
  tmrStart.SetEnabled(true);
}

// The types the service knows, upper-cased, after "全部类型"; the selection stays when its text
// is still offered.
void TFrmWorkSpace::LoadLogTypes() {
  // Read before the items are replaced, since the text is what is looked up in the new list. An
  // index would point at another type there.
  const std::wstring previous = CurrentType();
  TStringList types;
  types.SetDelimiter(L',');
  types.SetStrictDelimiter(true);
  types.SetDelimitedText(GrobalServiceMethodsModule()->GetLogTypeList(kActionType));
  FLogTypeList.clear();
  for (const std::wstring& type : types.Items())
    if (!base::Trim(type).empty()) FLogTypeList.push_back(base::UpperCase(base::Trim(type)));
  std::vector<std::wstring> items{std::wstring(kAllTypes)};
  items.insert(items.end(), FLogTypeList.begin(), FLogTypeList.end());
  const auto kept = std::find(items.begin(), items.end(), previous);
  SetComboItems(cbbLogType, items, kept == items.end() ? 0 : static_cast<int>(kept - items.begin()));
}

std::wstring TFrmWorkSpace::CurrentType() const {
  const int index = cbbLogType.ItemIndex();
  return index < 0 ? std::wstring() : cbbLogType.Item(index);
}

void TFrmWorkSpace::tmrStartTimer() {
  Trace(L"tmrStartTimer enter");
  // Makes the timer fire once. It is stopped before the work, so messages dispatched during a
  // message box or a wait cannot start a second load.
  tmrStart.SetEnabled(false);
  if (!CheckEditRight()) FCanEditData = false;
  btnClear.SetEnabled(FCanEditData);
  actions.Update();
  if (FullLoad()) RequestDisplay();
  Trace(L"tmrStartTimer leave");
}

// Replaces the loaded entries by a fresh set. False means that a guard was held further up this
// thread or that a service call failed; in the second case the model stays as far as it was
// filled, and the caller requests no display.
bool TFrmWorkSpace::FullLoad() {
  TCriticalSectionScope logLock(FLogListCS);
  if (!logLock.Owns()) return false;
  try {
    {
      // Held just while the shown rows go away. The list's count drops to 0 in the same step, so
      // it does not ask for rows already cleared. The log guard stays held through the service
      // calls below, which keeps a redraw out of a half-filled model.
      TCriticalSectionScope showLock(FShowListCS);
      if (!showLock.Owns()) return false;
      model_.Clear();
      lvLog.SetVirtualCount(0);
    }
    std::wstring types;
    // Hardware entries are wanted at any age, the others only from the load limit on, hence two
    // calls. With ARP拦截, 危险进程, 硬件监控 and 温度监控 known, the first asks for "ARP拦截,危险进程,温度监控" and the
    // second for 硬件监控 from time 0.
    for (const std::wstring& type : FLogTypeList)
      if (type != kHardwareType) types += (types.empty() ? L"" : L",") + type;
    TServiceMethodsModule* service = GrobalServiceMethodsModule();
    model_.AddRows(service->GetLog(kActionType, types, LoadLimit(model_.Clock())).get());
    model_.AddRows(service->GetLog(kActionType, std::wstring(kHardwareType), 0).get());
    return true;
  } catch (const std::exception& e) {
    Trace2File(L"FullLoad", e);
    return false;
  }
}

bool TFrmWorkSpace::IncrementalLoad() {
  TCriticalSectionScope logLock(FLogListCS);
  if (!logLock.Owns()) return false;
  try {
    // Starts at the time of the highest id loaded. Entries the service returns again are dropped
    // by id, so the result is true only when something was really added.
    const int64_t after = model_.IncrementalTimeAfter();
    return model_.AddRows(GrobalServiceMethodsModule()->GetLog(kActionType, L"", after).get()) > 0;
  } catch (const std::exception& e) {
    Trace2File(L"IncrementalLoad", e);
    return false;
  }
}

// Shortens the timer to 10 ms instead of drawing at once, so several changes in a row, such as
// type and period, end in one redraw. On a hidden page the request is kept and the timer starts
// when the page becomes active.
void TFrmWorkSpace::RequestDisplay() {
  displayRequest_ = true;
  tmrRefresh.SetInterval(kDisplayDelay);
  tmrRefresh.SetEnabled(FActive);
}

// Nothing new means nothing to redraw, but the next fetch still comes.
void TFrmWorkSpace::tmrRefreshTimer() {
  // Stopped while the tick works, so a slow fetch that dispatches messages is not entered again by
  // the next tick.
  tmrRefresh.SetEnabled(false);
  if (!FActive) return;
  // A pending display request skips the fetch: changing a filter redraws from the loaded entries
  // without calling the service.
  if (displayRequest_ || IncrementalLoad()) UpdateDisplay();
  displayRequest_ = false;
  tmrRefresh.SetInterval(kRefreshInterval);
  tmrRefresh.SetEnabled(FActive);
}

void TFrmWorkSpace::UpdateDisplay() {
  const std::wstring type = CurrentType();
  const int periodIndex = cbbLogPeriod.ItemIndex();
  const std::wstring period = periodIndex < 0 ? std::wstring() : cbbLogPeriod.Item(periodIndex);
  bool rebuilt = false;
  int64_t topId = 0;
  bool keepTop = false;
  {
    TCriticalSectionScope logLock(FLogListCS);
    TCriticalSectionScope showLock(FShowListCS);
    if (!logLock.Owns() || !showLock.Owns()) {
      // A holder further up this thread finishes first; the redraw comes right after it.
      RequestDisplay();
      return;
    }
    // Top row and selection are read before the model changes, because afterwards the same indexes
    // stand for other entries. The top row is remembered by its id, which is unique in the model.
    const int top = lvLog.TopIndex();
    if (top >= 0 && top < model_.RowCount()) {
      topId = model_.Row(top).ID;
      keepTop = true;
    }
    FRestoreSelect.Save(lvLog, MakeSubItemSet({0, 1}));
    rebuilt = model_.UpdateDisplay(type, period, FActive);
  }
  // A rebuilt list belongs to another filter, so the old selection and scroll position are not
  // carried over.
  if (rebuilt) {
    lvLog.SetVirtualCount(model_.RowCount());
    lvLog.Invalidate();
    return;
  }
  // If the first row is still the one that was on top, nothing was added above it and no scrolling
  // is needed.
  if (keepTop && model_.RowCount() > 0 && model_.Row(0).ID == topId) keepTop = false;
  lvLog.SetVirtualCount(model_.RowCount());
  // The rows moved down by the entries added on top: select the same entries again.
  TRestoreSelectItem::CancelSelected(lvLog);
  FRestoreSelect.Restore();
  // With id 30 on top at index 10 and three new entries, the search finds it at 13 and scrolls
  // there, so the view does not appear to move.
  if (keepTop) {
    for (int i = 0; i < model_.RowCount(); ++i) {
      if (model_.Row(i).ID != topId) continue;
      TTesselListView::ScrollItemToTop(lvLog, i);
      break;
    }
  }
  lvLog.Invalidate();
}

void TFrmWorkSpace::AdjustPeriodList() {
  std::vector<std::wstring> periods = ComboItems(cbbLogPeriod);
  int selected = cbbLogPeriod.ItemIndex();
  const std::vector<std::wstring> before = periods;
  AdjustPeriods(periods, selected, CurrentType());
  // The combo box is refilled only on a real change. Going from 硬件监控 with the fourth period
  // selected to another type leaves three items and moves the selection from 3 to 2.
  if (periods != before || selected != cbbLogPeriod.ItemIndex()) SetComboItems(cbbLogPeriod, periods, selected);
}

void TFrmWorkSpace::SelectLogType(const std::wstring& type, int days) {
  // LoadLogTypes stores the types in upper case and the comparison is exact. A type that is not
  // offered leaves the box without a selection, for which CurrentType returns an empty text.
  const std::wstring wanted = base::UpperCase(type);
  int index = -1;
  for (int i = 0; i < cbbLogType.Count(); ++i)
    if (cbbLogType.Item(i) == wanted) index = i;
  cbbLogType.SetItemIndex(index);
  // Comes before the period is chosen, because PeriodForDays returns an index into the adjusted
  // list; the all-data item at index 3 exists only for hardware.
  AdjustPeriodList();
  cbbLogPeriod.SetItemIndex(PeriodForDays(ComboItems(cbbLogPeriod), wanted, days));
  RequestDisplay();
}

void TFrmWorkSpace::OnSetLogType(int code) {
  if (const std::optional<TLogTypeChoice> choice = LogTypeForCode(code)) SelectLogType(choice->type, choice->days);
}

void TFrmWorkSpace::OnSetActive(bool active) {
  if (active == FActive) return;
  FActive = active;
  tmrRefresh.SetEnabled(active);
}

void TFrmWorkSpace::DeleteLog() {
  if (!FCanEditData) return;
  // A copy taken before the question, so the type deleted is the one the question named, even if
  // the selection changes while the box is open.
  const std::wstring type = CurrentType();
  if (type.empty()) {
    TesselMessageBox(L"请先选择要删除的日志类型！", L"提示", MB_ICONINFORMATION);
    return;
  }
  const bool all = type == kAllTypes;
  const std::wstring question = L"确定要删除所有" + (all ? std::wstring() : type) + L"的日志吗？";
  if (TesselMessageBox(question.c_str(), L"提示", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  GrobalServiceMethodsModule()->DelLog(kActionType, all ? std::wstring() : type);
  // The model is reloaded from the service rather than edited here, so it shows what the service
  // really kept.
  if (FullLoad()) RequestDisplay();
}

void TFrmWorkSpace::SaveLog() {
  const std::optional<std::wstring> file =
      ui::SaveFileDialog({.owner = Handle(), .filter = L"*.txt|*.txt", .fileName = L"clientlog.txt"});
  if (!file) return;
  TStringList lines;
  // Writes the rows shown under the current filter, in their order on screen, not everything that
  // is loaded.
  for (int i = 0; i < model_.RowCount(); ++i) lines.Add(model_.SaveLine(i));
  try {
    lines.SaveToFile(*file);
    TesselMessageBox((L"日志已保存至:\r" + *file).c_str(), L"提示", MB_ICONINFORMATION);
  } catch (const std::exception& e) {
    Trace2File(L"SaveLog", e);
    TesselMessageBox((L"日志保存失败,请检查文件" + *file + L"是否存在异常。").c_str(), L"错误", MB_ICONERROR);
  }
}
