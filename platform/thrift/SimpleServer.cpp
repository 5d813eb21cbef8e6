#include "SimpleServer.h"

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
  TSocket transport(std::move(client), &stop_);
  TBinaryProtocol in(transport, options_.config);
  TBinaryProtocol out(transport, options_.config);
  try {
    for (;;) {
      if (options_.receiveTimeoutMs > 0)
        transport.SetReadDeadline(TSocket::Clock::now() + std::chrono::milliseconds(options_.receiveTimeoutMs));
      if (!transport.Peek()) break;  // the peer closed between two requests
      if (!processor_.Process(in, out)) break;
    }
  } catch (const std::exception& e) {
    Log(e.what());
  }
  transport.Close();
}

}  // namespace thrift
