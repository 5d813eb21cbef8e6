/*
 * Turns the bytes of a filter file into lower-cased patterns and tests relative paths against
 * them. Parsing checks the length prefix, finds a terminator, then splits the text at each bar.
 * Matching is case-sensitive, so it relies on the caller passing a path that is already
 * lower-cased.
 */
#include "ExcludeFilter.h"

#include <cstring>

namespace dth {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::wstring LowerAscii(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return text;
}

FilterFileStatus ParseFilterFile(const uint8_t* data, size_t size, std::wstring* text,
                                 std::vector<std::wstring>* patterns) {
  text->clear();
  patterns->clear();
  if (size < 6) return FilterFileStatus::Corrupt;
  uint32_t used;
  std::memcpy(&used, data, 4);
  if (size < used) return FilterFileStatus::Corrupt;
  if (used < 6) return FilterFileStatus::Unverified;
  // Search backwards from the last whole character within the used length for the terminator.
  const size_t chars = (used - 4) / 2;
  // nul == chars means no terminator was found. With used = 10 there are 3 characters, at offsets
  // 4, 6 and 8.
  size_t nul = chars;
  for (size_t k = chars; k-- > 0;) {
    if (data[4 + 2 * k] == 0 && data[5 + 2 * k] == 0) {
      nul = k;
      break;
    }
  }
  if (nul == chars) return FilterFileStatus::Unverified;
  // The text ends at the first NUL, even when the backward search stopped at a later one.
  for (size_t k = 0; k < nul; ++k) {
    const wchar_t c = static_cast<wchar_t>(data[4 + 2 * k] | (data[5 + 2 * k] << 8));
    if (c == 0) break;
    text->push_back(c);
  }
  if (text->empty()) return FilterFileStatus::Empty;
  const std::wstring lower = LowerAscii(*text);
  size_t start = 0;
  for (;;) {
    const size_t bar = lower.find(L'|', start);
    // Empty pieces are kept, so "a||b" gives three patterns; MatchExcludeFilter skips the empty
    // one.
    patterns->push_back(lower.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
    if (bar == std::wstring::npos) break;
    start = bar + 1;
  }
  return FilterFileStatus::Ok;
}

// A pattern naming a folder also covers what lies below it: "data" matches "data\x.pak" but not
// "database".
bool MatchPattern(const wchar_t* pat, const wchar_t* path) {
  size_t i = 0, j = 0;
  for (;;) {
    // At the end of the path a leftover star or separator still counts as a match, so "data\*"
    // matches the folder "data" itself.
    if (path[j] == 0) return pat[i] == 0 || pat[i] == L'*' || IsSeparator(pat[i]);
    if (pat[i] == 0) return false;
    wchar_t matched;
    if (pat[i] == L'*') {
      while (pat[i] == L'*' || pat[i] == L'?') ++i;
      if (pat[i] == 0) return true;
      // Sought forward within the current path component, without backtracking.
      size_t k = j;
      while (path[k] && path[k] != pat[i] && !IsSeparator(path[k])) ++k;
      // The first hit is final: "*.pak" fails on "a.b.pak", because the star stops at the first
      // dot and "p" then meets "b".
      if (path[k] != pat[i]) return false;
      matched = pat[i];
      j = k + 1;
      ++i;
    } else if (pat[i] == L'?' || pat[i] == path[j]) {
      matched = pat[i];
      ++i;
      ++j;
    } else {
      return false;
    }
    if (IsSeparator(matched) && (path[j] == 0 || pat[i] == 0 || pat[i] == L'*')) return true;
    if (pat[i] == 0 && IsSeparator(path[j])) return true;
  }
}

bool MatchExcludeFilter(const std::vector<std::wstring>& patterns, const std::wstring& path) {
  for (const std::wstring& p : patterns)
    if (!p.empty() && MatchPattern(p.c_str(), path.c_str())) return true;
  return false;
}

}  // namespace dth
