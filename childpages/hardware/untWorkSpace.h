#pragma once
// The client hardware page: every client's parts with those changed since the first recorded
// configuration in red, loaded every 30 s while the page is shown, with the detail dialog, the
// acceptance of changes and the HTML export.
#include <string>
#include <vector>

#include "HardwareModel.h"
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

  // The page's list, actions and hidden tool buttons, reachable for tests.
  ui::ListView lv_zichan;
  ui::Button btnDetail;  // "详细信息"
  ui::Button btnExport;  // "导出资产清单"
  ui::ActionList actions;
  const HardwareModel& Model() const noexcept { return model_; }
  bool CanEditData() const noexcept { return FCanEditData; }

 protected:
  void OnCreateForm() override;
  void OnSetActive(bool active) override;
  void OnFirstShow() override;
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void TimerTick();
  bool LoadData();
  void ShowData();
  void AcceptChanges();
  void ShowDetail();
  void ExportHardware();
  void UpdateActions();
  std::vector<int> SelectedRows() const;
  bool DetailAllowed() const;

  HardwareModel model_;
  ui::Panel pnlTools_;
  ui::PopupMenu menu_;
  std::vector<int> autoColumns_;  // the columns that share the free width
  ui::Timer timer_;
  bool FirstShow = true;
  bool FCanEditData = true;
  bool GetingDataFlag = false;
  bool active_ = false;
};
