#pragma once
// The repair dialog: quick or full repair of the selected resources.
#include <optional>
#include <string>

#include "ui/Dialog.h"
#include "ui/Label.h"

// A radio button over the native BUTTON class; the first of a group carries WS_GROUP.
class TRadioButton : public ui::Control {
 public:
  void Create(HWND parent, const RECT& bounds, const std::wstring& text, bool groupStart);
  void SetChecked(bool checked);
  bool Checked() const;
};

class TFrmResRepair : public ui::Dialog {
 public:
  explicit TFrmResRepair(HWND owner);

  ui::Label lblInfo;
  ui::Label lblChoose;
  TRadioButton rbQuick;
  ui::Label lblQuick;
  TRadioButton rbFull;
  ui::Label lblFull;
};

// Shows the dialog modally; true for a quick repair, false for a full one, nothing on Cancel.
std::optional<bool> ShowResRepair(HWND owner);
