/*
 * Wraps the codec's MD5 as an incremental path (init, any number of updates, final) and a one-shot
 * path for whole strings, whose digests are turned into hex text.
 */
#include "MD5.h"

#include <cstring>

#include "base/Text.h"

void MD5Init(MD5Context& ctx) { codec::Md5Init(ctx); }
void MD5Update(MD5Context& ctx, const void* data, size_t length) { codec::Md5Update(ctx, data, length); }

void MD5Final(MD5Context& ctx, MD5Digest& digest) {
  codec::Md5Final(ctx, digest.data());
  // Wiped only after the digest is out; the context needs MD5Init again before reuse.
  std::memset(&ctx, 0, sizeof ctx);
}

MD5Digest StrToMD5(std::string_view s) {
  MD5Digest digest;
  codec::Md5(s.data(), s.size(), digest.data());
  return digest;
}

std::string ViewMD5(const MD5Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string StrToMD5Str(std::string_view s) { return ViewMD5(StrToMD5(s)); }
std::string MD5Encrypt(std::string_view s) { return StrToMD5Str(s); }
std::string MD5Encrypt(std::wstring_view s) { return StrToMD5Str(base::WideToAnsi(s)); }
