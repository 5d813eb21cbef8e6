/*
 * Gives codec tests a byte stream held in memory: reads consume one string from the front while
 * writes gather in another, and two helpers turn bytes into hex text and back.
 */
#pragma once
// A transport over a byte string, for codec tests.
#include <algorithm>
#include <string>
#include <string_view>

#include "thrift/Transport.h"

namespace thrift_test {

class MemoryTransport : public thrift::TTransport {
 public:
  explicit MemoryTransport(std::string input = {}) : in_(std::move(input)) {}
  // A read past the remaining input is shortened to what is left; once all is consumed it returns
  // 0, which the base class defines as the end of the stream.
  std::size_t Read(std::uint8_t* buf, std::size_t size) override {
    const std::size_t n = std::min(size, in_.size() - pos_);
    std::copy_n(in_.data() + pos_, n, buf);
    pos_ += n;
    return n;
  }
  void Write(const std::uint8_t* buf, std::size_t size) override { out_.append(reinterpret_cast<const char*>(buf), size); }
  const std::string& Written() const { return out_; }
  std::size_t Left() const { return in_.size() - pos_; }

 private:
  std::string in_;
  std::size_t pos_ = 0;
  std::string out_;
};

inline std::string ToHex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

inline std::string FromHex(std::string_view hex) {
  std::string out;
  // Setting bit 0x20 folds letters to lower case, so both 'F' and 'f' give 15. The loop below
  // drops an odd last digit.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
  return out;
}

}  // namespace thrift_test
