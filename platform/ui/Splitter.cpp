/*
 * Lets the user drag a bar along one axis, moving the window itself as the mouse moves. A press
 * records the grab point and takes the capture, and the release reports the final edge through
 * onMoved. Losing the capture ends the drag without a report.
 */
#include "Splitter.h"

#include <windowsx.h>

#include "Canvas.h"
#include "Form.h"
#include "Gdi.h"
#include "ThemeStyle.h"

namespace ui {

void Splitter::Create(const CreateArgs& args) {
  vertical_ = args.vertical;
  color_ = args.color == CLR_INVALID ? ActiveStyle().WindowColor : args.color;
  CreateCustom(args.parent, WS_CHILD | WS_VISIBLE, 0, args.bounds);
}

void Splitter::SetColor(COLORREF color) {
  color_ = color;
  Invalidate(true);
}

LRESULT Splitter::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Reports the background as erased: WM_PAINT does all the painting, which avoids flicker
      // between the two.
      return 1;
    case WM_PAINT:
      PaintWindow([&](HDC dc, const RECT& area) {
        Canvas canvas(dc);
        if (onPaint) {
          PaintEvent e{canvas, area};
          onPaint(e);
        } else {
          RECT rc;
          GetClientRect(Handle(), &rc);
          canvas.FillRect(rc, color_);
        }
      });
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, vertical_ ? IDC_SIZEWE : IDC_SIZENS));
      return TRUE;
    case WM_LBUTTONDOWN:
      dragging_ = true;
      grab_ = vertical_ ? GET_X_LPARAM(lp) : GET_Y_LPARAM(lp);
      SetCapture(Handle());
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_) {
        const RECT rc = Bounds();
        const int delta = (vertical_ ? GET_X_LPARAM(lp) : GET_Y_LPARAM(lp)) - grab_;
        // Mouse positions are relative to the bar, which moves along: grabbed at 3 and now at 10,
        // it shifts by 7, which puts the cursor back at 3.
        if (delta != 0) {
          if (vertical_)
            SetBounds(rc.left + delta, rc.top, rc.right - rc.left, rc.bottom - rc.top);
          else
            SetBounds(rc.left, rc.top + delta, rc.right - rc.left, rc.bottom - rc.top);
        }
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (dragging_) {
        // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED.
        dragging_ = false;
        ReleaseCapture();
        if (onMoved) onMoved(vertical_ ? Left() : Top());
      }
      return 0;
    case WM_CAPTURECHANGED:
      dragging_ = false;
      break;
    default: break;
  }
  return Control::HandleMessage(msg, wp, lp);
}

}  // namespace ui
