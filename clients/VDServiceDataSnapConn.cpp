#include "VDServiceDataSnapConn.h"

namespace {
std::unique_ptr<TVDSvrDataSnapConn> gSharedConn;
}

TVDSvrDataSnapConn::TVDSvrDataSnapConn() { InitServer(); }

TVDSvrDataSnapConn::TVDSvrDataSnapConn(const std::wstring& AServerIP, std::uint16_t APort) {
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

TVDSvrDataSnapConn* VDSvrDataSnapConn() {
  if (!gSharedConn) gSharedConn = std::make_unique<TVDSvrDataSnapConn>();
  return gSharedConn.get();
}

void VDServiceDataSnapConnUnit::Finalize() { gSharedConn.reset(); }
