#pragma once
// Static text on its parent's colour.
#include <optional>
#include <string>

#include "Control.h"

namespace ui {

class Label : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    std::wstring text;
    bool wordWrap = false;
    UINT align = SS_LEFT;  // SS_LEFT, SS_CENTER or SS_RIGHT
  };
  void Create(const CreateArgs& args);
  void SetFontColor(COLORREF color);
  COLORREF FontColor() const noexcept { return color_; }

  HBRUSH OnCtlColor(HDC hdc) override;

 private:
  COLORREF color_ = RGB(0, 0, 0);
};

}  // namespace ui
