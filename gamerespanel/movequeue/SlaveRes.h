#pragma once
// What the slave-server move and delete dialogs share: their rows, the remote game command and
// the way a failed one is reported.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ServerInfoHelper.h"
#include "ui/ListView.h"

// One game of a slave server as the slave list shows it.
struct TSlaveResRow {
  std::wstring Name, Category, SizeText, Folder;
  std::int64_t Size = 0;  // bytes; used by the move dialog
};

// SetAGameStatus with {"name", "otype", and "destdir" when given}; 0 is success.
std::int32_t SendGameStatus(TKAVOSerInfo& server, const std::wstring& name, int otype, const std::wstring& destdir = {});
// "(code)" and the system's text for it, in a box captioned "错误" with the error icon.
void ShowGameStatusError(HWND owner, std::int32_t code);
// A copy of the slave's object for a dialog: name, addresses and current address.
std::unique_ptr<TKAVOSerInfo> CopyServerInfo(TKAVOSerInfo& slave);

// The hourglass while a loop of remote calls runs on the window thread.
class THourGlass {
 public:
  THourGlass() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~THourGlass() { SetCursor(previous_); }
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;

 private:
  HCURSOR previous_;
};
