#pragma once
// The simple server: one connection at a time, messages of one connection one after another,
// all on the thread that calls Serve.
#include <atomic>
#include <functional>
#include <string_view>

#include "Processor.h"
#include "Socket.h"
#include "Thrift.h"

namespace thrift {

class TSimpleServer {
 public:
  struct Options {
    TConfiguration config;
    // Time a connection has to deliver each whole request, counted from when the server starts
    // waiting for it; 0 waits without limit.
    int receiveTimeoutMs = 0;
    // Total time one connection is served, counted from its acceptance; 0 serves without limit.
    // Only one connection is served at a time, so without it a client that keeps sending could
    // keep every other client out for ever.
    int connectionLimitMs = 0;
  };

  TSimpleServer(TProcessor& processor, TServerSocket& serverSocket, Options options);
  TSimpleServer(const TSimpleServer&) = delete;
  TSimpleServer& operator=(const TSimpleServer&) = delete;

  // Listens and serves until Stop. Throws when the server socket cannot listen; a failure of one
  // connection (malformed request, dropped peer, time-out) only ends that connection.
  void Serve();
  // From any thread, also before Serve: Serve returns within about a tenth of a second.
  void Stop() { stop_.store(true); }

  // The layer's own messages (why a connection ended); nobody listening discards them.
  std::function<void(std::string_view message)> onLog;

 private:
  void ServeConnection(base::UniqueSocket client);
  void Log(std::string_view message) const {
    if (onLog) onLog(message);
  }

  TProcessor& processor_;
  TServerSocket& serverSocket_;
  Options options_;
  std::atomic<bool> stop_{false};
};

}  // namespace thrift
