/*
 * Sends a game command to a slave server, shows the error code of a failed one and copies the
 * server object for a dialog.
 */
#include "SlaveRes.h"

#include "ErrorTexts.h"
#include "base/Utf.h"
#include "ui/TesselMessageBox.h"

std::int32_t SendGameStatus(TKAVOSerInfo& server, const std::wstring& name, int otype, const std::wstring& destdir) {
  TJson cfg = TJson::object();
  cfg["name"] = base::WideToUtf8(name);
  cfg["otype"] = otype;
  // Without a target the key is left out altogether instead of being sent empty.
  if (!destdir.empty()) cfg["destdir"] = base::WideToUtf8(destdir);
  return server.SetAGameStatus(cfg);
}

void ShowGameStatusError(HWND owner, std::int32_t code) {
  TesselMessageBox(owner, SysErrorText(static_cast<std::uint32_t>(code)).c_str(), L"错误", MB_OK | MB_ICONERROR);
}

std::unique_ptr<TKAVOSerInfo> CopyServerInfo(TKAVOSerInfo& slave) {
  auto copy = std::make_unique<TKAVOSerInfo>();
  copy->Assign(slave);
  return copy;
}
