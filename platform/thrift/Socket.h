#pragma once
// Plain (unframed) TCP transport of the server side: a listening socket and the transport of one
// accepted connection. Every wait is cut into short slices so that a stop request is seen soon.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "Transport.h"
#include "base/UniqueHandle.h"

namespace thrift {

class TSocket : public TTransport {
 public:
  using Clock = std::chrono::steady_clock;

  // stop may be null; when set, a blocked read ends with Interrupted.
  TSocket(base::UniqueSocket socket, const std::atomic<bool>* stop);

  // Reads and writes after this point in time fail with TimedOut; nullopt waits without limit.
  void SetReadDeadline(std::optional<Clock::time_point> deadline) { deadline_ = deadline; }
  // Waits for the next byte: false when the peer closed the connection cleanly before it.
  bool Peek();

  std::size_t Read(std::uint8_t* buf, std::size_t size) override;
  void Write(const std::uint8_t* buf, std::size_t size) override;
  void Flush() override;
  void Close() { socket_.reset(); }

 private:
  void Fill();
  void Wait(bool write);

  base::UniqueSocket socket_;
  const std::atomic<bool>* stop_;
  std::optional<Clock::time_point> deadline_;
  std::vector<std::uint8_t> in_;
  std::size_t inPos_ = 0;
  bool eof_ = false;
  std::vector<std::uint8_t> out_;
};

class TServerSocket {
 public:
  // port 0 takes any free port (see Port after Listen); the socket listens on all local addresses.
  explicit TServerSocket(std::uint16_t port) : port_(port) {}

  // Throws when the port cannot be bound (for example because it is in use); does nothing when
  // already listening.
  void Listen();
  std::uint16_t Port() const { return port_; }
  // The next connection, or an empty socket once stop is set.
  base::UniqueSocket Accept(const std::atomic<bool>& stop);
  void Close() { socket_.reset(); }

 private:
  std::uint16_t port_;
  base::UniqueSocket socket_;
};

// Starts Winsock once for the process.
void StartWinsock();

}  // namespace thrift
