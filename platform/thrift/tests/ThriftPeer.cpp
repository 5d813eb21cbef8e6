#include "ThriftPeer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <stdexcept>

#include "base/UniqueHandle.h"

namespace thrift_test {

nlohmann::json ThriftPeer::Send(const nlohmann::json& request) {
  const char* port = std::getenv("THRIFT_PEER_PORT");
  if (!port) throw std::runtime_error("THRIFT_PEER_PORT is not set: run the test through with_peer.sh");
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  base::UniqueSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("cannot reach the thrift peer's control port");
  const std::string line = request.dump() + "\n";
  send(s.get(), line.data(), static_cast<int>(line.size()), 0);
  std::string answer;
  char buf[65536];
  while (answer.empty() || answer.back() != '\n') {
    const int n = recv(s.get(), buf, sizeof buf, 0);
    if (n <= 0) throw std::runtime_error("the thrift peer's control port closed");
    answer.append(buf, n);
  }
  nlohmann::json j = nlohmann::json::parse(answer);
  if (!j.value("ok", false)) throw std::runtime_error("thrift peer refused: " + j.dump());
  return j;
}

}  // namespace thrift_test
