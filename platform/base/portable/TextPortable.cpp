// Text.h's platform half for builds without the Windows API (the native fuzz build): code pages
// through iconv, case by the C library, the locale compare by code unit. The Windows build uses
// TextWin.cpp instead.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <memory>
#include <string>

#include "base/Text.h"
#include "base/Utf.h"

namespace base {
namespace {

constexpr unsigned kAnsiCodePage = 936;  // what the suite's machines use as ANSI
constexpr unsigned kUtf8CodePage = 65001;

std::string IconvName(unsigned codePage) { return "CP" + std::to_string(codePage == 0 ? kAnsiCodePage : codePage); }

// Bytes iconv cannot take become `bad` and conversion goes on, as the system's converters do.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view bad) {
  const iconv_t opened = iconv_open(to, from);
  if (opened == reinterpret_cast<iconv_t>(-1)) return std::string(bad);
  const std::unique_ptr<void, int (*)(iconv_t)> cd(opened, iconv_close);
  std::string out;
  char buffer[256];
  auto* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    const size_t r = iconv(cd.get(), &src, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      out.append(bad);
      ++src, --left;
    }
  }
  return out;
}

wchar_t MapUnit(wchar_t c, bool upper) {
  if (c >= 0xD800 && c <= 0xDFFF) return c;  // half of a pair: no case of its own
  return static_cast<wchar_t>(upper ? std::towupper(static_cast<wint_t>(c)) : std::towlower(static_cast<wint_t>(c)));
}

int CompareUnits(std::wstring_view a, std::wstring_view b, bool ignoreCase) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wchar_t x = ignoreCase ? MapUnit(a[i], true) : a[i];
    const wchar_t y = ignoreCase ? MapUnit(b[i], true) : b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::wstring MapCase(std::wstring_view s, bool upper) {
  std::wstring out(s);
  for (auto& c : out) c = MapUnit(c, upper);
  return out;
}

}  // namespace

std::wstring CodePageToWide(unsigned codePage, std::string_view bytes) {
  if (codePage == kUtf8CodePage) return Utf8ToWide(bytes);
  return Utf8ToWide(Convert("UTF-8", IconvName(codePage).c_str(), bytes, "\xEF\xBF\xBD"));
}

std::string WideToCodePage(unsigned codePage, std::wstring_view wide) {
  if (codePage == kUtf8CodePage) return WideToUtf8(wide);
  return Convert(IconvName(codePage).c_str(), "UTF-8", WideToUtf8(wide), "?");
}

std::wstring AnsiToWide(std::string_view ansi) { return CodePageToWide(0, ansi); }
std::string WideToAnsi(std::wstring_view wide) { return WideToCodePage(0, wide); }

int CompareText(std::wstring_view a, std::wstring_view b) { return CompareUnits(a, b, true); }
int CompareLocaleText(std::wstring_view a, std::wstring_view b, bool caseSensitive) {
  return CompareUnits(a, b, !caseSensitive);
}

std::wstring UpperCase(std::wstring_view s) { return MapCase(s, true); }
std::wstring LowerCase(std::wstring_view s) { return MapCase(s, false); }

}  // namespace base
