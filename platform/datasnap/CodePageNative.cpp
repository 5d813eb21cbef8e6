// The native build's code pages through iconv. Text is held as UTF-16 code units whatever the
// width of wchar_t.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "CodePage.h"

namespace datasnap {

namespace {

std::string Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  // A page name iconv does not know yields empty text, not an error.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  char buf[4096];
  // iconv wants a non-const pointer but only advances it.
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    std::size_t room = sizeof buf;
    const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, dst);
    // Output made before the stop is already appended. E2BIG only means buf is full, so the loop
    // goes on with the remaining input.
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An invalid or cut sequence: skip one unit of the input and put a replacement out.
      const std::size_t unit = std::string_view(from).starts_with("UTF-16") ? 2 : 1;
      // EINVAL means the input ends inside a character, so the whole tail becomes one replacement.
      // Otherwise one unit is skipped, which guarantees progress.
      const std::size_t skip = errno == EINVAL ? left : std::min(unit, left);
      src += skip;
      left -= skip;
      out += std::string_view(to).starts_with("UTF-16") ? std::string("\xFD\xFF", 2) : std::string("?");
    }
  }
  iconv_close(cd);
  return out;
}

std::string PageName(unsigned codePage) {
  if (codePage == 936) return "GBK";
  if (codePage == 65001) return "UTF-8";
  if (codePage == 1252) return "CP1252";
  return "CP" + std::to_string(codePage);
}

}  // namespace

// Naming the byte order keeps iconv from putting a byte order mark in front. Each pair of bytes
// becomes one element, so a character beyond U+FFFF takes two elements even where wchar_t is 32
// bits wide.
std::wstring CodePageToUtf16(unsigned codePage, std::string_view bytes) {
  const std::string units = Convert("UTF-16LE", PageName(codePage).c_str(), bytes);
  std::wstring out;
  for (std::size_t i = 0; i + 1 < units.size(); i += 2)
    out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(units[i]) |
                                       (static_cast<unsigned char>(units[i + 1]) << 8)));
  return out;
}

std::string Utf16ToCodePage(unsigned codePage, std::wstring_view text) {
  std::string units;
  for (wchar_t c : text) {
    // Keeps the low 16 bits; the low byte goes first to match UTF-16LE.
    const unsigned u = static_cast<unsigned>(c) & 0xFFFF;
    units.push_back(static_cast<char>(u & 0xFF));
    units.push_back(static_cast<char>(u >> 8));
  }
  return Convert(PageName(codePage).c_str(), "UTF-16LE", units);
}

}  // namespace datasnap
