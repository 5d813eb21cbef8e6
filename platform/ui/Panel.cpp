/*
 * Paints a flat container window in one colour, with an optional frame, and reports size changes
 * through onResize. Colour and brush are replaced together, so what EraseBackground fills and what
 * BackgroundBrush hands out agree.
 */
#include "Panel.h"

#include "Canvas.h"
#include "Form.h"
#include "Gdi.h"
#include "ThemeStyle.h"

namespace ui {

void Panel::Create(const CreateArgs& args) {
  // Colour and brush must be ready before CreateCustom, since a window can receive messages while
  // it is being created.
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

void Panel::EraseBackground(HDC dc, const RECT& client) {
  Canvas canvas(dc);
  canvas.FillRect(client, color_);
  if (border_) canvas.FrameRect(client, ActiveStyle().ListGridColor);
}

LRESULT Panel::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT r = 0; HandleSurface(msg, wp, lp, onPaint, color_, brush_.get(), r)) return r;
  switch (msg) {
    case WM_SIZE:
      if (onResize) onResize();
      break;
    default: break;
  }
  return Control::HandleMessage(msg, wp, lp);
}

}  // namespace ui
