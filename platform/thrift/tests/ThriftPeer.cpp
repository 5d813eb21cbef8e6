/*
 * Carries one JSON request to the peer's control port on the local host and returns its answer,
 * looking the port up in the environment on each call.
 */
#include "ThriftPeer.h"

#include <cstdlib>
#include <stdexcept>

#include "StandinControl.h"

namespace thrift_test {

nlohmann::json ThriftPeer::Send(const nlohmann::json& request) {
  const char* port = std::getenv("THRIFT_PEER_PORT");
  if (!port) throw std::runtime_error("THRIFT_PEER_PORT is not set: run the test through with_peer.sh");
  return testing_suite::SendControlLine(L"127.0.0.1", static_cast<unsigned short>(std::atoi(port)), request,
                                        "thrift peer");
}

}  // namespace thrift_test
