/*
 * Compares, trims, replaces, parses numbers and splits paths on wide text. Parsing reports bad
 * input as an empty optional or the caller's default and does not throw for it. The path functions
 * look only at the characters and not at the disk, and they take both slashes as separators
 * through IsSeparator.
 */
#include "base/Text.h"

#include <cerrno>
#include <cwchar>
#include <limits>

namespace base {

bool SameText(std::wstring_view a, std::wstring_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

bool StartsText(std::wstring_view prefix, std::wstring_view text) {
  return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

namespace {
// Everything up to the space counts, so tabs, line ends and NUL are trimmed too.
bool IsBlank(wchar_t c) { return c <= L' '; }
}  // namespace

std::wstring TrimLeft(std::wstring_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::wstring(s.substr(i));
}

std::wstring TrimRight(std::wstring_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::wstring(s.substr(0, n));
}

std::wstring Trim(std::wstring_view s) { return TrimLeft(TrimRight(s)); }

std::optional<int64_t> TryStrToInt64(std::wstring_view s) {
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (s[i] == L'-' || s[i] == L'+') {
    negative = s[i] == L'-';
    ++i;
  }
  int base = 10;
  // The prefix follows the sign, so "-$10" is -16.
  if (i < s.size() && s[i] == L'$') {
    base = 16, ++i;
  } else if (i + 1 < s.size() && s[i] == L'0' && (s[i + 1] == L'x' || s[i + 1] == L'X')) {
    base = 16, i += 2;
  }
  // A bare sign or prefix, such as "-" or "0x", has no digits and is refused.
  if (i >= s.size()) return std::nullopt;
  uint64_t value = 0;
  // The negative side reaches one further: 9223372036854775808 fits only with a minus.
  const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                  : uint64_t(std::numeric_limits<int64_t>::max());
  for (; i < s.size(); ++i) {
    const wchar_t c = s[i];
    int digit;
    if (c >= L'0' && c <= L'9') {
      digit = c - L'0';
    } else if (base == 16 && c >= L'a' && c <= L'f') {
      digit = c - L'a' + 10;
    } else if (base == 16 && c >= L'A' && c <= L'F') {
      digit = c - L'A' + 10;
    } else {
      return std::nullopt;
    }
    // Tested before multiplying, so value cannot wrap. With 922337203685477580 read so far, a
    // positive number may end in 7 but not in 8, as (limit - 8) / 10 is 922337203685477579.
    if (value > (limit - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  // Negated while unsigned, since the size of the smallest int64_t does not fit the signed type.
  return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

std::optional<int32_t> TryStrToInt(std::wstring_view s) {
  const auto v = TryStrToInt64(s);
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*v);
}

int32_t StrToIntDef(std::wstring_view s, int32_t def) { return TryStrToInt(s).value_or(def); }
int64_t StrToInt64Def(std::wstring_view s, int64_t def) { return TryStrToInt64(s).value_or(def); }

std::wstring ReplaceAll(std::wstring_view s, std::wstring_view from, std::wstring_view to) {
  std::wstring out;
  // An empty pattern would match without moving forward, and the loop would not end.
  if (from.empty()) return std::wstring(s);
  size_t pos = 0;
  for (;;) {
    const size_t hit = s.find(from, pos);
    if (hit == std::wstring_view::npos) break;
    out.append(s.substr(pos, hit - pos)).append(to);
    // Goes on behind the match in the source, so inserted text is not searched again: "aaa" with
    // "aa" replaced by "b" gives "ba".
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

namespace {
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
size_t LastDelimiter(std::wstring_view path, bool withDrive) {
  // i stays one past the character tested, so the unsigned counter can stop at 0.
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1]) || (withDrive && path[i - 1] == L':')) return i - 1;
  }
  return std::wstring_view::npos;
}
}  // namespace

std::wstring IncludeTrailingBackslash(std::wstring_view path) {
  std::wstring out(path);
  // A closing forward slash is accepted as it is; an empty path becomes a single backslash.
  if (out.empty() || !IsSeparator(out.back())) out.push_back(L'\\');
  return out;
}

std::wstring ExcludeTrailingBackslash(std::wstring_view path) {
  std::wstring out(path);
  if (!out.empty() && IsSeparator(out.back())) out.pop_back();
  return out;
}

std::wstring ExtractFilePath(std::wstring_view path) {
  const size_t i = LastDelimiter(path, true);
  return i == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, i + 1));
}

std::wstring ExtractFileDir(std::wstring_view path) {
  const size_t i = LastDelimiter(path, true);
  if (i == std::wstring_view::npos) return {};
  // Keep the separator of a root ("C:\") so the result still names the root.
  const bool root = i > 0 && path[i - 1] == L':' && IsSeparator(path[i]);
  // "C:a.txt" gives "C:", "C:\a.txt" gives "C:\", and "C:\dir\a.txt" gives "C:\dir".
  if (path[i] == L':' || root) return std::wstring(path.substr(0, i + 1));
  return std::wstring(path.substr(0, i));
}

std::wstring ExtractFileName(std::wstring_view path) {
  const size_t i = LastDelimiter(path, true);
  return std::wstring(i == std::wstring_view::npos ? path : path.substr(i + 1));
}

std::wstring ExtractFileExt(std::wstring_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    const wchar_t c = path[i - 1];
    if (c == L'.') return std::wstring(path.substr(i - 1));
    // A dot in a folder name is no extension, so "C:\v1.2\readme" gives an empty result.
    if (IsSeparator(c) || c == L':') break;
  }
  return {};
}

std::wstring ExtractFileDrive(std::wstring_view path) {
  if (path.size() >= 2 && path[1] == L':') return std::wstring(path.substr(0, 2));
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // "\\server\share": up to the separator after the share name.
    size_t seps = 0;
    for (size_t i = 2; i < path.size(); ++i) {
      // The second separator ends the share name: "\\srv\data\x" gives "\\srv\data". With fewer,
      // the whole path is returned.
      if (IsSeparator(path[i]) && ++seps == 2) return std::wstring(path.substr(0, i));
    }
    return std::wstring(path);
  }
  return {};
}

}  // namespace base
