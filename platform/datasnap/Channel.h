#pragma once
// A byte stream to and from the server. Plain C++: the socket, the filters and the tests'
// in-memory peers all implement it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace datasnap {

class ByteChannel {
 public:
  virtual ~ByteChannel() = default;
  // Reads between 1 and size bytes; throws ProtocolError when the peer closed, the read timed
  // out or the stream broke. Never returns 0.
  virtual std::size_t Read(std::uint8_t* buf, std::size_t size) = 0;
  // Sends one whole message (the filter layer makes it one frame).
  virtual void Write(std::string_view bytes) = 0;
};

// The connection to the server under the filters: a byte stream whose reads and writes end at a
// deadline.
class Transport : public ByteChannel {
 public:
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;
  // Reads and writes after this moment fail with a time-out (ProtocolError); none waits as long
  // as it takes.
  virtual void SetDeadline(Deadline deadline) = 0;
  // Ends both directions at once, so a peer that still sends cannot hold a read.
  virtual void Shutdown() = 0;
};

// Reads exactly size bytes.
void ReadExact(ByteChannel& channel, std::uint8_t* buf, std::size_t size);

}  // namespace datasnap
