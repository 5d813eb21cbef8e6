/*
 * Wraps the system EDIT control and draws its own one-line frame in place of the system border.
 * Create builds the native window first, because the setters work by sending messages to its
 * handle. Text, selection and styles live in the native control, while this class keeps just the
 * hover flag and the last length limit. HandleMessage watches focus, enabling and the mouse, and
 * calls PaintFrame whenever the frame colour may have changed. Edits travel the other way:
 * EN_CHANGE reaches OnCommand, which calls onChange.
 */
#include "Edit.h"

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include "Canvas.h"
#include "ThemeStyle.h"

namespace ui {

void Edit::Create(const CreateArgs& args) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  if (args.password) style |= ES_PASSWORD;
  if (args.numbersOnly) style |= ES_NUMBER;
  if (args.readOnly) style |= ES_READONLY;
  CreateNative(L"EDIT", args.parent, style, 0, args.bounds, args.text);
  if (args.password) SetPasswordChar(L'*');
  if (args.maxLength) SetMaxLength(args.maxLength);
  // The house inset of 2 pixels between frame and text.
  SendMessageW(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
}

// 0 means no limit of ours; the edit then keeps its own default.
void Edit::SetMaxLength(int length) {
  maxLength_ = length;
  SendMessageW(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(length), 0);
}
void Edit::SetReadOnly(bool readOnly) { SendMessageW(Handle(), EM_SETREADONLY, readOnly, 0); }
void Edit::SetPasswordChar(wchar_t ch) {
  SendMessageW(Handle(), EM_SETPASSWORDCHAR, ch, 0);
  Invalidate();
}
wchar_t Edit::PasswordChar() const { return static_cast<wchar_t>(SendMessageW(Handle(), EM_GETPASSWORDCHAR, 0, 0)); }
void Edit::SetNumbersOnly(bool on) {
  LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  SetWindowLongW(Handle(), GWL_STYLE, on ? (style | ES_NUMBER) : (style & ~ES_NUMBER));
}
bool Edit::NumbersOnly() const { return (GetWindowLongW(Handle(), GWL_STYLE) & ES_NUMBER) != 0; }
// The native rules apply: 0 and -1 select the whole text, and a start of -1 clears the selection.
void Edit::SetSelection(int start, int end) { SendMessageW(Handle(), EM_SETSEL, start, end); }
void Edit::GetSelection(int& start, int& end) const {
  DWORD s = 0;
  DWORD e = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}
// The view need not end in a NUL, which the message requires, hence the copy. TRUE lets the user
// undo the replacement.
void Edit::ReplaceSelection(std::wstring_view text) {
  const std::wstring copy(text);
  SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(copy.c_str()));
}
void Edit::SetTextHint(std::wstring_view hint) {
  const std::wstring copy(hint);
  // TRUE keeps the hint visible while the empty edit has the focus; with FALSE it would vanish on
  // entry.
  SendMessageW(Handle(), EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(copy.c_str()));
}

void Edit::ShowBalloonTip(std::wstring_view title, std::wstring_view text) {
  const std::wstring t(title);
  const std::wstring x(text);
  EDITBALLOONTIP tip{sizeof(tip), t.c_str(), x.c_str(), TTI_NONE};
  SendMessageW(Handle(), EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
}

// Codes other than EN_CHANGE are reported as not handled. A change counts as handled even when no
// callback is set.
bool Edit::OnCommand(WORD code, WORD) {
  if (code != EN_CHANGE) return false;
  if (onChange) onChange();
  return true;
}

void Edit::PaintFrame() {
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  RECT rc;
  GetWindowRect(Handle(), &rc);
  // A window DC has its origin at the window's corner, so the screen rectangle moves to 0,0: {100,
  // 50, 300, 74} becomes {0, 0, 200, 24}.
  OffsetRect(&rc, -rc.left, -rc.top);
  const ThemeStyle& s = ActiveStyle();
  // The first match wins, so a focused edit under the mouse uses 2, not 1. The numbers index the
  // style's EditFrame colours.
  const int state = !IsWindowEnabled(Handle()) ? 3 : Focused() ? 2 : hot_ ? 1 : 0;
  {
    // The inner block ends the canvas before its DC is released.
    Canvas canvas(dc);
    canvas.FrameRect(rc, s.EditFrame[state]);
  }
  ReleaseDC(Handle(), dc);
}

LRESULT Edit::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // Returning without the default handling keeps the system from drawing its own border over
    // ours.
    case WM_NCPAINT:
      PaintFrame();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: {
      // The default handling goes first, so that the frame lands on top of whatever it paints.
      const LRESULT r = Control::HandleMessage(msg, wp, lp);
      PaintFrame();
      return r;
    }
    case WM_MOUSEMOVE:
      if (!hot_) {
        hot_ = true;
        // Windows sends WM_MOUSELEAVE only on request and once per request. The first move after
        // each entry therefore asks again, and hot_ stops later moves from repeating it.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, Handle(), 0};
        TrackMouseEvent(&tme);
        PaintFrame();
      }
      break;
    case WM_MOUSELEAVE:
      hot_ = false;
      PaintFrame();
      break;
    default: break;
  }
  return Control::HandleMessage(msg, wp, lp);
}

}  // namespace ui
