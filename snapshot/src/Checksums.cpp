/*
 * Computes the raw CRC-32 register and the weighted byte sum of a run of memory. A long run sends
 * its 16-byte blocks through the carry-less multiply fold and the rest through the tables. Both
 * work on the same raw register, so one continues where the other stopped.
 */
#include "Checksums.h"

#include <cstring>

namespace dth {
namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 16>;

// t[k][b] is what byte b adds to the register when k more bytes follow it; each table pushes the
// one before through a zero byte. For b = 0x80, seven shifts leave 1 and the eighth gives
// t[0][0x80] = 0xEDB88320.
constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][b] = c;
  }
  for (uint32_t b = 0; b < 256; ++b) {
    for (int k = 1; k < 16; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  }
  return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

// A weight is 256 times (set bits plus masks wholly contained in the byte), plus the byte: 0x07
// has 3 bits and contains 0x03 and 0x07, so 5 * 256 + 7 = 1287.
constexpr std::array<uint32_t, 256> MakeWeights() {
  std::array<uint32_t, 256> w{};
  constexpr uint32_t masks[] = {0x81, 0x03, 0x07, 0x0F, 0xFF, 0x55, 0xAA};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t v = 0;
    for (uint32_t x = b; x; x >>= 1) v += x & 1;
    for (uint32_t m : masks) v += (b & m) == m ? 1 : 0;
    w[b] = v * 256 + b;
  }
  return w;
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // little-endian target
}

}  // namespace

const std::array<uint32_t, 256> kByteWeight = MakeWeights();

uint32_t Crc32FoldClmul(uint32_t crc, const uint8_t* p, size_t size);
bool CpuHasClmul();

namespace {
// Chosen once: the carry-less multiply path where the processor has it.
const bool kUseClmul = CpuHasClmul();
}  // namespace

uint32_t Crc32UpdateTable(uint32_t crc, const void* data, size_t size);

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The fold loads 64 bytes up front and takes only multiples of 16: of 100 bytes, 96 go there and
  // 4 to the tables.
  if (kUseClmul && size >= 64) {
    const size_t bulk = size & ~size_t{15};
    crc = Crc32FoldClmul(crc, p, bulk);
    p += bulk;
    size -= bulk;
  }
  return Crc32UpdateTable(crc, p, size);
}

uint32_t Crc32UpdateTable(uint32_t crc, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Slicing-by-16: four words per step, each byte through its own table.
  while (size >= 16) {
    // The old register mixes into the first word only; that word's lowest byte has 15 bytes after
    // it, hence table 15.
    const uint32_t a = Load32(p) ^ crc, b = Load32(p + 4), c = Load32(p + 8), d = Load32(p + 12);
    crc = kCrc[15][a & 0xFF] ^ kCrc[14][(a >> 8) & 0xFF] ^ kCrc[13][(a >> 16) & 0xFF] ^ kCrc[12][a >> 24] ^
          kCrc[11][b & 0xFF] ^ kCrc[10][(b >> 8) & 0xFF] ^ kCrc[9][(b >> 16) & 0xFF] ^ kCrc[8][b >> 24] ^
          kCrc[7][c & 0xFF] ^ kCrc[6][(c >> 8) & 0xFF] ^ kCrc[5][(c >> 16) & 0xFF] ^ kCrc[4][c >> 24] ^
          kCrc[3][d & 0xFF] ^ kCrc[2][(d >> 8) & 0xFF] ^ kCrc[1][(d >> 16) & 0xFF] ^ kCrc[0][d >> 24];
    p += 16;
    size -= 16;
  }
  while (size--) crc = (crc >> 8) ^ kCrc[0][(crc ^ *p++) & 0xFF];
  return crc;
}

// The sum wraps modulo 2^32; 1 MiB of 0xFF bytes gives 0xFFF00000, which still fits.
uint32_t EntropySum(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Four independent sums keep the adds from waiting on each other.
  uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  while (size >= 32) {
    for (int k = 0; k < 32; k += 4) {
      s0 += kByteWeight[p[k]];
      s1 += kByteWeight[p[k + 1]];
      s2 += kByteWeight[p[k + 2]];
      s3 += kByteWeight[p[k + 3]];
    }
    p += 32;
    size -= 32;
  }
  while (size--) s0 += kByteWeight[*p++];
  return s0 + s1 + s2 + s3;
}


}  // namespace dth
