#pragma once
// The client temperature page: every client's current and peak temperatures against the alarm
// thresholds, refreshed every 5 s while the page is shown, with the threshold dialog, the peak
// reset and the monitoring switch.
#include <memory>
#include <string>
#include <vector>

#include "KSGPHardWareTempreture.h"
#include "TChildPageForm.h"
#include "ui/Action.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Panel.h"

class TfrmWorkSpace : public TChildPageForm {
 public:
  TfrmWorkSpace();
  ~TfrmWorkSpace() override;

  // The page's list, actions and hidden tool controls, reachable for tests.
  ui::ListView lv_HW;
  ui::CheckBox chkStopMonitor;  // "停用温度监控"
  ui::Button btnAlarmSet;       // "报警温度设置"
  ui::ActionList actions;
  const TemperatureModel& Model() const noexcept { return model_; }
  const TTemperatureSetRecord& TemperatureSet() const noexcept { return FTemperatureSet; }
  bool CanEditData() const noexcept { return FCanEditData; }

 protected:
  void OnCreateForm() override;
  void OnSetActive(bool active) override;
  void OnFirstShow() override;
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void Timer1Timer();
  void ShowHwTempData(const std::wstring& text);
  void ReadTemperatureSet();
  void CheckEditRight();
  void ApplyEditRight();
  void ShowAlarmSet();
  void ResetPeaks();
  void MonitorSwitchClick();
  void OnGetCellStyle(ui::ListCellStyleEvent& e);
  std::vector<std::wstring> SelectedMacs() const;

  TemperatureModel model_;
  TTemperatureSetRecord FTemperatureSet;
  ui::Panel pnlTools_;
  ui::PopupMenu menu_;
  std::vector<int> autoColumns_;  // the columns that share the free width
  ui::Timer Timer1;
  // True from the first show until destruction. Shared with a running tick, which checks it after
  // each wait before it touches the form again.
  std::shared_ptr<bool> FActive = std::make_shared<bool>(false);
  bool HaveGetMaxTemp = false;
  bool HaveGetClientInfo = false;
  bool HaveGetClientStatus = false;
  bool BeWork = false;
  bool OpenStatus = true;
  bool FCanEditData = true;
  bool GetingDataFlag = false;
  // The host's last activation: a tick re-arms the timer only while the page is shown.
  bool hostActive_ = false;
};
