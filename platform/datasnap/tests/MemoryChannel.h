#pragma once
// An in-memory peer: replies are fixed bytes handed out a few at a time (so every read path
// sees split input), requests are captured. Running out of reply is a lost connection.
#include <algorithm>
#include <cstring>
#include <string>

#include "datasnap/Channel.h"
#include "datasnap/DsError.h"

class MemoryChannel : public datasnap::ByteChannel {
 public:
  explicit MemoryChannel(std::string reply, std::size_t step = 3) : reply_(std::move(reply)), step_(step) {}
  std::size_t Read(std::uint8_t* buf, std::size_t size) override {
    if (pos_ == reply_.size()) throw datasnap::ProtocolError(L"Connection lost.");
    const std::size_t n = std::min({size, step_, reply_.size() - pos_});
    std::memcpy(buf, reply_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  void Write(std::string_view bytes) override { written.append(bytes); }
  std::string written;

 private:
  std::string reply_;
  std::size_t step_;
  std::size_t pos_ = 0;
};

inline std::string Hex(std::string_view s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}

inline std::string Unhex(std::string_view h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size();) {
    if (h[i] == ' ') { ++i; continue; }
    out.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}
