#pragma once
// Client of the Python Thrift peer's control port (started around the test by with_peer.sh,
// which puts the port into THRIFT_PEER_PORT). One JSON object per line each way.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace thrift_test {

class ThriftPeer {
 public:
  // Sends one request and returns the answer; throws when the peer answers ok=false.
  static nlohmann::json Send(const nlohmann::json& request);

  static std::string Encode(const nlohmann::json& value) { return Send({{"cmd", "encode"}, {"value", value}})["hex"]; }
  static nlohmann::json Decode(const std::string& type, const std::string& hex) {
    return Send({{"cmd", "decode"}, {"type", type}, {"hex", hex}})["value"];
  }
  // Sends raw bytes and waits up to timeoutMs for the server to close the connection.
  static nlohmann::json Raw(std::uint16_t port, const std::string& hex, int timeoutMs) {
    return Send({{"cmd", "raw"}, {"port", port}, {"hex", hex}, {"timeout_ms", timeoutMs}});
  }
};

}  // namespace thrift_test
