#include "MsgBox.h"

namespace MsgBox {

int MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags, HWND owner) {
  if (owner == kActiveWindow) owner = GetActiveWindow();
  return ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

}  // namespace MsgBox
