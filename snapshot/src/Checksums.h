#pragma once
// Pure checksum cores: CRC-32 (zlib/ISO-HDLC), the weighted-byte "entropy" sum and MD5. No windows.h.
#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/Md5.h"

namespace dth {

// CRC-32 of several pieces taken in order equals the CRC of their concatenation:
// start from Crc32Init(), feed every piece to Crc32Update, finish with Crc32Final.
constexpr uint32_t Crc32Init() { return 0xFFFFFFFFu; }
uint32_t Crc32Update(uint32_t state, const void* data, size_t size);
constexpr uint32_t Crc32Final(uint32_t state) { return ~state; }
// The same CRC by tables only (the reference the faster path is tested against).
uint32_t Crc32UpdateTable(uint32_t state, const void* data, size_t size);
inline uint32_t Crc32(const void* data, size_t size) { return Crc32Final(Crc32Update(Crc32Init(), data, size)); }

// Weight of one byte in the entropy checksum.
extern const std::array<uint32_t, 256> kByteWeight;
// u32 sum of the byte weights of a run (at most 0xFFF0000 for 64 KiB).
uint32_t EntropySum(const void* data, size_t size);

using codec::Md5;
using codec::Md5Final;
using codec::Md5Init;
using codec::Md5State;
using codec::Md5Update;


}  // namespace dth
