#pragma once
// The filter channel in front of every DataSnap socket: the 5-byte handshake, then either a
// transparent stream or frames ("0D" + big-endian length) that pass through the negotiated
// filters. Only the ZLib filter is known; a server that asks for any other fails the open.
#include <cstdint>
#include <string>

#include "Channel.h"

namespace datasnap {

class FilterChannel : public ByteChannel {
 public:
  static constexpr std::size_t kMaxFrame = 40u << 20;

  explicit FilterChannel(ByteChannel& raw) : raw_(raw) {}
  void Handshake();
  bool Compressed() const { return zlib_; }

  std::size_t Read(std::uint8_t* buf, std::size_t size) override;
  void Write(std::string_view bytes) override;

 private:
  void ReadFrame();

  ByteChannel& raw_;
  bool framed_ = false;
  bool zlib_ = false;
  std::size_t compressMoreThan_ = 1024;
  std::string pending_;
  std::size_t pendingPos_ = 0;
};

// The ZLib filter's transform of one frame: a flag byte (1 zlib data, 2 stored) and the data.
std::string ZlibFilterEncode(std::string_view data, std::size_t compressMoreThan);
std::string ZlibFilterDecode(std::string_view frame, std::size_t maxOutput);

}  // namespace datasnap
