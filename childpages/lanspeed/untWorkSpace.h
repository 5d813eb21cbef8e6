#pragma once
// The LAN speed page: every client's upload and download speed with the limit that applies to it,
// loaded at most every 20 s through its timer and at most once in 5 s overall, and temporary
// speed limits on selected clients.
#include <string>
#include <vector>

#include "SpeedModel.h"
#include "TChildPageForm.h"
#include "ui/Action.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Panel.h"

class TFrmWorkSpace : public TChildPageForm {
 public:
  TFrmWorkSpace();
  ~TFrmWorkSpace() override;

  ui::ListView lvSpeed;
  ui::Button btnRefresh;  // "刷新"
  ui::Button btnLimit;    // "限速"
  ui::ActionList actions;
  const SpeedModel& Model() const noexcept { return model_; }

 protected:
  void OnCreateForm() override;
  void OnSetActive(bool active) override;
  void OnFirstShow() override;

 private:
  void tmrStartTimer();
  void LoadData();
  // Loads when the last load is more than 5 s ago.
  void LoadThrottled();
  void RefreshClick();
  void LimitClick();
  std::vector<std::wstring> SelectedMacs() const;

  SpeedModel model_;
  TStringList FSpeedList;
  ui::Panel pnlTools_;
  ui::PopupMenu menu_;
  ui::Timer tmrStart;
  bool FForceRefresh = true;
  int64_t LastRefreshTime = 0;  // ms, 0 before the first load
  bool GetingDataFlag = false;
  bool FActive = false;
};
