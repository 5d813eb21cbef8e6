/*
 * Exercises the UDP sender against real sockets on the loopback network. A Responder thread takes
 * one request, keeps its bytes and plays back a list of replies, some of them from a different
 * address. The tests then compare what the sender returned with what the responder received, and
 * cover silence, a closed port and unusable host names.
 */
#include "CommonUDPSender.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/Error.h"
#include "base/UniqueHandle.h"

namespace {

// Port 0 lets the system pick a free port, which PortOf then reads back; tests therefore do not
// compete for fixed numbers.
base::UniqueSocket BoundSocket(const char* ip, u_short port = 0) {
  base::UniqueSocket s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip, &a.sin_addr);
  EXPECT_EQ(bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << ip;
  return s;
}

u_short PortOf(SOCKET s) {
  sockaddr_in a{};
  int len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Answers one request with the given datagrams; a reply marked foreign comes from another address.
// Wine sends from its loopback address whatever a socket is bound to, so the foreign answer comes
// from a native process bound to 127.0.0.3. Wine starts native programs detached: allow it time.
void SendFromForeignAddress(const std::string& text, u_short port) {
  // The text is placed between single quotes in the script, so it must not contain quotes or
  // backslashes. It is widened byte by byte, which suits ASCII only.
  std::wstring cmd = L"Z:\\usr\\bin\\python3 -c \"import socket;s=socket.socket(2,2);s.bind(('127.0.0.3',0));"
                     L"s.sendto(b'" + std::wstring(text.begin(), text.end()) + L"',('127.0.0.1'," +
                     std::to_wstring(port) + L"))\"";
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write to its command line, hence the mutable buffer.
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  Sleep(1500);
}

class Responder {
 public:
  struct Reply {
    std::string text;
    bool foreign = false;
  };
  // The socket is bound before the thread starts, so Port() is valid at once and a request sent
  // early waits in the socket's queue.
  explicit Responder(std::vector<Reply> replies) : sock_(BoundSocket("127.0.0.1")), replies_(std::move(replies)) {
    thread_ = std::thread([this] { Run(); });
  }
  // If no request comes, the join lasts until the 3000 ms receive limit ends Run.
  ~Responder() { thread_.join(); }
  u_short Port() const { return PortOf(sock_.get()); }
  // There is no lock: read it only after an answer has arrived, since Run stores the request
  // before it replies.
  std::string Received() const { return received_; }

 private:
  void Run() {
    DWORD timeout = 3000;
    setsockopt(sock_.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    char buf[2048];
    sockaddr_in from{};
    int len = sizeof from;
    const int n = recvfrom(sock_.get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) return;
    received_.assign(buf, n);
    // Replies go out in list order, and a foreign one blocks until its delay has passed, so it
    // precedes the next genuine one.
    for (const Reply& r : replies_) {
      if (r.foreign) {
        SendFromForeignAddress(r.text, ntohs(from.sin_port));
      } else {
        sendto(sock_.get(), r.text.data(), static_cast<int>(r.text.size()), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
    }
  }

  base::UniqueSocket sock_;
  std::vector<Reply> replies_;
  std::string received_;
  std::thread thread_;
};

class UdpSenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    // Winsock must be started before any test creates a socket.
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};

TEST_F(UdpSenderTest, SendsUtf8AndReturnsTheFirstAnswerOnly) {
  Responder responder({{"HELLO"}, {"SECOND"}});
  EXPECT_EQ(TCommonUDPSender::Get(L"127.0.0.1", responder.Port(), L"CKONLINE 中文", 2000), L"HELLO");
  // The two Chinese characters arrive as three UTF-8 bytes each.
  EXPECT_EQ(responder.Received(), "CKONLINE \xE4\xB8\xAD\xE6\x96\x87");
}

TEST_F(UdpSenderTest, AnAnswerFromAnotherAddressDoesNotCount) {
  Responder responder({{"SPOOFED", true}, {"OK"}});
  // The foreign reply comes first and takes about 1500 ms, so the 5000 ms limit has to cover that
  // delay as well as the genuine answer.
  EXPECT_EQ(TCommonUDPSender::Get(L"127.0.0.1", responder.Port(), L"CHECKVDSONLINE", 5000), L"OK");
}

TEST_F(UdpSenderTest, NoListenerOrSilenceGivesEmptyText) {
  // Bound but never read, this socket takes the request without answering, so only the 200 ms
  // limit ends the call.
  base::UniqueSocket silent = BoundSocket("127.0.0.1");
  EXPECT_EQ(TCommonUDPSender::Get(L"127.0.0.1", PortOf(silent.get()), L"CKONLINE", 200), L"");
  // The temporary socket closes at the end of this statement, which leaves a port number that was
  // free a moment ago.
  const u_short freePort = PortOf(BoundSocket("127.0.0.1").get());  // closed again at once
  EXPECT_EQ(TCommonUDPSender::Get(L"127.0.0.1", freePort, L"CKONLINE", 200), L"");
}

TEST_F(UdpSenderTest, EmptyHostSendsNothing) {
  // A host made only of spaces counts as empty.
  EXPECT_EQ(TCommonUDPSender::Get(L"   ", 19901, L"CKONLINE", 200), L"");
}

TEST_F(UdpSenderTest, UnresolvableHostRaises) {
  // The .invalid domain is reserved and never resolves. A bad name raises an error, whereas
  // silence gives empty text.
  EXPECT_THROW(TCommonUDPSender::Get(L"no-such-host.invalid", 19901, L"CKONLINE", 200), base::Error);
}

}  // namespace
