#pragma once
// A TCP client socket as a ByteChannel: connect with a time-out, reads bounded by the
// communication time-out (0 = none).
#include <string>

#include "Channel.h"
#include "base/UniqueHandle.h"

namespace datasnap {

class SocketChannel : public ByteChannel {
 public:
  SocketChannel(const std::wstring& host, unsigned short port, int connectTimeoutMs);
  void SetReadTimeout(int ms) { readTimeoutMs_ = ms; }
  void Shutdown();

  std::size_t Read(std::uint8_t* buf, std::size_t size) override;
  void Write(std::string_view bytes) override;

 private:
  base::UniqueSocket socket_;
  int readTimeoutMs_ = 0;
};

}  // namespace datasnap
