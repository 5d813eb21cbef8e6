/*
 * Shows the clients' hardware in a virtual list and keeps it fresh from the main service. A timer
 * tick or a change message runs LoadData, which merges three service answers into model_ and then
 * has ShowData rebuild the rows. The list stores no text: it asks the model for every cell and for
 * its colour. GetingDataFlag keeps loads from overlapping each other and an accept in progress,
 * while FCanEditData decides whether changes can be accepted. Accepting, the details and the
 * export are actions that the menu, the buttons and the double click share.
 */
#include "untWorkSpace.h"

#include "ChildPageCommon.h"
#include "KSGPPluginParamDef.h"
#include "LogDebug.h"
#include "ServiceMethods.h"
#include "base/Text.h"
#include "ui/Application.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "untExportHardWare.h"
#include "untdetail.h"

namespace {

constexpr UINT WM_HWINFO_ALARM_CHANGED = 1035;
// In milliseconds, counted from the end of one load to the next tick.
constexpr UINT kLoadInterval = 30000;
// The short delay used after the first show and after each activation, so that the page loads
// soon.
constexpr UINT kFirstTick = 100;
constexpr COLORREF kChangedText = RGB(255, 0, 0);
constexpr const wchar_t* kAcceptFailed = L"确认硬件变更信息时发生错误，请检查网络！";

// The order must match HardwareColumn, because the column ids are passed to the model as its
// column numbers. The minus sign in the memory entry aligns that column to the right.
constexpr const wchar_t* kColumns[] = {L"客户机=100", L"CPU=", L"内存=-50", L"显卡=", L"硬盘=", L"主板="};

}  // namespace

TfrmWorkSpace::TfrmWorkSpace() = default;

// The timer's handler captures this form, so it must not fire once the members start to go.
TfrmWorkSpace::~TfrmWorkSpace() { timer_.SetEnabled(false); }

void TfrmWorkSpace::OnCreateForm() {
  const RECT client{0, 0, ClientWidth(), ClientHeight()};
  // The tool bar stays hidden: the details are reached through the menu and a double click, the
  // export only through its button.
  pnlTools_.Create({.parent = Handle(), .bounds = {0, 0, client.right, 32}, .visible = false});
  btnDetail.Create({.parent = pnlTools_.Handle(), .bounds = {8, 4, 98, 28}, .text = L"详细信息"});
  // Goes through the action, so the action's own enabled state applies to the button as well.
  btnDetail.onClick = [this] { actions.Find(L"actDetail")->Execute(); };
  btnExport.Create({.parent = pnlTools_.Handle(), .bounds = {106, 4, 216, 28}, .text = L"导出资产清单"});
  btnExport.onClick = [this] { actions.Find(L"actExport")->Execute(); };

  // With ownerData the list knows only a row count and requests texts when it draws.
  lv_zichan.Create({.parent = Handle(), .bounds = client, .ownerData = true, .multiSelect = true});
  TTesselListView::SetTesselStyle(lv_zichan);
  TTesselListView::SetOnChangeFontColor(lv_zichan, [this](ui::ListView&, int item, int column, COLORREF& color) {
    // The range check matters because ShowData rebuilds the model's rows before it gives the list
    // the new count. A draw in between may ask for a row that is gone, and RowAt throws on a bad
    // index.
    if (item >= 0 && item < model_.RowCount() && HardwareCellChanged(*model_.RowAt(item).data, lv_zichan.ColumnId(column)))
      color = kChangedText;
  });
  autoColumns_ = AddColumnLines(lv_zichan, kColumns, TColumnWidthRule::SignAligns);
  lv_zichan.onGetDispInfo = [this](ui::ListGetDispInfoEvent& e) {
    if (e.wantText && e.item >= 0 && e.item < model_.RowCount()) e.text = model_.CellText(e.item, e.columnId);
  };
  lv_zichan.onColumnClick = [this](int column) {
    // Sorting reorders the model's rows and leaves their number alone, so a redraw is enough.
    model_.SortBy(lv_zichan.ColumnId(column));
    lv_zichan.Invalidate();
  };
  lv_zichan.onItemChanged = [this](ui::ListItemChangedEvent&) { UpdateActions(); };
  lv_zichan.onItemDoubleClick = [this](int item) {
    // A double click beside the rows reports a negative item.
    if (item >= 0) ShowDetail();
  };
  AttachContextMenu(lv_zichan, menu_);
  onResize = [this] {
    lv_zichan.SetBounds(0, 0, ClientWidth(), ClientHeight());
    FitColumns(lv_zichan, autoColumns_);
  };

  actions.Add({.name = L"actDetail", .caption = L"详细信息", .onExecute = [this](ui::Action&) { ShowDetail(); },
               .onUpdate = [this](ui::Action& a) { a.SetEnabled(DetailAllowed()); }});
  actions.Add({.name = L"actAccept", .caption = L"接受硬件变更", .onExecute = [this](ui::Action&) { AcceptChanges(); },
               .onUpdate = [this](ui::Action& a) {
                 bool changed = false;
                 // One changed record in the selection is enough; AcceptChanges skips the
                 // unchanged ones.
                 for (int row : SelectedRows()) changed = changed || model_.RowAt(row).data->AnyChanged();
                 a.SetEnabled(FCanEditData && changed);
               }});
  actions.AddMenuItem(menu_, *actions.Find(L"actDetail"));
  actions.AddMenuItem(menu_, *actions.Find(L"actAccept"));
  actions.Add({.name = L"actExport", .caption = L"导出资产清单", .onExecute = [this](ui::Action&) { ExportHardware(); }});

  timer_.SetEnabled(false);
  timer_.onTimer = [this] { TimerTick(); };
}

LRESULT TfrmWorkSpace::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_HWINFO_ALARM_CHANGED) {
    // A message that arrives during a load or an accept is dropped. LoadData turns standard
    // exceptions into false, so the flag is cleared again after a failed load.
    if (!GetingDataFlag) {
      GetingDataFlag = true;
      LoadData();
      GetingDataFlag = false;
    }
    return 0;
  }
  return TChildPageForm::HandleMessage(msg, wp, lp);
}

void TfrmWorkSpace::OnFirstShow() {
  FirstShow = false;
  // The right is only ever taken away here; a positive answer leaves the flag as it was.
  if (!CheckEditRight()) FCanEditData = false;
  btnDetail.SetEnabled(FCanEditData);
  actions.Update();
  timer_.SetInterval(kFirstTick);
  timer_.SetEnabled(true);
}

void TfrmWorkSpace::OnSetActive(bool active) {
  // Stored before anything else, because TimerTick reads it after its load to decide whether the
  // timer goes on.
  active_ = active;
  if (!active) {
    timer_.SetEnabled(false);
    return;
  }
  if (GetingDataFlag) return;
  timer_.SetInterval(kFirstTick);
  timer_.SetEnabled(true);
}

// A failed load keeps the rows and the refresh: the next tick tries again. A deactivation that
// came during the load holds.
void TfrmWorkSpace::TimerTick() {
  // Stopped for the length of the load, so a slow service cannot cause ticks to pile up.
  timer_.SetEnabled(false);
  if (GetingDataFlag) return;
  GetingDataFlag = true;
  LoadData();
  GetingDataFlag = false;
  // Replaces the short first delay, so later loads follow at the normal pace.
  timer_.SetInterval(kLoadInterval);
  timer_.SetEnabled(active_);
}

// The order of the merges counts: the client list decides which records exist, the current parts
// fill them, and the first parts are compared with those to set the flags. If a call throws
// halfway, ShowData is not reached and the list keeps the rows it had.
bool TfrmWorkSpace::LoadData() {
  try {
    TServiceMethodsModule* service = GrobalServiceMethodsModule();
    std::vector<std::wstring> removed;
    // Without a client list nothing is known about who left: the rows stay as they are.
    if (!model_.MergeClients(service->GetClientList(L"", L"", L"ftUnknown").get(), &removed)) return false;
    for (const std::wstring& mac : removed) Trace2File(L">Del invalid mac:" + mac);
    model_.MergeNow(service->GetNowHardWare(L"").get());
    model_.MergeFirst(service->GetFirstHardWare(L"").get());
    ShowData();
    return true;
  } catch (const std::exception& e) {
    Trace2File(L"Error! %s Exception: %s.", L"LoadData", base::AnsiToWide(e.what()));
    return false;
  }
}

void TfrmWorkSpace::ShowData() {
  Trace(L"刷新显示数据");
  try {
    model_.Show();
    // Must follow Show, which settles how many rows there are.
    lv_zichan.SetVirtualCount(model_.RowCount());
    FitColumns(lv_zichan, autoColumns_);  // a scroll bar may have come or gone
    lv_zichan.Invalidate();
    // The selection belongs to row positions, and the records at those positions may have changed.
    actions.Update();
  } catch (const std::exception& e) {
    Trace2File(L"Error! %s Exception: %s.", L"ShowData", base::AnsiToWide(e.what()));
  }
}

std::vector<int> TfrmWorkSpace::SelectedRows() const {
  std::vector<int> rows;
  // Starting from -1 finds the first selected row, and the result is in ascending order. The upper
  // bound drops positions that the model no longer has.
  for (int i = lv_zichan.NextSelected(-1); i >= 0 && i < model_.RowCount(); i = lv_zichan.NextSelected(i))
    rows.push_back(i);
  return rows;
}

// Counted over the selection up to the first row with a change: one row counted allows details.
bool TfrmWorkSpace::DetailAllowed() const {
  // With a changed row on top, the count stops at 1 and details are allowed however many rows
  // follow. An unchanged row followed by a changed one gives 2, and an empty selection gives 0;
  // both refuse.
  int counted = 0;
  for (int row : SelectedRows()) {
    ++counted;
    if (model_.RowAt(row).data->AnyChanged()) break;
  }
  return counted == 1;
}

void TfrmWorkSpace::UpdateActions() { actions.Update(); }

void TfrmWorkSpace::AcceptChanges() {
  if (!FCanEditData) return;
  // The records are collected before the first call, because the message pump in the loop lets the
  // user change the selection or the sorting. Holding the shared pointers makes the loop
  // independent of row positions.
  std::vector<std::shared_ptr<THardWaredata>> targets;
  for (int row : SelectedRows())
    if (model_.RowAt(row).data->AnyChanged()) targets.push_back(model_.RowAt(row).data);
  bool failed = false;
  // Keeps a timer tick or a change message, delivered by the pump below, from reloading the
  // records in the middle of the loop.
  GetingDataFlag = true;
  for (const auto& r : targets) {
    if (GrobalServiceMethodsModule()->AcceptChange(r->Mac)) {
      // Clears the marks at once, without waiting for the next load to compare again.
      r->ClearChanged();
    } else {
      Trace(std::wstring(L"err ") + kAcceptFailed);
      failed = true;
    }
    ui::Application::Instance().ProcessMessages();
  }
  GetingDataFlag = false;
  // Shown once after the loop, however many records failed.
  if (failed) TesselMessageBox(kAcceptFailed, L"提交失败", MB_ICONERROR);
  ShowData();
}

void TfrmWorkSpace::ShowDetail() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // Shares ownership of the record, since a load while the dialog is open can rebuild the rows. Of
  // several selected rows the topmost is taken, the same row that DetailAllowed counts first.
  const std::shared_ptr<THardWaredata> record = model_.RowAt(rows.front()).data;
  TServiceMethodsModule* service = GrobalServiceMethodsModule();
  {
    TFrm_DetailInfo dialog(*record, FCanEditData,
                           {.first = [service](const std::wstring& mac) {
                              return ReadHardwareRow(service->GetFirstHardWare(mac).get());
                            },
                            .accept = [service](const std::wstring& mac) { return service->AcceptChange(mac); }});
    dialog.Execute();
    const THardWaredata& after = dialog.Data();
    // Only the five flags come back from the dialog, so the part texts in the record are left
    // alone.
    record->cpuchanged = after.cpuchanged;
    record->memorychanged = after.memorychanged;
    record->gpuchanged = after.gpuchanged;
    record->mbdchanged = after.mbdchanged;
    record->hddchanged = after.hddchanged;
  }
  ShowData();
}

void TfrmWorkSpace::ExportHardware() {
  // The groups cover all records of the model, including those the list does not show, and do not
  // depend on the selection.
  TFrmExport dialog(model_, model_.TypeGroups());
  dialog.Execute();
}
