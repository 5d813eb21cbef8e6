#pragma once
// A bar that the user drags to resize the control beside it; painted flat in its colour unless
// onPaint draws it.
#include <functional>

#include "Control.h"

namespace ui {

struct PaintEvent;

class Splitter : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    bool vertical = true;  // a vertical bar moves left and right
    COLORREF color = CLR_INVALID;
  };
  void Create(const CreateArgs& args);
  void SetColor(COLORREF color);
  COLORREF Color() const noexcept { return color_; }
  bool Vertical() const noexcept { return vertical_; }

  // The bar's new left (vertical) or top edge in the parent's coordinates, after a drag.
  std::function<void(int position)> onMoved;
  std::function<void(PaintEvent&)> onPaint;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool vertical_ = true;
  COLORREF color_ = 0;
  bool dragging_ = false;
  int grab_ = 0;
};

}  // namespace ui
