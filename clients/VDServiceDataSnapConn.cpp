/*
 * Creates and hands out the client of a virtual-disk server. The shared instance is built on the
 * first request under a lock, and each later request compares its address with
 * VDSvrDataSnapDefaultServerIp and moves it when they differ.
 */
#include "VDServiceDataSnapConn.h"

#include <mutex>

namespace {
std::unique_ptr<TVDSvrDataSnapConn> gSharedConn;
// Worker threads may ask for the shared instance first.
std::mutex gSharedLock;
}  // namespace

std::wstring VDSvrDataSnapDefaultServerIp;

TVDSvrDataSnapConn::TVDSvrDataSnapConn() { InitServer(); }

TVDSvrDataSnapConn::TVDSvrDataSnapConn(const std::wstring& AServerIP, std::uint16_t APort) {
  // Both fields must be set before InitServer, whose connection attempt uses them.
  FServerIp = AServerIP;
  FServerPort = APort;
  InitServer();
}

TVDSvrDataSnapConn::~TVDSvrDataSnapConn() {
  CloseForDestroy([](const std::wstring& msg) { Trace(L"SQLConnection1.Close 异常2:" + msg); });
}

bool TVDSvrDataSnapConn::ForceNotifyOtherServerSyncDyamicClientImage(TRemoteArgs& args) {
  return CallLogged<bool>(
      [&](TVDSSrvMethodsClient& s) { return s.ForceNotifyOtherServerSyncDyamicClientImage(args); },
      [](const std::exception& e) {
        Trace2File(L"ForceNotifyOtherServerSyncDyamicClientImage err:" + base::ExceptionMessage(e));
      });
}

// The first connection attempt already goes to the server in use, never to this machine.
TVDSvrDataSnapConn* VDSvrDataSnapConn() {
  std::lock_guard lock(gSharedLock);
  // An empty address selects the local machine only at creation; an existing instance then keeps
  // its server. A move affects everyone holding the shared pointer.
  const std::wstring& server = VDSvrDataSnapDefaultServerIp;
  if (!gSharedConn)
    gSharedConn = server.empty() ? std::make_unique<TVDSvrDataSnapConn>() : std::make_unique<TVDSvrDataSnapConn>(server, 0);
  else if (!server.empty() && gSharedConn->ServerIp() != server)
    gSharedConn->SetServerIP(server);
  return gSharedConn.get();
}

void VDServiceDataSnapConnUnit::Finalize() {
  FinalizeSharedInstance(gSharedConn, L"VDSvrDataSnapConn");
  VDSvrDataSnapDefaultServerIp.clear();
}
