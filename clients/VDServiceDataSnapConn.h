#pragma once
// TVDSvrDataSnapConn: the client of one virtual-disk server (server class "TVDSSrvMethods",
// TCP 9800). A cafe may run several such servers: besides the shared instance, callers make
// one instance per server. Integer operations answer 1 on failure (DoSearchGames 1341).
#include <cstdint>
#include <memory>
#include <string>

#include "DataSnapConnCore.h"
#include "TVDSSrvMethodsClient.h"

struct TVDServerPolicy {
  static std::uint16_t DefaultPort() { return 9800; }
  static void OnConnectError(const std::wstring&) {}
  static void OnStateError(const std::wstring&) {}
};

class TVDSvrDataSnapConn : public TDataSnapConnCore<TVDSSrvMethodsClient, TVDServerPolicy> {
 public:
  // For the local machine; one connection attempt at once.
  TVDSvrDataSnapConn();
  // For the given server; the first connection attempt goes there.
  TVDSvrDataSnapConn(const std::wstring& AServerIP, std::uint16_t APort);
  ~TVDSvrDataSnapConn() override;

  void ResetIPPort() { ResetIpPort(); }
  void RegisteCallBack() {}
  bool UnregisteCallBack() { return false; }

#include "TVDSvrDataSnapConnWrappers.inc"

  bool ForceNotifyOtherServerSyncDyamicClientImage(TRemoteArgs& args);
  // These make no remote call.
  std::int32_t SetMainServerIPAddress(const std::wstring& Sip) { return 0; }
  void UnRegistryCallBackBeforReistry() {}
  std::wstring QueryRestorePointShowNameList(const std::wstring& ImageName, const std::wstring& ConfigName) {
    return {};
  }
};

// The server of the shared instance: set by the console's login (and by each plug-in) to the
// server in use; empty means this machine. The shared instance is created at it and follows a
// later change.
extern std::wstring VDSvrDataSnapDefaultServerIp;
TVDSvrDataSnapConn* VDSvrDataSnapConn();

namespace VDServiceDataSnapConnUnit {
// Destroys the shared instance and clears the default address.
void Finalize();
}  // namespace VDServiceDataSnapConnUnit
