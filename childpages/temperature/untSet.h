#pragma once
// The threshold dialog of the temperature page: four whole-degree edits within 65-100.
#include <functional>

#include "KSGPHardWareTempreture.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/SpinEdit.h"

class TFrm_Set : public ui::Dialog {
 public:
  // The main service's two threshold calls; read fills the record and is true on success.
  struct Calls {
    std::function<bool(TTemperatureSetRecord&)> read;
    std::function<bool(int32_t cpualarm, int32_t gpualarm, int32_t hddalarm, int32_t mbdalarm)> save;
  };
  TFrm_Set(TTemperatureSetRecord& set, Calls calls);

  // Shows the dialog; "确定" saves the edits' values.
  int Execute();

  ui::SpinEdit edtCpu, edtGpu, edtMbd, edtHdd;

 private:
  void Save();

  TTemperatureSetRecord& set_;
  Calls calls_;
  ui::Label lblHint_;
  ui::Label labels_[8];
};
