#pragma once
// Text in a code page (the servers' ANSI text, code page 936 by default) to and from UTF-16,
// through the base layer's conversion, which keeps the platform call out of the codecs.
#include <string>
#include <string_view>

#include "base/Text.h"

namespace datasnap {

constexpr unsigned kDefaultAnsiCodePage = 936;

// Bytes that do not form a character of the code page become U+FFFD or the page's default.
inline std::wstring CodePageToUtf16(unsigned codePage, std::string_view bytes) {
  return base::CodePageToWide(codePage, bytes);
}
inline std::string Utf16ToCodePage(unsigned codePage, std::wstring_view text) {
  return base::WideToCodePage(codePage, text);
}

}  // namespace datasnap
