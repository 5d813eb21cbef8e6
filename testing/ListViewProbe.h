#pragma once
// Reads a list view of another module's window the way a user sees it: its row count and the
// text of one cell (virtual lists answer through their owner).
#include <windows.h>
#include <commctrl.h>

#include <string>

inline int ItemCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

inline std::wstring ItemText(HWND list, int item, int column) {
  wchar_t text[260] = {};
  LVITEMW lvi{};
  lvi.iSubItem = column;
  lvi.pszText = text;
  lvi.cchTextMax = 260;
  SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lvi));
  return text;
}
