/*
 * Attaches a tooltip to one control and can read its text back. Create makes the tooltip window
 * and registers the control with it under the pair of root window and control handle. Text asks
 * with the same pair, so both must name the tool alike.
 */
#include "ButtonHint.h"

#include <commctrl.h>

#include "base/Error.h"

TControlHint::~TControlHint() {
  // The tooltip is owned by the control's window and may have gone with it.
  if (tip_ && IsWindow(tip_)) DestroyWindow(tip_);
}

void TControlHint::Create(HWND control, const std::wstring& text) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  control_ = control;
  tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetAncestor(control, GA_ROOT),
                         nullptr, nullptr, nullptr);
  base::ThrowLastErrorIf(!tip_, L"CreateWindowExW", TOOLTIPS_CLASSW);
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  // The tooltip watches the control's mouse messages itself.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = GetAncestor(control, GA_ROOT);
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  // The tooltip keeps its own copy, so the caller's string need not outlive this call; the cast
  // only satisfies the structure's type.
  ti.lpszText = const_cast<wchar_t*>(text.c_str());
  if (!SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)))
    throw base::Error(L"TTM_ADDTOOLW failed for the control's hint");
}

std::wstring TControlHint::Text() const {
  if (!tip_) return {};
  // Limits the text read back to 255 characters and the terminator.
  wchar_t buffer[256] = {};
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.hwnd = GetAncestor(control_, GA_ROOT);
  ti.uId = reinterpret_cast<UINT_PTR>(control_);
  ti.lpszText = buffer;
  SendMessageW(tip_, TTM_GETTEXTW, sizeof(buffer) / sizeof(buffer[0]), reinterpret_cast<LPARAM>(&ti));
  return buffer;
}
