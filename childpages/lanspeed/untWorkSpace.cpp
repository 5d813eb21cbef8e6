/*
 * Shows client speeds and limits in a virtual list and refills it from the main service. One timer
 * drives the loads, first after 500 ms and then every 20 s, and the refresh action shares its
 * LoadThrottled gate. LoadData passes the service's texts to model_, from which the list fetches
 * each cell when it draws. The limit action sends the selected MACs with the dialog's values and,
 * on success, calls LoadData directly, past the gate.
 */
#include "untWorkSpace.h"

#include "ChildPageCommon.h"
#include "LogDebug.h"
#include "ServiceMethods.h"
#include "base/DataSet.h"
#include "base/DateTime.h"
#include "base/Text.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "untAddSpd.h"

namespace {

constexpr UINT kStartInterval = 500;
constexpr UINT kLoadInterval = 20000;
constexpr int64_t kMinLoadGapMs = 5000;
constexpr std::wstring_view kNoMac = L"00-00-00-00-00-00";

// A millisecond count that runs with the module's clock (the test clock under the test seams).
int64_t NowMs() { return static_cast<int64_t>(Now() * 86400000.0); }

}  // namespace

TFrmWorkSpace::TFrmWorkSpace() = default;

// The timer's handler captures this, so it is stopped before the members are destroyed.
TFrmWorkSpace::~TFrmWorkSpace() { tmrStart.SetEnabled(false); }

void TFrmWorkSpace::OnCreateForm() {
  const RECT client{0, 0, ClientWidth(), ClientHeight()};
  // The tool bar stays hidden; both commands are in the context menu too.
  pnlTools_.Create({.parent = Handle(), .bounds = {0, 0, client.right, 32}, .visible = false});
  btnRefresh.Create({.parent = pnlTools_.Handle(), .bounds = {8, 4, 78, 28}, .text = L"刷新"});
  btnRefresh.onClick = [this] { actions.Find(L"actRefresh")->Execute(); };
  btnLimit.Create({.parent = pnlTools_.Handle(), .bounds = {86, 4, 156, 28}, .text = L"限速"});
  btnLimit.onClick = [this] { actions.Find(L"actLimit")->Execute(); };

  lvSpeed.Create({.parent = Handle(), .bounds = client, .ownerData = true, .multiSelect = true});
  TTesselListView::SetTesselStyle(lvSpeed);
  lvSpeed.AddColumn(L"客户机名称", 130);
  lvSpeed.AddColumn(L"上传速度(MB/S)", 100);
  lvSpeed.AddColumn(L"下载速度(MB/S)", 100);
  lvSpeed.AddColumn(L"限制上传(MB/S)", 100);
  lvSpeed.AddColumn(L"限制下载(MB/S)", 100);
  lvSpeed.onGetDispInfo = [this](ui::ListGetDispInfoEvent& e) {
    // The list stores no text of its own; the range check covers a request for a row the model no
    // longer has.
    if (e.wantText && e.item >= 0 && e.item < model_.RowCount()) e.text = SpeedCellText(model_.Row(e.item), e.columnId);
  };
  lvSpeed.onGetCellStyle = [](ui::ListCellStyleEvent& e) {
    // Colours are set only for the whole row, which comes with a negative column.
    if (e.column >= 0) return;
    if (e.selected) {
      e.backColor = GetSysColor(COLOR_HIGHLIGHT);
      e.textColor = RGB(255, 255, 255);
    } else {
      e.backColor = e.item % 2 ? GetSysColor(COLOR_WINDOW) : RGB(255, 255, 255);
    }
  };
  lvSpeed.onColumnClick = [this](int column) {
    // SortBy works on the model, so a repaint is enough to make the list fetch its texts in the
    // new order.
    model_.SortBy(lvSpeed.ColumnId(column));
    lvSpeed.Invalidate();
  };
  lvSpeed.onItemChanged = [this](ui::ListItemChangedEvent&) { btnLimit.SetEnabled(lvSpeed.SelectedCount() > 0); };
  AttachContextMenu(lvSpeed, menu_);
  onResize = [this] { lvSpeed.SetBounds(0, 0, ClientWidth(), ClientHeight()); };
  btnLimit.SetEnabled(false);

  actions.Add({.name = L"actRefresh", .caption = L"刷新", .onExecute = [this](ui::Action&) { RefreshClick(); }});
  actions.Add({.name = L"actLimit", .caption = L"限速", .onExecute = [this](ui::Action&) { LimitClick(); }});
  for (const auto& action : actions.Actions()) actions.AddMenuItem(menu_, *action);

  tmrStart.onTimer = [this] { tmrStartTimer(); };
  tmrStart.SetInterval(kStartInterval);
  tmrStart.SetEnabled(true);
}

void TFrmWorkSpace::OnFirstShow() {
  // A running load sets the timer itself when it ends, so it is not switched on in the middle of
  // one.
  if (!GetingDataFlag) tmrStart.SetEnabled(true);
}

void TFrmWorkSpace::OnSetActive(bool active) {
  FActive = active;
  // The short interval brings a load soon after activation. If the last one ended 5 s ago or less,
  // that tick loads nothing and the next comes at the 20 s interval.
  if (active) tmrStart.SetInterval(kStartInterval);
  tmrStart.SetEnabled(active);
}

void TFrmWorkSpace::tmrStartTimer() {
  Trace(L"RefreshData begin");
  if (GetingDataFlag) return;
  GetingDataFlag = true;
  // The timer is off during the load and comes back only if the page is still active by then.
  tmrStart.SetEnabled(false);
  if (tmrStart.Interval() != kLoadInterval) tmrStart.SetInterval(kLoadInterval);
  LoadThrottled();
  tmrStart.SetEnabled(FActive);
  GetingDataFlag = false;
  Trace(L"RefreshData end");
}

void TFrmWorkSpace::LoadThrottled() {
  const int64_t now = NowMs();
  // LastRefreshTime is taken after LoadData, so the gap counts from the end of a load, failed ones
  // included. A request 4000 ms later is dropped, as is one at exactly 5000, while one at 5500
  // loads.
  if (now - LastRefreshTime <= kMinLoadGapMs) return;
  LoadData();
  LastRefreshTime = NowMs();
}

void TFrmWorkSpace::LoadData() {
  try {
    TServiceMethodsModule* service = GrobalServiceMethodsModule();
    // The client list is fetched only on request. The flag is cleared after SetClients, so a
    // failed call is repeated at the next load.
    if (FForceRefresh) {
      // The names go only when a new list came: a failed call keeps them.
      if (auto clients = service->GetClientList(L"", L"", L"ftInteger"); clients && clients->Active()) {
        std::vector<std::pair<std::wstring, std::wstring>> names, ips;
        for (clients->First(); !clients->Eof(); clients->Next()) {
          TField* mac = clients->FindField(L"mac");
          if (!mac) break;
          const std::wstring m = mac->AsString();
          // The MAC is the key in both lists, so a row with an empty or all-zero one cannot be
          // used.
          if (m.empty() || base::SameText(m, kNoMac)) continue;
          TField* computer = clients->FindField(L"computer");
          TField* ip = clients->FindField(L"ip");
          names.emplace_back(m, computer ? computer->AsString() : L"");
          ips.emplace_back(m, ip ? ip->AsString() : L"");
        }
        model_.SetClients(std::move(names), std::move(ips));
        FForceRefresh = false;
      }
    }
    service->RefreshClientInfo();
    // Without an answer the previous speeds stay, whereas the two limit texts below fall back to
    // empty.
    if (auto speeds = RemoteStreamText(service->GetClientSpeedList(L""))) FSpeedList.SetText(*speeds);
    const TSpeedLimitSettings limits = TSpeedLimitSettings::Parse(RemoteStreamText(service->GetSpdLimitedData()).value_or(L""));
    TStringList temporary;
    temporary.SetText(RemoteStreamText(service->GetTempIpSpeedLimit()).value_or(L""));

    lvSpeed.BeginUpdate();
    // The count goes to 0 before the rows are rebuilt, so the list has no row to ask for
    // meanwhile.
    lvSpeed.SetVirtualCount(0);
    if (model_.Rebuild(FSpeedList, limits, temporary)) FForceRefresh = true;
    lvSpeed.SetVirtualCount(model_.RowCount());
    lvSpeed.EndUpdate();
  } catch (const std::exception& e) {
    Trace2File(L"LanSpeed LoadData", e);
  }
}

void TFrmWorkSpace::RefreshClick() {
  // Set before the gate, so a click that comes too early still makes the next load fetch the
  // client list.
  FForceRefresh = true;
  LoadThrottled();
}

std::vector<std::wstring> TFrmWorkSpace::SelectedMacs() const {
  std::vector<std::wstring> macs;
  for (int i = lvSpeed.NextSelected(-1); i >= 0 && i < model_.RowCount(); i = lvSpeed.NextSelected(i))
    macs.push_back(model_.Row(i).Mac);
  return macs;
}

void TFrmWorkSpace::LimitClick() {
  // The MACs are copied before the dialog opens, so the limits go to the clients chosen then, even
  // if the rows change behind it.
  const std::vector<std::wstring> macs = SelectedMacs();
  if (macs.empty()) {
    TesselMessageBox(L"请先选择要限速的机器！", L"提示", MB_ICONINFORMATION);
    return;
  }
  // Limits change server data: the same right as every other editing action.
  if (!CheckEditRight()) return;
  int64_t upload = 0, download = 0;
  {
    TFrmAddSpd dialog;
    if (dialog.Execute() != ui::mrOk) return;
    upload = dialog.UpLoadLimit;
    download = dialog.DownLoadLimit;
  }
  std::wstring list;
  for (const std::wstring& mac : macs) list += (list.empty() ? L"" : L",") + mac;
  // Stays false when the call throws, so an exception and a refusal end in the same message.
  bool ok = false;
  try {
    ok = GrobalServiceMethodsModule()->SetTempIpSpeedLimit(list, upload, download);
  } catch (const std::exception& e) {
    Trace2File(L"SetTempIpSpeedLimit", e);
  }
  if (ok) {
    // Loads without the gate so that the new limits show at once, then restarts the 5 s gap.
    LoadData();
    LastRefreshTime = NowMs();
    TesselMessageBox(L"临时限速成功！", L"提示", MB_ICONINFORMATION);
  } else {
    TesselMessageBox(L"临时限速失败，请检查网络。", L"提示", MB_ICONERROR);
  }
}
