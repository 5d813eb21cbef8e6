#pragma once
// What the add-game and download dialogs share: the message box of the page's actions ("提示")
// and the hourglass while a call runs.
#include <windows.h>

#include <string>

// Message-box flags of a message without icon (the house box's custom type).
constexpr UINT kNoIcon = MB_USERICON;

// The page's message box: caption "提示" over the owner window.
int ShowHint(HWND owner, const std::wstring& text, UINT flags = MB_ICONINFORMATION);

// The hourglass for the life of the object, then the cursor that was there before.
class TWaitCursor {
 public:
  TWaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~TWaitCursor() { SetCursor(previous_); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};
