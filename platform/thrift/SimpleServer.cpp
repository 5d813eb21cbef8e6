/*
 * Accepts connections one by one and passes the requests of each to the processor until the peer
 * leaves, a limit is hit or stop_ is set. Both loops and the socket waits watch the same stop_
 * flag, which nothing here resets, so a stopped server does not serve again.
 */
#include "SimpleServer.h"

#include <chrono>
#include <optional>

#include "BinaryProtocol.h"

namespace thrift {

TSimpleServer::TSimpleServer(TProcessor& processor, TServerSocket& serverSocket, Options options)
    : processor_(processor), serverSocket_(serverSocket), options_(options) {}

void TSimpleServer::Serve() {
  if (stop_.load()) return;
  serverSocket_.Listen();
  while (!stop_.load()) {
    base::UniqueSocket client;
    try {
      client = serverSocket_.Accept(stop_);
    } catch (const TTransportException& e) {
      Log(e.what());
      continue;
    }
    if (client) ServeConnection(std::move(client));
  }
  serverSocket_.Close();
}

void TSimpleServer::ServeConnection(base::UniqueSocket client) {
  using std::chrono::milliseconds;
  TSocket transport(std::move(client), &stop_);
  TBinaryProtocol in(transport, options_.config);
  TBinaryProtocol out(transport, options_.config);
  std::optional<TSocket::Clock::time_point> end;
  if (options_.connectionLimitMs > 0) end = TSocket::Clock::now() + milliseconds(options_.connectionLimitMs);
  try {
    for (;;) {
      // The earlier limit wins: with 10 s in total and 3 s per request, a wait starting at 8 s
      // ends at 10 s, not 11 s.
      std::optional<TSocket::Clock::time_point> deadline = end;
      if (options_.receiveTimeoutMs > 0) {
        const auto next = TSocket::Clock::now() + milliseconds(options_.receiveTimeoutMs);
        if (!deadline || next < *deadline) deadline = next;
      }
      // Needed besides the deadline, because Peek returns at once for bytes already buffered.
      if (end && TSocket::Clock::now() >= *end) {
        Log("connection closed: its serving time is used up");
        break;
      }
      transport.SetReadDeadline(deadline);
      if (!transport.Peek()) break;  // the peer closed between two requests
      if (!processor_.Process(in, out)) break;
    }
  } catch (const std::exception& e) {
    Log(e.what());
  }
  transport.Close();
}

}  // namespace thrift
