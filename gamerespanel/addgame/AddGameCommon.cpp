/*
 * Passes the caller's flags through unchanged and returns the box's answer.
 */
#include "AddGameCommon.h"

#include "ui/TesselMessageBox.h"

int ShowHint(HWND owner, const std::wstring& text, UINT flags) {
  return TesselMessageBox(owner, text.c_str(), L"提示", flags);
}
