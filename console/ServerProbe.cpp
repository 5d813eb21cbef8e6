/*
 * Repeats a request/reply exchange until the expected answer arrives, checking the stop flag only
 * between tries, so an exchange under way is not interrupted.
 */
#include "ServerProbe.h"

#include "CommonUDPSender.h"
#include "LogDebug.h"
#include "base/Text.h"

bool IsMasterServerOnLine(const std::wstring& ip, const std::atomic<bool>* stop) {
  for (int attempt = 0; attempt < kProbeTries; ++attempt) {
    if (stop && stop->load()) return false;
    const std::wstring answer = TCommonUDPSender::Get(ip, kProbePort, L"CKONLINE", kProbeTimeoutMs);
    if (base::SameText(answer, L"HELLO")) {
      Trace2File(L"服务器IP：%s", ip);
      return true;
    }
  }
  return false;
}
