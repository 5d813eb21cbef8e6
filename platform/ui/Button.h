#pragma once
// Push button (painted in the house look: style face, white caption in every state), check box
// and group box over the native BUTTON class.
#include <functional>
#include <string>

#include "Control.h"

namespace ui {

class Button : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    std::wstring text;
    int modalResult = 0;  // set on the form when clicked
  };
  void Create(const CreateArgs& args);

  // The form's modal result that a click sets; 0 for none.
  void SetModalResult(int result) noexcept { modalResult_ = result; }
  int ModalResultValue() const noexcept { return modalResult_; }
  // Runs the click as the user's would: the modal result, then onClick.
  void Click();

  std::function<void()> onClick;

  bool OnCommand(WORD code, WORD id) override;
  bool OnDrawItem(DRAWITEMSTRUCT* dis) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  int modalResult_ = 0;
  bool hot_ = false;
};

class CheckBox : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    std::wstring text;
    bool checked = false;
  };
  void Create(const CreateArgs& args);
  void SetChecked(bool checked);
  bool Checked() const;

  std::function<void()> onClick;
  bool OnCommand(WORD code, WORD id) override;
};

class GroupBox : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    std::wstring text;
  };
  void Create(const CreateArgs& args);
  // Bold caption: the house look of group boxes.
  void SetBold(bool bold);
};

}  // namespace ui
