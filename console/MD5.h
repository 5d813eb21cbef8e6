#pragma once
// MD5 message digest (RFC 1321) over byte strings; texts are hashed in the ANSI code page.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/Md5.h"

// State, byte count and input buffer of one digest; cleared after the final step.
using MD5Context = codec::Md5State;
using MD5Digest = std::array<uint8_t, 16>;

void MD5Init(MD5Context& ctx);
void MD5Update(MD5Context& ctx, const void* data, size_t length);
void MD5Final(MD5Context& ctx, MD5Digest& digest);

MD5Digest StrToMD5(std::string_view s);
std::string ViewMD5(const MD5Digest& digest);  // 32 lower-case hex digits
std::string StrToMD5Str(std::string_view s);
std::string MD5Encrypt(std::string_view s);
// UTF-16 text is converted to the ANSI code page first.
std::string MD5Encrypt(std::wstring_view s);
