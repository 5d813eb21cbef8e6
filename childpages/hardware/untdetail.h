#pragma once
// The detail dialog of the hardware page: one client's parts, side by side with the first recorded
// configuration when something changed, and the acceptance of the change.
#include <functional>
#include <memory>
#include <string>

#include "HardwareModel.h"
#include "ui/Dialog.h"
#include "ui/ListView.h"

class TFrm_DetailInfo : public ui::Dialog {
 public:
  struct Calls {
    // The first recorded configuration of a MAC; null when it cannot be read.
    std::function<std::unique_ptr<THardWaredata>(const std::wstring& mac)> first;
    std::function<bool(const std::wstring& mac)> accept;
  };
  // data is the dialog's own copy of the row's record; canEdit gates the acceptance.
  TFrm_DetailInfo(THardWaredata data, bool canEdit, Calls calls);

  int Execute();
  const THardWaredata& Data() const noexcept { return data_; }

  ui::ListView lvDetail;
  ui::Button* btnAccept = nullptr;  // "接受变更"

 private:
  void Fill();
  void Accept();

  THardWaredata data_;
  bool canEdit_;
  Calls calls_;
  std::vector<THardwareDetailRow> rows_;
};
