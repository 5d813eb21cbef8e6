/*
 * Percent-encodes text for a query in one pass, with two entry points that differ only in whether
 * "=" and "&" are escaped too. Since "%" is itself escaped, text must be encoded once only: "%41"
 * would become "%2541".
 */
#include "NetUtils.h"

#include "base/Text.h"

namespace {

constexpr std::wstring_view kUnsafe = L" ,<>#\"{}%~|\\^[]`";

void AppendEscaped(std::wstring& out, unsigned char byte) {
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  out += L'%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

std::wstring Encode(std::wstring_view text, std::wstring_view alsoEscaped) {
  std::wstring out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    // Characters up to U+00FF skip the code page and are escaped by their own value, so U+00E9
    // gives "%E9"; higher ones may give several escapes.
    if (c > 0xFF) {
      // A surrogate pair is one character of the code page (or its replacement).
      size_t n = 1;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) n = 2;
      // The unsigned type matters: a negative char would make the shift in AppendEscaped index
      // outside the digit table.
      for (unsigned char b : base::WideToAnsi(text.substr(i, n))) AppendEscaped(out, b);
      i += n - 1;
    } else if (c < 32 || c > 126 || kUnsafe.find(c) != std::wstring_view::npos ||
               alsoEscaped.find(c) != std::wstring_view::npos) {
      AppendEscaped(out, static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::wstring UrlEncodeGBK(std::wstring_view Text) { return Encode(Text, {}); }

std::wstring UrlEncodeValueGBK(std::wstring_view Text) { return Encode(Text, L"=&"); }
