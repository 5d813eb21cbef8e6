#pragma once
// The export dialog of the hardware page: the configuration groups to put into the HTML page, and
// the cafe name the page is titled and named with.
#include <string>
#include <vector>

#include "HardwareExport.h"
#include "HardwareModel.h"
#include "ui/Dialog.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/ListView.h"

class TFrmExport : public ui::Dialog {
 public:
  TFrmExport(const HardwareModel& model, std::vector<THwType> groups);

  ui::ListView lvGroups;
  ui::Edit edtNetbarName;  // "网吧名称："
  ui::Button* btnExport = nullptr;  // "导出"

 private:
  void Export();

  const HardwareModel& model_;
  std::vector<THwType> groups_;
  ui::Label lblName_;
};
