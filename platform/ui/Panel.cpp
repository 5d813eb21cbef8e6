#include "Panel.h"

#include "Canvas.h"
#include "Form.h"
#include "Gdi.h"
#include "ThemeStyle.h"

namespace ui {

void Panel::Create(const CreateArgs& args) {
  color_ = args.color == CLR_INVALID ? ActiveStyle().WindowColor : args.color;
  border_ = args.border;
  brush_.reset(CreateSolidBrush(color_));
  DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (args.visible ? WS_VISIBLE : 0);
  CreateCustom(args.parent, style, WS_EX_CONTROLPARENT, args.bounds);
}

void Panel::SetColor(COLORREF color) {
  color_ = color;
  brush_.reset(CreateSolidBrush(color));
  Invalidate(true);
}

LRESULT Panel::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(Handle(), &rc);
      Canvas canvas(reinterpret_cast<HDC>(wp));
      canvas.FillRect(rc, color_);
      if (border_) canvas.FrameRect(rc, ActiveStyle().ListGridColor);
      return 1;
    }
    case WM_PAINT: {
      if (!onPaint) break;
      PaintScope ps(Handle());
      Canvas canvas(ps.dc());
      canvas.SetFont(Font());
      PaintEvent e{canvas, ps.area()};
      onPaint(e);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      LRESULT result = 0;
      if (ReflectToChild(msg, wp, lp, result)) return result;
      SetBkColor(reinterpret_cast<HDC>(wp), color_);
      return reinterpret_cast<LRESULT>(brush_.get());
    }
    case WM_SIZE:
      if (onResize) onResize();
      break;
    default: break;
  }
  return Control::HandleMessage(msg, wp, lp);
}

}  // namespace ui
