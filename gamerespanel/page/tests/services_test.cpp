// The product's service calls against a peer that takes every connection and drops it at once:
// a service that cannot be reached costs one connection attempt per tick, not one per call.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <atomic>
#include <thread>

#include "KavoNetV4ServiceDataSnapConn.h"
#include "PageFakes.h"
#include "ServiceMethods.h"

using namespace pagetest;

namespace {

class DroppingPeer {
 public:
  DroppingPeer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(listener_, 16);
    thread_ = std::thread([this] {
      for (;;) {
        SOCKET s = accept(listener_, nullptr, nullptr);
        if (s == INVALID_SOCKET) return;
        ++accepted;
        closesocket(s);
      }
    });
  }
  ~DroppingPeer() {
    closesocket(listener_);
    thread_.join();
    WSACleanup();
  }
  unsigned short Port() const { return port_; }
  std::atomic<int> accepted{0};

 private:
  SOCKET listener_;
  unsigned short port_ = 0;
  std::thread thread_;
};

template <class Conn>
void PointAt(Conn& conn, unsigned short port) {
  conn.SetServerPort(port);
  conn.SetServerIP(L"127.0.0.1");
}

TEST(PageServices, ServiceThatIsDownCostsOneAttemptPerTick) {
  DroppingPeer download, main;
  TKavoNetDataSnapConn downloadConn;
  TServiceMethodsModule mainConn;
  PointAt(downloadConn, download.Port());
  PointAt(mainConn, main.Port());
  TWorkSpaceServices services(&downloadConn, &mainConn);
  FakeView view;
  TWorkSpaceModel model(view, services);

  model.FirstLoad();  // six download calls and one main call
  EXPECT_EQ(download.accepted.load(), 1);
  EXPECT_EQ(main.accepted.load(), 1);
  model.OnListTimer();  // three download calls
  EXPECT_EQ(download.accepted.load(), 2);
  model.OnServiceTimer();
  EXPECT_EQ(download.accepted.load(), 3);
  // Outside a tick every call tries again.
  services.ViewerGetDownLoadSpeed();
  services.ViewerGetDownLoadSpeed();
  EXPECT_EQ(download.accepted.load(), 5);
}

}  // namespace
