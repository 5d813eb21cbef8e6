#pragma once
// MD5 (RFC 1321) as a pure core: Init, Update, Final. No windows.h, so it builds natively too.
#include <cstddef>
#include <cstdint>

namespace codec {

struct Md5State {
  uint32_t h[4];
  uint64_t length;  // bytes hashed so far
  uint8_t buffer[64];
};

void Md5Init(Md5State& state);
void Md5Update(Md5State& state, const void* data, size_t size);
void Md5Final(Md5State& state, uint8_t digest[16]);
void Md5(const void* data, size_t size, uint8_t digest[16]);

}  // namespace codec
