/*
 * Shows the clients' temperatures in an owner-data list whose rows live in model_. Activation
 * starts the timer, and each tick merges the client list, the status lines, the peaks when they
 * are due and the current temperatures into the model, then redraws the list and arms the timer
 * again. The fetch handles window messages, so the page can be hidden or destroyed in the middle
 * of a tick; FActive, GetingDataFlag and hostActive_ carry that news between the handlers. Changes
 * to thresholds, peaks and the switch all pass the FCanEditData check first.
 */
#include "untWorkSpace.h"

#include <optional>

#include "ChildPageCommon.h"
#include "KSGPPluginParamDef.h"
#include "KSGlobalRoutines.h"
#include "LogDebug.h"
#include "ServiceMethods.h"
#include "ThreadUtils.h"
#include "base/Stream.h"
#include "base/Text.h"
#include "base/StringList.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"
#include "untSet.h"

namespace {

constexpr UINT WM_TEMPSETCHANGED = 1040;
constexpr UINT WM_MAXTEMPCHANGED = 1041;

// In milliseconds. An activation brings its first tick after 100, so the list fills quickly; later
// ticks start 5000 after the previous one has finished.
constexpr UINT kTickInterval = 5000;
constexpr UINT kFirstTick = 100;
constexpr COLORREF kSelectedBack = RGB(183, 218, 255);
constexpr COLORREF kAlarmText = RGB(255, 59, 0);

// caption=width; 0 sizes the column to its header and content.
constexpr const wchar_t* kColumns[] = {L"客户机=100", L"CPU=0", L"峰值=0", L"显卡=0", L"峰值=0",
                                       L"硬盘=0", L"峰值=0", L"主板=0", L"峰值=0", L"CPU风扇(RPM)=100"};

}  // namespace

TfrmWorkSpace::TfrmWorkSpace() : model_([](const std::wstring& line) { Trace(line); }) {}

// The flag goes first, so a tick still waiting on its fetch leaves the form alone afterwards.
TfrmWorkSpace::~TfrmWorkSpace() {
  *FActive = false;
  Timer1.SetEnabled(false);
}

void TfrmWorkSpace::OnCreateForm() {
  const RECT client{0, 0, ClientWidth(), ClientHeight()};
  // The tool bar stays hidden: its switch and settings button keep their state for the code.
  pnlTools_.Create({.parent = Handle(), .bounds = {0, 0, client.right, 32}, .visible = false});
  chkStopMonitor.Create({.parent = pnlTools_.Handle(), .bounds = {8, 6, 128, 26}, .text = L"停用温度监控"});
  chkStopMonitor.onClick = [this] { MonitorSwitchClick(); };
  btnAlarmSet.Create({.parent = pnlTools_.Handle(), .bounds = {136, 4, 236, 28}, .text = L"报警温度设置"});
  btnAlarmSet.onClick = [this] { actions.Find(L"actAlarmSet")->Execute(); };

  lv_HW.Create({.parent = Handle(), .bounds = client, .ownerData = true, .multiSelect = true});
  TTesselListView::SetTesselStyle(lv_HW);
  autoColumns_ = AddColumnLines(lv_HW, kColumns, TColumnWidthRule::ZeroAutoSizes);
  // The list holds only a row count and asks here for each text. That count is renewed in
  // ShowHwTempData alone, so the row is checked against the model, which may have changed since.
  lv_HW.onGetDispInfo = [this](ui::ListGetDispInfoEvent& e) {
    if (e.wantText && e.item >= 0 && e.item < model_.RowCount()) e.text = CellText(model_.Row(e.item), e.columnId);
  };
  lv_HW.onGetCellStyle = [this](ui::ListCellStyleEvent& e) { OnGetCellStyle(e); };
  lv_HW.onColumnClick = [this](int column) {
    model_.SortBy(lv_HW.ColumnId(column));
    lv_HW.Invalidate();
  };
  AttachContextMenu(lv_HW, menu_);
  onResize = [this] {
    lv_HW.SetBounds(0, 0, ClientWidth(), ClientHeight());
    FitColumns(lv_HW, autoColumns_);
  };

  actions.Add({.name = L"actAlarmSet", .caption = L"报警设置", .onExecute = [this](ui::Action&) { ShowAlarmSet(); },
               .onUpdate = [this](ui::Action& a) { a.SetEnabled(FCanEditData); }});
  actions.Add({.name = L"actResetPeaks", .caption = L"数据清零", .onExecute = [this](ui::Action&) { ResetPeaks(); },
               .onUpdate = [this](ui::Action& a) { a.SetEnabled(FCanEditData && lv_HW.SelectedCount() > 0); }});
  for (const auto& action : actions.Actions()) actions.AddMenuItem(menu_, *action);

  Timer1.SetEnabled(false);
  Timer1.onTimer = [this] { Timer1Timer(); };
}

void TfrmWorkSpace::OnGetCellStyle(ui::ListCellStyleEvent& e) {
  // A negative column stands for the whole row and sets the back colour; for a single cell only
  // the text colour is set.
  if (e.column < 0) {
    e.backColor = e.selected ? kSelectedBack : RGB(255, 255, 255);
    e.textColor = RGB(0, 0, 0);
    return;
  }
  if (e.item < 0 || e.item >= model_.RowCount()) return;
  e.textColor = CellAlarmed(model_.Row(e.item), e.columnId, FTemperatureSet) ? kAlarmText : RGB(0, 0, 0);
}

LRESULT TfrmWorkSpace::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TEMPSETCHANGED:
      ReadTemperatureSet();
      lv_HW.Invalidate();
      return 0;
    case WM_MAXTEMPCHANGED:
      // Makes the next tick fetch the peaks again; once merged, they are otherwise not asked for a
      // second time.
      HaveGetMaxTemp = false;
      return 0;
    default:
      break;
  }
  return TChildPageForm::HandleMessage(msg, wp, lp);
}

void TfrmWorkSpace::OnFirstShow() {
  *FActive = true;
  if (GetingDataFlag) return;
  ReadTemperatureSet();
  OpenStatus = GrobalServiceMethodsModule()->GetTempretureStatus();
  chkStopMonitor.SetChecked(!OpenStatus);
  BeWork = true;
  CheckEditRight();
}

// The right to edit server data gates the switch, the thresholds and the peak reset alike.
void TfrmWorkSpace::CheckEditRight() {
  // FCanEditData starts out true and is only ever lowered, so a refusal lasts as long as the form.
  if (!TChildPageForm::CheckEditRight()) FCanEditData = false;
  ApplyEditRight();
}

void TfrmWorkSpace::ApplyEditRight() {
  chkStopMonitor.SetEnabled(FCanEditData);
  btnAlarmSet.SetEnabled(FCanEditData && !chkStopMonitor.Checked());
  lv_HW.SetEnabled(!chkStopMonitor.Checked());
  actions.Update();
}

void TfrmWorkSpace::OnSetActive(bool active) {
  Trace(std::wstring(L"TemperaturePanel SetActive value:") + (active ? L"True" : L"False"));
  // Noted before the early returns: a tick in progress reads it at its end to decide whether the
  // timer runs on.
  hostActive_ = active;
  if (!active) {
    Timer1.SetEnabled(false);
    return;
  }
  // The running tick arms the timer itself when it ends; starting it here could let a second tick
  // run inside the first.
  if (GetingDataFlag) return;
  CheckEditRight();
  Timer1.SetInterval(kFirstTick);
  Timer1.SetEnabled(true);
}

void TfrmWorkSpace::ReadTemperatureSet() {
  auto data = GrobalServiceMethodsModule()->GetTemperatureSet();
  try {
    ::ReadTemperatureSet(data.get(), FTemperatureSet);
  } catch (const std::exception& e) {
    Trace2File(L"GetTemperatureSet", e);
  }
}

void TfrmWorkSpace::Timer1Timer() {
  // Stopped for the length of the tick, so that messages handled during the fetch cannot start
  // another one.
  Timer1.SetEnabled(false);
  // The fetch pumps messages: the host may hide or release the page meanwhile.
  const std::shared_ptr<bool> alive = FActive;
  GetingDataFlag = true;
  try {
    TServiceMethodsModule* service = GrobalServiceMethodsModule();
    if (model_.MergeClients(service->GetClientList(L"", L"", L"ftUnknown").get(), *alive)) HaveGetClientInfo = true;
    if (auto status = RemoteStreamText(service->GetClientStatus(L""))) {
      TStringList lines;
      lines.SetText(*status);
      lines.SetDelimiter(L',');
      Trace(L"StatusList:" + lines.DelimitedText());
      model_.MarkReporting(lines);
      HaveGetClientStatus = true;
    }
    // Peaks are requested until one merge succeeds, then left alone until a reset, a switch change
    // or WM_MAXTEMPCHANGED clears the flag.
    if (!HaveGetMaxTemp) {
      auto peaks = service->GetMaxTempInfo(L"");
      if (peaks && model_.MergePeaks(peaks.get())) HaveGetMaxTemp = true;
    }
    // The lambda holds its own shares of both results, so they depend neither on this stack frame
    // nor on the form.
    auto fetched = std::make_shared<std::optional<std::wstring>>();
    auto size = std::make_shared<int64_t>(0);
    MakeSyncThread([fetched, size] {
      *fetched = RemoteStreamText(GrobalServiceMethodsModule()->GetHardWareTemp(L""), size.get());
    });
    // After destruction no member may be touched, not even GetingDataFlag; the local copy of the
    // pointer keeps the flag itself readable.
    if (!*alive) return;
    if (*fetched) {
      Trace(L"HardWareTempsize:" + std::to_wstring(*size));
      ShowHwTempData(**fetched);
    }
  } catch (const std::exception& e) {
    if (!*alive) return;
    Trace2File(L"Timer1Timer", e);
  }
  GetingDataFlag = false;
  Timer1.SetInterval(kTickInterval);
  // A deactivation that came during the fetch holds.
  Timer1.SetEnabled(BeWork && hostActive_);
}

void TfrmWorkSpace::ShowHwTempData(const std::wstring& text) {
  Trace(L"ShowHwTempData begin");
  Trace(text);
  model_.MergeTemperatures(text, *FActive);
  // The count is taken after the merge, so the list asks for the rows the model has now.
  lv_HW.SetVirtualCount(model_.RowCount());
  FitColumns(lv_HW, autoColumns_);  // a scroll bar may have come or gone
  lv_HW.Invalidate();
  Trace(L"ShowHwTempData end");
}

std::vector<std::wstring> TfrmWorkSpace::SelectedMacs() const {
  std::vector<std::wstring> macs;
  for (int i = lv_HW.NextSelected(-1); i >= 0 && i < model_.RowCount(); i = lv_HW.NextSelected(i))
    macs.push_back(model_.Row(i).Mac);
  return macs;
}

void TfrmWorkSpace::ShowAlarmSet() {
  if (!FCanEditData) return;
  TServiceMethodsModule* service = GrobalServiceMethodsModule();
  {
    // The dialog works on the page's own record, so its read already changes FTemperatureSet. The
    // reread after it closes brings in what the service holds, whether the user saved or
    // cancelled.
    TFrm_Set dialog(FTemperatureSet,
                    {.read = [service](TTemperatureSetRecord& set) {
                       // The temporary that owns the reply lives until the full expression ends,
                       // so the pointer stays valid while it is read.
                       return ::ReadTemperatureSet(service->GetTemperatureSet().get(), set);
                     },
                     .save = [service](int32_t cpu, int32_t gpu, int32_t hdd, int32_t mbd) {
                       return service->SetTemperatureSet(cpu, gpu, hdd, mbd);
                     }});
    dialog.Execute();
  }
  ReadTemperatureSet();
  lv_HW.Invalidate();
}

void TfrmWorkSpace::ResetPeaks() {
  if (!FCanEditData) return;
  const std::vector<std::wstring> macs = SelectedMacs();
  if (macs.empty()) {
    TesselMessageBox(L"请先选择要重置峰值的机器！", L"提示", MB_ICONINFORMATION);
    return;
  }
  if (TesselMessageBox(L"确定要重置选中机器的报警峰值吗？", L"重置峰值", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  TStringList list;
  for (const std::wstring& mac : macs) list.Add(mac);
  list.SetDelimiter(L',');
  list.SetStrictDelimiter(true);
  if (GrobalServiceMethodsModule()->ClearMaxTempInfo(list.DelimitedText())) {
    TesselMessageBox(L"重置峰值成功！", L"重置峰值", MB_ICONINFORMATION);
    // The local peaks go only once the service has accepted the reset; lowering the flag then
    // makes the next tick fetch fresh ones.
    model_.ClearPeaks(macs);
    HaveGetMaxTemp = false;
    ReadTemperatureSet();
    lv_HW.Invalidate();
  } else {
    TesselMessageBox(L"重置峰值失败，请检查网络!", L"错误", MB_ICONERROR);
  }
}

void TfrmWorkSpace::MonitorSwitchClick() {
  if (!FCanEditData) return;
  const bool stop = chkStopMonitor.Checked();
  OpenStatus = !stop;
  ApplyEditRight();
  // The box means stop while the service takes the running state, hence the negation: a checked
  // box sends false.
  if (GrobalServiceMethodsModule()->SetTempretureStatus(!stop)) {
    ReadTemperatureSet();
    HaveGetMaxTemp = false;
  } else {
    TesselMessageBox(L"保存配置失败", L"错误", MB_ICONINFORMATION);
  }
}
