#pragma once
// A byte stream under the protocol. Plain C++ (no windows.h).
#include <cstddef>
#include <cstdint>

namespace thrift {

class TTransport {
 public:
  virtual ~TTransport() = default;
  // Reads at least one and at most size bytes; 0 only at the end of the stream.
  virtual std::size_t Read(std::uint8_t* buf, std::size_t size) = 0;
  virtual void Write(const std::uint8_t* buf, std::size_t size) = 0;
  virtual void Flush() {}

  // Reads exactly size bytes; a stream that ends first raises EndOfFile.
  void ReadAll(std::uint8_t* buf, std::size_t size);
};

}  // namespace thrift
