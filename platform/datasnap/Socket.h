#pragma once
// A TCP client socket as the transport of a connection.
#include <string>

#include "Channel.h"
#include "base/UniqueHandle.h"

namespace datasnap {

class SocketChannel : public Transport {
 public:
  // Connecting ends at the deadline too.
  SocketChannel(const std::wstring& host, unsigned short port, Deadline deadline);
  void SetDeadline(Deadline deadline) override { deadline_ = deadline; }
  void Shutdown() override;

  std::size_t Read(std::uint8_t* buf, std::size_t size) override;
  void Write(std::string_view bytes) override;

 private:
  base::UniqueSocket socket_;
  Deadline deadline_;
};

}  // namespace datasnap
