/*
 * Implements top-level windows that run modeless or in a nested message loop. Create prepares the
 * background and a hidden or later shown window, and Show or ShowModal brings it up. In the modal
 * case the loop turns until modalResult_ leaves mrNone, which a button handler, WM_CLOSE or a quit
 * request can cause; ShowModal alone then hides the form. Keyboard messages pass through
 * PreTranslate, whose dialog handling sends DM_GETDEFID and IDCANCEL back to HandleMessage, where
 * the default and cancel buttons are looked up.
 */
#include "Form.h"

#include "Application.h"
#include "Button.h"
#include "Canvas.h"
#include "Gdi.h"
#include "TestSeams.h"
#include "ThemeStyle.h"

namespace ui {

Form::~Form() {
  // A modal loop that is still running must not wait for a form that is gone.
  modalResult_ = mrCancel;
}

void Form::Create(const CreateArgs& args) {
  color_ = ActiveStyle().WindowColor;
  brush_.reset(CreateSolidBrush(color_));
  // No WS_CLIPCHILDREN: a group box paints only its frame and caption, so the form's background
  // must reach the area inside it.
  DWORD style = 0;
  DWORD exStyle = WS_EX_CONTROLPARENT;
  if (args.popup) {
    style |= WS_POPUP;
  } else {
    // The modal-frame style keeps the caption bar free of an icon: the house look.
    style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | (args.sizeable ? WS_THICKFRAME : 0);
    exStyle |= WS_EX_DLGMODALFRAME;
  }
  // The arguments give the client area, the window needs its outer size. With a frame of 3 and a
  // caption of 20, 400 x 300 becomes {-3, -23, 403, 303}, hence 406 x 326.
  RECT rc{0, 0, args.clientWidth, args.clientHeight};
  AdjustWindowRectEx(&rc, style, FALSE, exStyle);
  HWND owner = args.owner ? args.owner : Application::Instance().Handle();
  CreateCustom(owner, style, exStyle, {0, 0, rc.right - rc.left, rc.bottom - rc.top}, args.caption);
  if (args.centered) CenterOnScreen();
}

void Form::Show() {
  if (!Handle()) return;
  ShowWindow(Handle(), SW_SHOW);
  if (onShow) onShow();
}

void Form::Hide() {
  if (Handle()) ShowWindow(Handle(), SW_HIDE);
}

// Takes the same way as the caption's close button, so onCloseQuery can refuse. The send is
// synchronous: the answer has been acted on when this returns.
void Form::Close() {
  if (Handle()) SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

int Form::ShowModal() {
  if (!Handle()) return mrCancel;
  HWND owner = GetWindow(Handle(), GW_OWNER);
  // Remembers whether the owner was enabled. An owner that an outer modal form has already
  // disabled must stay disabled when this one ends.
  const bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (ownerEnabled) EnableWindow(owner, FALSE);
  modal_ = true;
  // Must come before Show: it clears the result of an earlier run, while a result set inside
  // onShow survives and ends the loop before its first turn.
  modalResult_ = mrNone;
  Show();
  MSG msg;
  HWND self = Handle();
  while (modalResult_ == mrNone && IsWindow(self) && Handle()) {
    // Only looks, without removing. Idle work thus runs just when the queue is empty, before
    // GetMessageW blocks.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      Application::Instance().Idle();
      // Nothing waits: the moment a user would act, so a test's answer acts now.
      if (TestSeams* seams = TestSeams::Active(); seams && seams->ModalIdle(*this)) continue;
    }
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) {
      // Leave the quit request to the outer loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    if (r == -1) break;
    if (!Application::Instance().PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Enable the owner before hiding, so that activation goes back to it and not to another program.
  if (ownerEnabled) EnableWindow(owner, TRUE);
  if (Handle()) Hide();
  modal_ = false;
  // The result is still mrNone if the window was destroyed or GetMessageW failed; callers get
  // mrCancel for both.
  const int result = modalResult_ == mrNone ? mrCancel : modalResult_;
  if (TestSeams* seams = TestSeams::Active()) seams->ModalEnded(*this, result);
  return result;
}

void Form::SetClientSize(int width, int height) {
  if (!Handle()) return;
  RECT rc{0, 0, width, height};
  AdjustWindowRectEx(&rc, GetWindowLongW(Handle(), GWL_STYLE), FALSE, GetWindowLongW(Handle(), GWL_EXSTYLE));
  SetWindowPos(Handle(), nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Uses the primary monitor's work area, which leaves out the taskbar. In an area of 1920 x 1040 at
// 0,0 a 400 x 300 form lands at 760,370.
void Form::CenterOnScreen() {
  if (!Handle()) return;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int w = Width();
  const int h = Height();
  SetWindowPos(Handle(), nullptr, work.left + (work.right - work.left - w) / 2,
               work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::SetColor(COLORREF color) {
  color_ = color;
  brush_.reset(CreateSolidBrush(color));
  Invalidate(true);
}

void Form::SetSizeable(bool sizeable) {
  if (!Handle()) return;
  LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  LONG exStyle = GetWindowLongW(Handle(), GWL_EXSTYLE);
  style &= ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_HSCROLL | WS_VSCROLL);
  if (sizeable)
    style |= WS_THICKFRAME | WS_SYSMENU;
  else
    style &= ~WS_THICKFRAME;
  exStyle |= WS_EX_DLGMODALFRAME;
  SetWindowLongW(Handle(), GWL_STYLE, style);
  SetWindowLongW(Handle(), GWL_EXSTYLE, exStyle);
  // Windows caches frame data, so a style change takes effect only with SWP_FRAMECHANGED.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// True means the message is used up and must not be dispatched again, since IsDialogMessageW
// dispatches what it accepts. The preview gets WM_KEYDOWN only, so Alt combinations, which arrive
// as WM_SYSKEYDOWN, bypass it.
bool Form::PreTranslate(MSG& msg) {
  if (keyPreview_ && msg.message == WM_KEYDOWN && onKeyDown) {
    KeyEvent e{msg.wParam};
    onKeyDown(e);
    if (e.handled) return true;
  }
  return Handle() && IsDialogMessageW(Handle(), &msg);
}

void Form::EraseBackground(HDC dc, const RECT& client) {
  Canvas canvas(dc);
  canvas.FillRect(client, color_);
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT r = 0; HandleSurface(msg, wp, lp, onPaint, color_, brush_.get(), r)) return r;
  switch (msg) {
    // Never reaches the default handling, which would destroy the window; a closed form can be
    // shown again. A modal result that onClose has set is kept.
    case WM_CLOSE: {
      CloseEvent e;
      if (onCloseQuery) onCloseQuery(e);
      if (!e.canClose) return 0;
      if (onClose) onClose();
      if (modal_) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
      } else {
        Hide();
      }
      return 0;
    }
    case DM_GETDEFID:
      if (defaultButton_ && defaultButton_->Handle() && defaultButton_->Enabled())
        return MAKELRESULT(defaultButton_->Id(), DC_HASDEFID);
      return 0;
    case WM_COMMAND:
      // IsDialogMessage turns Esc into IDCANCEL; no control of ours carries that id.
      if (LOWORD(wp) == IDCANCEL && HIWORD(wp) == BN_CLICKED) {
        if (cancelButton_ && cancelButton_->Handle() && cancelButton_->Enabled()) cancelButton_->Click();
        // Esc is swallowed even without a usable cancel button, so it does not close such a form.
        return 0;
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      // Track sizes measure the whole window with its frame, not the client area. A limit of 0
      // leaves the system's value in place.
      if (constraints_.minWidth) mmi->ptMinTrackSize.x = constraints_.minWidth;
      if (constraints_.minHeight) mmi->ptMinTrackSize.y = constraints_.minHeight;
      if (constraints_.maxWidth) mmi->ptMaxTrackSize.x = constraints_.maxWidth;
      if (constraints_.maxHeight) mmi->ptMaxTrackSize.y = constraints_.maxHeight;
      return 0;
    }
    case WM_SIZE:
      if (onResize) onResize();
      break;
    default: break;
  }
  return Control::HandleMessage(msg, wp, lp);
}

// GA_ROOT follows parents, not owners: an owned form is its own root and does not lead to its
// owner.
Form* ParentForm(const Control& control) noexcept {
  if (!control.Handle()) return nullptr;
  return dynamic_cast<Form*>(Control::FromHandle(GetAncestor(control.Handle(), GA_ROOT)));
}

}  // namespace ui
