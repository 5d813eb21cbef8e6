/*
 * Runs a child-window button that shows one of four pictures according to the mouse and the
 * enabled state. HandleMessage turns mouse and enable messages into SetButtonState calls; a
 * changed state invalidates the window, and Paint then asks CurrentPicture what to draw. The
 * layout, caption, margin and spacing setters likewise store their value and leave the drawing to
 * WM_PAINT. With auto size on, AdjustSize gives the window the normal picture's size and Paint
 * later corrects it for caption, margin and spacing. pressed_ ties a button press to its release,
 * which is what fires onClick.
 */
#include "ImgBtn.h"

#include <windowsx.h>

#include <algorithm>

#include "ui/Canvas.h"
#include "ui/Gdi.h"

void TCustomImageButton::Create(const CreateArgs& args) {
  // Caption and auto-size flag are stored before the window is made, because messages can arrive
  // while CreateCustom runs.
  FCaption = args.caption;
  autoSize_ = args.autoSize;
  CreateCustom(args.parent, WS_CHILD | WS_VISIBLE, 0, args.bounds, args.caption);
}

void TCustomImageButton::SetImage(ui::Picture& target, const ui::Picture* value) {
  // A null pointer leaves the old picture in place; passing an empty picture is the way to clear
  // one.
  if (!value) return;
  target = *value;
  AdjustSize();
  Invalidate();
}

void TCustomImageButton::SetImageNormal(const ui::Picture* value) { SetImage(FImageNormal, value); }
void TCustomImageButton::SetImageOver(const ui::Picture* value) { SetImage(FImageOver, value); }
void TCustomImageButton::SetImageDown(const ui::Picture* value) { SetImage(FImageDown, value); }
void TCustomImageButton::SetImageDisable(const ui::Picture* value) { SetImage(FImageDisable, value); }

void TCustomImageButton::SetImageLayout(TImageLayout value) {
  if (value == FImageLayout) return;
  FImageLayout = value;
  Invalidate();
}
void TCustomImageButton::SetButtonState(TButtonState value) {
  if (value == FButtonState) return;
  FButtonState = value;
  Invalidate();
}
void TCustomImageButton::SetCaption(const std::wstring& value) {
  if (value == FCaption) return;
  FCaption = value;
  SetText(value);
  Invalidate();
}
void TCustomImageButton::SetMargin(int value) {
  if (value == FMargin) return;
  FMargin = value;
  Invalidate();
}
void TCustomImageButton::SetSpacing(int value) {
  if (value == FSpacing) return;
  FSpacing = value;
  Invalidate();
}
void TCustomImageButton::SetAutoSize(bool value) {
  autoSize_ = value;
  AdjustSize();
}

// Takes the normal picture's size when auto size is on.
void TCustomImageButton::AdjustSize() {
  // Before Create there is no window to size; pictures set that early get their auto size in
  // Paint.
  if (!autoSize_ || FImageNormal.Empty() || !Handle()) return;
  SetWindowPos(Handle(), nullptr, 0, 0, FImageNormal.Width(), FImageNormal.Height(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Invalidate();
}

void TCustomImageButton::SetButtonEnabled(bool enabled) {
  SetEnabled(enabled);  // WM_ENABLE brings the state along
}

bool TCustomImageButton::IsOnControl(int x, int y) const {
  return x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
}

const ui::Picture* TCustomImageButton::CurrentPicture() const {
  const ui::Picture* pictures[] = {&FImageNormal, &FImageOver, &FImageDown, &FImageDisable};
  // The state is the index, so the table must keep the order of TButtonState: bsDown, 2, picks
  // FImageDown.
  const ui::Picture* pic = pictures[FButtonState];
  if (pic->Empty()) pic = &FImageNormal;
  return pic->Empty() ? nullptr : pic;
}

void TCustomImageButton::Paint(HDC dc) {
  RECT client;
  GetClientRect(Handle(), &client);
  ui::BufferedPaint buffer(dc, client);
  ui::Canvas canvas(buffer.dc());
  // Drawn over the parent's colour: the button has no face of its own.
  Control* parent = FromHandle(ParentHandle());
  if (HBRUSH brush = parent ? parent->BackgroundBrush() : nullptr) ::FillRect(buffer.dc(), &client, brush);
  canvas.SetFont(Font());
  const ui::Picture* pic = CurrentPicture();
  // Without a picture the caption is not drawn either; just the parent's background shows.
  if (!pic) return;
  SIZE text = FCaption.empty() ? SIZE{0, 0} : canvas.TextExtent(FCaption);
  const int pw = pic->Width();
  const int ph = pic->Height();
  int width = client.right;
  int height = client.bottom;
  // Example for ilLeft with margin 0, spacing 4, a 16 x 16 picture and a 40 x 13 text: width 0 +
  // 16 + 4 + 40 + 6 = 66, height 16 + 6 = 22.
  if (autoSize_) {
    switch (FImageLayout) {
      case ilLeft:
      case ilRight:
        width = FMargin + pw + FSpacing + text.cx + 6;
        height = std::max<int>(text.cy, ph) + 6;
        break;
      case ilAbove:
      case ilBellow:
        width = std::max<int>(text.cx, pw) + 6;
        height = FMargin + ph + FSpacing + text.cy + 6;
        break;
      case ilCenter:
        width = std::max<int>(text.cx, pw) + 6;
        height = std::max<int>(text.cy, ph) + 6;
        break;
    }
    // The window has no border, so client size and window size agree. Without the comparison each
    // paint would set the size again.
    if (width != client.right || height != client.bottom)
      SetWindowPos(Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  int px = 0, py = 0, tx = 0, ty = 0;
  switch (FImageLayout) {
    case ilLeft:
      px = FMargin + 2;
      tx = px + pw + FSpacing;
      py = (height - ph) / 2;
      ty = (height - text.cy) / 2;
      break;
    case ilRight:
      // Laid out from the right edge: with the 66 pixels of the example above, px = 66 - 0 - 16 -
      // 2 = 48 and tx = 48 - 40 - 4 = 4.
      px = width - FMargin - pw - 2;
      tx = px - text.cx - FSpacing;
      py = (height - ph) / 2;
      ty = (height - text.cy) / 2;
      break;
    case ilAbove:
      py = FMargin + 2;
      ty = py + ph + FSpacing;
      px = (width - pw) / 2;
      tx = (width - text.cx) / 2;
      break;
    case ilBellow:
      py = height - FMargin - ph - 2;
      ty = py - text.cy - FSpacing;
      px = (width - pw) / 2;
      tx = (width - text.cx) / 2;
      break;
    case ilCenter:
      px = (width - pw) / 2;
      py = (height - ph) / 2;
      tx = (width - text.cx) / 2;
      ty = (height - text.cy) / 2;
      break;
  }
  canvas.Draw(px, py, *pic);
  if (!FCaption.empty()) {
    canvas.SetBrushClear(true);
    canvas.TextOut(tx, ty, FCaption);
  }
}

LRESULT TCustomImageButton::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  const bool enabled = IsWindowEnabled(Handle());
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      ui::PaintScope ps(Handle());
      Paint(ps.dc());
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!FIsMouseOver) {
        FIsMouseOver = true;
        // A leave request is used up by one WM_MOUSELEAVE, so it is made anew at the first move
        // after each leave.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, Handle(), 0};
        TrackMouseEvent(&tme);
      }
      if (enabled) {
        if (IsOnControl(GET_X_LPARAM(lp), GET_Y_LPARAM(lp))) {
          // A pressed button keeps its down picture while the pointer moves inside it.
          if (FButtonState != bsDown && FButtonState != bsOver) SetButtonState(bsOver);
        } else {
          SetButtonState(bsNormal);
        }
      }
      break;
    }
    case WM_MOUSELEAVE:
      FIsMouseOver = false;
      if (enabled && !pressed_) SetButtonState(bsNormal);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (enabled) {
        pressed_ = true;
        // With the capture held, the release reaches this window even when the pointer has left
        // it.
        SetCapture(Handle());
        if (FButtonState != bsDown) SetButtonState(bsDown);
      }
      break;
    case WM_LBUTTONUP: {
      // Read before the flag is cleared; ReleaseCapture also brings WM_CAPTURECHANGED, which
      // clears it too.
      const bool wasPressed = pressed_;
      pressed_ = false;
      if (GetCapture() == Handle()) ReleaseCapture();
      if (enabled) {
        const bool inside = IsOnControl(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        if (!inside) {
          SetButtonState(bsNormal);
        } else if (FButtonState != bsOver) {
          SetButtonState(bsOver);
        }
        if (inside && wasPressed && onClick) {
          // The base class gets the message before the callback, and the method returns right
          // after it without using the object again.
          Control::HandleMessage(msg, wp, lp);
          onClick();
          return 0;
        }
      }
      break;
    }
    case WM_CAPTURECHANGED:
      // Once the capture is lost, a release that arrives later must not count as a click.
      pressed_ = false;
      break;
    case WM_ENABLE:
      if (wp) {
        // The state did not follow the pointer while the button was disabled, so it is worked out
        // from the cursor's present place.
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(Handle(), &pt);
        SetButtonState(IsOnControl(pt.x, pt.y) ? bsOver : bsNormal);
      } else {
        SetButtonState(bsDisable);
      }
      break;
    default: break;
  }
  return Control::HandleMessage(msg, wp, lp);
}
