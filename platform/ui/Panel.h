#pragma once
// A container painted flat in its colour, optionally framed; it hands its children's
// notifications back to them as a form does.
#include <functional>

#include "Control.h"
#include "base/UniqueHandle.h"

namespace ui {

struct PaintEvent;

class Panel : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    COLORREF color = CLR_INVALID;  // CLR_INVALID: the style's window colour
    bool border = false;
    bool visible = true;
  };
  void Create(const CreateArgs& args);
  void SetColor(COLORREF color);
  COLORREF Color() const noexcept { return color_; }
  HBRUSH BackgroundBrush() const override { return brush_.get(); }

  std::function<void(PaintEvent&)> onPaint;
  std::function<void()> onResize;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  void EraseBackground(HDC dc, const RECT& client) override;

 private:
  COLORREF color_ = 0;
  bool border_ = false;
  base::UniqueBrush brush_;
};

}  // namespace ui
