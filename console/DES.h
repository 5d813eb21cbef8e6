#pragma once
// Single DES (standard tables, ECB, one 8-byte block at a time) for short texts stored as hex,
// and the hex text helpers. Byte strings are in the ANSI code page; callers convert texts.
#include <string>
#include <string_view>

enum class TDesMode { dmEncry, dmDecry };

// Pads with NUL bytes to whole blocks; a text whose last byte is NUL is refused (base::Error).
std::string EncryStr(std::string_view str, std::string_view key);
// Ignores a trailing partial block and removes the NUL bytes at the end.
std::string DecryStr(std::string_view str, std::string_view key);
std::string DESEncrypt(std::string_view str, std::string_view key);
std::string DESDecrypt(std::string_view hex, std::string_view key);

// Each byte as two upper-case hex digits.
std::string StrToHex(std::string_view s);
// The bytes back; lower-case digits too. Raises base::Error for an odd length or a non-hex pair.
std::string HexToStr(std::string_view s);
std::string HexToStr(const char* buffer, size_t length);
