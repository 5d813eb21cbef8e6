/*
 * Shows the system message box after replacing the kActiveWindow placeholder with the calling
 * thread's active window.
 */
#include "MsgBox.h"

#include "ui/TestSeams.h"

namespace MsgBox {

int MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags, HWND owner) {
  if (owner == kActiveWindow) owner = GetActiveWindow();
  return ui::SystemMessageBox(owner, text, caption, flags);
}

}  // namespace MsgBox
