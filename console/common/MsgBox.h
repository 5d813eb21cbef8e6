#pragma once
// The system message box with an owner that defaults to the active window.
#include <windows.h>

#include <string>

namespace MsgBox {

// The owner value that stands for the window active at the call.
inline const HWND kActiveWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));

// windows.h maps the name MessageBox to MessageBoxW; it does so for this declaration and for
// every caller alike, so the call reads as MsgBox::MessageBox everywhere.
int MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags, HWND owner = kActiveWindow);

}  // namespace MsgBox
