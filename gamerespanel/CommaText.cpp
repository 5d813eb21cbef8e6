/*
 * Splits comma text into items, quotes a single item for writing, and compares text with ASCII
 * case folded. Split works in one pass without failing: malformed quoting still yields items.
 */
#include "CommaText.h"

#include <algorithm>

namespace commatext {
namespace {

// NUL is not a separator, so it stays inside an item.
bool IsSeparator(wchar_t c) { return c == L',' || (c >= 1 && c <= L' '); }

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

// For example, a, "b,""c"d gives two items: a and b,"cd. A quote opens quoting only at the start
// of an item, an unclosed one runs to the end of the text, and "" alone gives nothing.
std::vector<std::wstring> Split(std::wstring_view s) {
  std::vector<std::wstring> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSeparator(s[i])) ++i;
    if (i >= s.size()) break;
    std::wstring item;
    if (s[i] == L'"') {
      ++i;
      while (i < s.size()) {
        if (s[i] == L'"') {
          if (i + 1 < s.size() && s[i + 1] == L'"') {
            item += L'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += s[i++];
      }
    }
    // Text glued to a closing quote belongs to the same item.
    while (i < s.size() && !IsSeparator(s[i])) item += s[i++];
    if (!item.empty()) out.push_back(std::move(item));
  }
  return out;
}

std::wstring QuoteItem(std::wstring_view item) {
  if (item.find_first_of(L",\"") == std::wstring_view::npos) return std::wstring(item);
  std::wstring quoted = L"\"";
  for (const wchar_t c : item) {
    if (c == L'"') quoted += L'"';
    quoted += c;
  }
  return quoted + L"\"";
}

int CompareTextAscii(std::wstring_view a, std::wstring_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wchar_t x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text sorts first: "ab" before "ABC".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameTextAscii(std::wstring_view a, std::wstring_view b) { return CompareTextAscii(a, b) == 0; }

}  // namespace commatext
