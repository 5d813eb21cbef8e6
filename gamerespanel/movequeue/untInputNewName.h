#pragma once
// TFrmInputShowName: asks for a new name of a custom game profile.
#include <functional>
#include <string>

#include "ui/Dialog.h"
#include "ui/Edit.h"
#include "ui/Label.h"

class TFrmInputShowName : public ui::Dialog {
 public:
  // isTaken: whether another profile of the list already carries a name.
  TFrmInputShowName(const std::wstring& current, std::function<bool(const std::wstring&)> isTaken);
  // Shows the dialog with the name selected in its focused edit.
  int Execute();
  // The accepted name after OK.
  std::wstring NewName() const { return edtName.Text(); }

  ui::Edit edtName;

 private:
  void OnOK();

  std::function<bool(const std::wstring&)> isTaken_;
  ui::Label lblPrompt_, lblLimit_;
};
