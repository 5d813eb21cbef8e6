/*
 * Builds push buttons, check boxes and group boxes on the native BUTTON class and turns its
 * BN_CLICKED into callbacks. The push button paints itself: HandleMessage tracks the mouse in hot_
 * and invalidates, and OnDrawItem then picks the face colour from hot_ and the item state. Check
 * boxes and group boxes leave their painting to the native control.
 */
#include "Button.h"

#include <windowsx.h>

#include "Canvas.h"
#include "Fonts.h"
#include "Form.h"
#include "ThemeStyle.h"

namespace ui {

void Button::Create(const CreateArgs& args) {
  modalResult_ = args.modalResult;
  // Owner-drawn, so the caption is white on the style's face whatever the system theme says.
  CreateNative(L"BUTTON", args.parent, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, args.bounds, args.text);
}

void Button::Click() {
  // The modal result is set before onClick, so the handler finds it on the form and can still
  // change it.
  if (modalResult_ != 0)
    if (Form* form = ParentForm(*this)) form->SetModalResult(modalResult_);
  if (onClick) onClick();
}

bool Button::OnCommand(WORD code, WORD) {
  if (code != BN_CLICKED) return false;
  Click();
  return true;
}

LRESULT Button::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEMOVE:
      if (!hot_) {
        hot_ = true;
        // TrackMouseEvent reports one leave and then stops. hot_ makes the request once per entry,
        // and WM_MOUSELEAVE clears it so that the next move asks again.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, Handle(), 0};
        TrackMouseEvent(&tme);
        Invalidate();
      }
      break;
    case WM_MOUSELEAVE:
      hot_ = false;
      Invalidate();
      break;
    case WM_ERASEBKGND:
      // OnDrawItem fills the whole rectangle, so erasing first would only flicker.
      return 1;
    default: break;
  }
  return Control::HandleMessage(msg, wp, lp);
}

bool Button::OnDrawItem(DRAWITEMSTRUCT* dis) {
  const ThemeStyle& s = ActiveStyle();
  const bool disabled = dis->itemState & ODS_DISABLED;
  const bool pressed = dis->itemState & ODS_SELECTED;
  // Disabled wins over pressed, and pressed over hot: a button held down under the mouse gets face
  // 2, not 1.
  const int state = disabled ? 3 : pressed ? 2 : hot_ ? 1 : 0;
  Canvas canvas(dis->hDC);
  const RECT rc = dis->rcItem;
  canvas.FillRect(rc, s.ButtonFace[state]);
  canvas.FrameRect(rc, (dis->itemState & ODS_FOCUS) ? s.ButtonFocusFrame : s.ButtonFrame);
  canvas.SetFont(Font());
  canvas.SetFontColor(RGB(255, 255, 255));
  canvas.SetBrushClear(true);
  RECT text = rc;
  UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  // DT_HIDEPREFIX drops the underline but still removes the ampersand from the caption.
  if (dis->itemState & ODS_NOACCEL) format |= DT_HIDEPREFIX;
  canvas.DrawText(Text(), text, format);
  if ((dis->itemState & ODS_FOCUS) && !(dis->itemState & ODS_NOFOCUSRECT)) {
    RECT focus = rc;
    InflateRect(&focus, -3, -3);
    SetTextColor(dis->hDC, RGB(255, 255, 255));
    DrawFocusRect(dis->hDC, &focus);
  }
  return true;
}

void CheckBox::Create(const CreateArgs& args) {
  CreateNative(L"BUTTON", args.parent, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, args.bounds, args.text);
  SetChecked(args.checked);
}

void CheckBox::SetChecked(bool checked) {
  // Setting the check by message sends no BN_CLICKED, so onClick does not run for changes made
  // from code.
  if (Handle()) Button_SetCheck(Handle(), checked ? BST_CHECKED : BST_UNCHECKED);
}

bool CheckBox::Checked() const { return Handle() && Button_GetCheck(Handle()) == BST_CHECKED; }

bool CheckBox::OnCommand(WORD code, WORD) {
  if (code != BN_CLICKED) return false;
  // BS_AUTOCHECKBOX has toggled the box before it notifies, so Checked() gives the new state
  // inside onClick.
  if (onClick) onClick();
  return true;
}

void GroupBox::Create(const CreateArgs& args) {
  CreateNative(L"BUTTON", args.parent, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, args.bounds, args.text);
}

void GroupBox::SetBold(bool bold) { SetFont(bold ? BoldFont() : DefaultFont()); }

}  // namespace ui
