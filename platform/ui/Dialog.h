#pragma once
// The modal dialog base of the pages: owned by the module's owner window (Application::Handle,
// which a page's Initialize hands to its host's window and Release gives back), with a default
// button for Enter and a cancel button for Esc, shown centred on its owner and kept inside the
// work area of the owner's monitor.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Button.h"
#include "Form.h"

namespace ui {

class Dialog : public Form {
 public:
  struct CreateArgs {
    std::wstring caption;
    int clientWidth = 360;
    int clientHeight = 200;
    bool sizeable = false;
    HWND owner = nullptr;  // null: the module's owner window at the time of creation
  };
  struct ButtonArgs {
    std::wstring text;
    RECT bounds{};
    int modalResult = mrNone;  // 0: the button does not close the dialog by itself
    bool isDefault = false;    // pressed by Enter
    bool isCancel = false;     // pressed by Esc
  };

  void Create(const CreateArgs& args);
  Button& AddButton(const ButtonArgs& args);
  // "确定" (default, mrOk) and "取消" (cancel, mrCancel), 75 x 25 at the bottom right.
  void AddOkCancel();

  // Centres the dialog on its owner and shows it modally; the modal result.
  int Execute();

 private:
  std::vector<std::unique_ptr<Button>> buttons_;
};

// Where a window of size `size` goes: centred on `owner`, moved inside `work` (its left and top
// edges win when it is larger than the work area).
POINT CenteredInside(SIZE size, const RECT& owner, const RECT& work) noexcept;
// Centres a window on its owner (or, without a visible owner, on the nearest monitor), inside
// that monitor's work area.
void CenterOnOwner(HWND window, HWND owner);

}  // namespace ui
