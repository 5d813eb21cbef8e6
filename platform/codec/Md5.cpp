/*
 * Computes MD5 digests of data given in one piece or in several. Md5Init must come first, then any
 * number of Md5Update calls, then one Md5Final. The state carries the four running words, the
 * total length and the bytes that do not yet fill a 64-byte block. Full blocks go through
 * Md5Block, and the final step sends its padding through Md5Update as well.
 */
#include "codec/Md5.h"

#include <cstring>

namespace codec {
namespace {

constexpr uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kMd5R[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                           14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                           4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// Little-endian words, whatever the host's byte order.
inline uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// c must lie between 1 and 31, since a shift by 32 is undefined; the table's values run from 4 to
// 23.
inline uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

void Md5Block(uint32_t h[4], const uint8_t* block) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = Load32(block + 4 * i);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // The mask takes the word index modulo 16, so each round uses every word once in its own
      // order: i = 16 gives 81 & 15 = 1, i = 17 gives 6.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    // The old d must be saved before the words shift along, because it becomes the next a.
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kMd5K[i] + m[g], kMd5R[i]);
    a = t;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
}

}  // namespace

void Md5Init(Md5State& s) {
  s.h[0] = 0x67452301;
  s.h[1] = 0xefcdab89;
  s.h[2] = 0x98badcfe;
  s.h[3] = 0x10325476;
  s.length = 0;
}

// The length modulo 64 is also the fill level of the buffer, so no separate counter is kept. A
// partly filled buffer is completed first, then whole blocks are hashed straight from the input.
void Md5Update(Md5State& s, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t used = static_cast<size_t>(s.length & 63);
  s.length += size;
  if (used) {
    const size_t take = size < 64 - used ? size : 64 - used;
    std::memcpy(s.buffer + used, p, take);
    p += take;
    size -= take;
    used += take;
    // Still short of a block: the bytes wait in the buffer for the next call.
    if (used < 64) return;
    Md5Block(s.h, s.buffer);
  }
  while (size >= 64) {
    Md5Block(s.h, p);
    p += 64;
    size -= 64;
  }
  std::memcpy(s.buffer, p, size);
}

void Md5Final(Md5State& s, uint8_t digest[16]) {
  // Taken before padding, because the updates below raise s.length.
  const uint64_t bits = s.length * 8;
  static const uint8_t pad[64] = {0x80};
  const size_t used = static_cast<size_t>(s.length & 63);
  // Pads up to 56 modulo 64, leaving eight bytes for the length. With 3 bytes used it adds 53;
  // with 60 used it adds 60 and spills into another block. At least one byte is always added.
  Md5Update(s, pad, used < 56 ? 56 - used : 120 - used);
  uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = static_cast<uint8_t>(bits >> (8 * i));
  Md5Update(s, len, 8);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8_t>(s.h[i] >> (8 * k));
}

void Md5(const void* data, size_t size, uint8_t digest[16]) {
  Md5State s;
  Md5Init(s);
  Md5Update(s, data, size);
  Md5Final(s, digest);
}

}  // namespace codec
