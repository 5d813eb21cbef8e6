#pragma once
// Text in a code page (the servers' ANSI text, code page 936 by default) to and from UTF-16.
// The conversion is a platform call; CodePageWin.cpp makes it on Windows, CodePageNative.cpp in
// the native (fuzz) build, so the codecs that need it stay free of windows.h.
#include <string>
#include <string_view>

namespace datasnap {

constexpr unsigned kDefaultAnsiCodePage = 936;

// Bytes that do not form a character of the code page become U+FFFD or the page's default.
std::wstring CodePageToUtf16(unsigned codePage, std::string_view bytes);
std::string Utf16ToCodePage(unsigned codePage, std::wstring_view text);

}  // namespace datasnap
