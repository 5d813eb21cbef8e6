#pragma once
// Client of the suite stand-in's control port: script behaviours, define methods, read the
// record of calls. One JSON object per line each way.
#include <string>

#include <nlohmann/json.hpp>

namespace testing_suite {

constexpr const wchar_t* kStandinHost = L"127.0.0.2";
constexpr unsigned short kControlPort = 19790;
constexpr unsigned short kMainPort = 19701;
constexpr unsigned short kVdsPort = 9800;
constexpr unsigned short kDownloadPort = 12100;

// One JSON request line to a peer's control port on host:port and its one-line answer; throws
// (naming the peer) when it cannot be reached, closes early or answers ok=false.
nlohmann::json SendControlLine(const wchar_t* host, unsigned short port, const nlohmann::json& request,
                               const std::string& peer);

class StandinControl {
 public:
  // Sends one request and returns the answer; throws when the stand-in answers ok=false.
  static nlohmann::json Send(const nlohmann::json& request);
  static void Reset() { Send({{"cmd", "reset"}}); }
  static nlohmann::json Record() { return Send({{"cmd", "record"}})["record"]; }
  static void Script(const std::string& method, const nlohmann::json& behaviour, int times = 0);
  static void Define(const std::string& service, const std::string& method, const nlohmann::json& params,
                     const nlohmann::json& result, const nlohmann::json& reply);
  static void Filters(const std::string& service, const nlohmann::json& filters);
  // Stops a service (its port refuses, open connections are cut) or starts it again.
  static void Service(const std::string& service, bool up) {
    Send({{"cmd", "service"}, {"service", service}, {"up", up}});
  }
};

}  // namespace testing_suite
