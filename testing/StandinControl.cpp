/*
 * Sends commands to a peer's control port, one JSON line out and one back. The StandinControl
 * methods build a command object and pass it to Send, which adds the fixed host and port and calls
 * SendControlLine. Each call opens its own connection, so no state is kept here between commands.
 * Failure to connect, an early close and a refusal surface as exceptions that name the peer.
 */
#include "StandinControl.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "base/UniqueHandle.h"

namespace testing_suite {

nlohmann::json SendControlLine(const wchar_t* host, unsigned short port, const nlohmann::json& request,
                               const std::string& peer) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  base::UniqueSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  InetPtonW(AF_INET, host, &addr.sin_addr);
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("cannot reach the " + peer + "'s control port");
  // dump() without indentation escapes line feeds inside strings, so the one added here is the
  // only one and ends the request.
  const std::string line = request.dump() + "\n";
  send(s.get(), line.data(), static_cast<int>(line.size()), 0);
  std::string answer;
  char buf[65536];
  // TCP may deliver the answer in pieces, so reading goes on until the last byte is a line feed.
  while (answer.empty() || answer.back() != '\n') {
    const int n = recv(s.get(), buf, sizeof buf, 0);
    if (n <= 0) throw std::runtime_error("the " + peer + "'s control port closed");
    answer.append(buf, n);
  }
  nlohmann::json j = nlohmann::json::parse(answer);
  // An answer without "ok" counts as a refusal too.
  if (!j.value("ok", false)) throw std::runtime_error(peer + " refused: " + j.dump());
  return j;
}

nlohmann::json StandinControl::Send(const nlohmann::json& request) {
  return SendControlLine(kStandinHost, kControlPort, request, "stand-in");
}

void StandinControl::Script(const std::string& method, const nlohmann::json& behaviour, int times) {
  nlohmann::json req = {{"cmd", "script"}, {"method", method}, {"behaviour", behaviour}};
  // Zero or less leaves the field out of the request altogether.
  if (times > 0) req["times"] = times;
  Send(req);
}

void StandinControl::Define(const std::string& service, const std::string& method, const nlohmann::json& params,
                            const nlohmann::json& result, const nlohmann::json& reply) {
  Send({{"cmd", "define"}, {"service", service}, {"method", method}, {"params", params}, {"result", result},
        {"reply", reply}});
}

void StandinControl::Filters(const std::string& service, const nlohmann::json& filters) {
  Send({{"cmd", "filters"}, {"service", service}, {"filters", filters}});
}

}  // namespace testing_suite
