#pragma once
// The client security log page: the entries the clients reported, newest first, filtered by event
// type and period; newer entries fetched every 5 s while the page is shown, the operator's
// selection and scroll position kept when only new entries arrive.
#include <memory>
#include <string>
#include <vector>

#include "ui/ControlInListView.h"
#include "KSGPLogType.h"
#include "SyncObjsEx.h"
#include "TChildPageForm.h"
#include "ui/Action.h"
#include "ui/Button.h"
#include "ui/ComboBox.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Panel.h"

class TFrmWorkSpace : public TChildPageForm {
 public:
  TFrmWorkSpace();
  ~TFrmWorkSpace() override;

  ui::ListView lvLog;
  ui::ComboBox cbbLogType;
  ui::ComboBox cbbLogPeriod;
  ui::Button btnSave;   // "保存", hidden
  ui::Button btnClear;  // "清空当前日志", hidden
  ui::ActionList actions;
  const LogModel& Model() const noexcept { return model_; }
  bool CanEditData() const noexcept { return FCanEditData; }
  // Selects a type and the period that fits a number of days, as an event code of the host does.
  void SelectLogType(const std::wstring& type, int days);

 protected:
  void OnCreateForm() override;
  void OnSetActive(bool active) override;
  void OnSetLogType(int code) override;

 private:
  void LoadLogTypes();
  void tmrStartTimer();
  void tmrRefreshTimer();
  bool FullLoad();
  bool IncrementalLoad();
  void RequestDisplay();
  void UpdateDisplay();
  void AdjustPeriodList();
  void DeleteLog();
  void SaveLog();
  std::wstring CurrentType() const;

  LogModel model_;
  std::vector<std::wstring> FLogTypeList;
  TCriticalSectionEx FLogListCS;
  TCriticalSectionEx FShowListCS;
  TRestoreSelectItem FRestoreSelect;
  ui::Panel pnlTools_;
  ui::Label lblType_, lblPeriod_;
  ui::Button btnRefresh_;
  ui::Timer tmrStart;
  ui::Timer tmrRefresh;
  bool displayRequest_ = false;  // the refresh timer's tag: its next tick only redraws
  bool FCanEditData = true;
  bool FActive = false;
};
