/*
 * Asks a server over UDP whether it is up, trying again after silence or a wrong reply. The stop
 * flag is read only between tries, so a wait under way runs to its end.
 */
#include "MasterServerProbe.h"

#include "CommonUDPSender.h"
#include "LogDebug.h"
#include "base/Text.h"

namespace ksreport {

bool IsMasterServerOnLine(const std::wstring& ip, const std::atomic<bool>* stop) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (stop && stop->load()) return false;
    if (base::SameText(TCommonUDPSender::Get(ip, 19901, L"CKONLINE", 5000), L"HELLO")) {
      Trace2File(L"服务器IP：" + ip);
      return true;
    }
  }
  return false;
}

}  // namespace ksreport
