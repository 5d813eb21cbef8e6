/*
 * Turns the texts of list cells into values that sort correctly. Versions are cut into integer
 * parts and compared from the left. Date-times are split at the first blank, and each half goes
 * through SplitNumbers, which accepts plain digits alone, before the calendar and clock checks.
 * Bad numbers count as 0, while a bad date or time gives no value, so the caller can tell it from
 * a real one.
 */
#include "ListSortKeys.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "base/Text.h"

namespace listsort {

int64_t NumberKey(std::wstring_view text) { return base::StrToInt64Def(text, 0); }

namespace {

// Yields at least one part, even for an empty text; "1..2" gives 1, 0, 2.
std::vector<int64_t> VersionParts(std::wstring_view text) {
  std::vector<int64_t> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find(L'.', start);
    parts.push_back(base::StrToInt64Def(text.substr(start, dot == std::wstring_view::npos ? std::wstring_view::npos : dot - start), 0));
    if (dot == std::wstring_view::npos) return parts;
    start = dot + 1;
  }
}

}  // namespace

// Folding the parts into one number (last + previous x 65536 + ...) would put "2.0" before
// "1.9.5" and overflow on long or large parts; comparing part by part gives the same order
// wherever that folding is right.
int CompareVersions(std::wstring_view a, std::wstring_view b) {
  const std::vector<int64_t> pa = VersionParts(a), pb = VersionParts(b);
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    // Padding with zeros makes "1.2" equal to "1.2.0", while "1.10" comes after "1.9" because 10 >
    // 9.
    const int64_t x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

namespace {

// Splits at the separator; every part must be 1 to `maxDigits` decimal digits.
bool SplitNumbers(std::wstring_view text, wchar_t separator, size_t maxDigits, std::vector<int>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    const std::wstring_view part = text.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start);
    // The length limit also keeps `value` from overflowing; the callers here allow 4 digits at
    // most.
    if (part.empty() || part.size() > maxDigits) return false;
    int value = 0;
    for (wchar_t c : part) {
      if (c < L'0' || c > L'9') return false;
      value = value * 10 + (c - L'0');
    }
    out.push_back(value);
    if (end == std::wstring_view::npos) return true;
    start = end + 1;
  }
}

std::optional<TDateTime> ParseDate(std::wstring_view text, const TFormatSettings& settings) {
  std::vector<int> parts;
  if (!SplitNumbers(text, settings.DateSeparator, 4, parts) || parts.size() != 3) return std::nullopt;
  // The order of year, month and day follows the short date format.
  std::wstring order;
  for (wchar_t c : settings.ShortDateFormat) {
    const wchar_t l = static_cast<wchar_t>(std::towlower(c));
    // The first appearance of each letter counts: "dd/mm/yyyy" gives "dmy", "yyyy-mm-dd" gives
    // "ymd".
    if ((l == L'y' || l == L'm' || l == L'd') && order.find(l) == std::wstring::npos) order += l;
  }
  // A format that lacks one of the three letters falls back to year, month, day.
  if (order.size() != 3) order = L"ymd";
  int y = 0, m = 0, d = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (order[i] == L'y') y = parts[i];
    if (order[i] == L'm') m = parts[i];
    if (order[i] == L'd') d = parts[i];
  }
  // Two-digit years are placed between 1950 and 2049: 49 becomes 2049 and 50 becomes 1950.
  if (y < 100) y += y < 50 ? 2000 : 1900;
  TDateTime result;
  if (!TryEncodeDate(y, m, d, result)) return std::nullopt;
  return result;
}

std::optional<TDateTime> ParseTime(std::wstring_view text, const TFormatSettings& settings) {
  int msec = 0;
  if (const size_t dot = text.find(L'.'); dot != std::wstring_view::npos) {
    std::vector<int> ms;
    // The digits after the dot are a count of milliseconds: ".250" gives 250.
    if (!SplitNumbers(text.substr(dot + 1), L'.', 3, ms) || ms.size() != 1) return std::nullopt;
    msec = ms[0];
    text = text.substr(0, dot);
  }
  std::vector<int> parts;
  // Seconds may be missing, hours and minutes may not; "8:05" is read as 8:05:00.
  if (!SplitNumbers(text, settings.TimeSeparator, 2, parts) || parts.size() < 2 || parts.size() > 3) return std::nullopt;
  TDateTime result;
  if (!TryEncodeTime(parts[0], parts[1], parts.size() == 3 ? parts[2] : 0, msec, result)) return std::nullopt;
  return result;
}

}  // namespace

std::optional<TDateTime> TryParseDateTime(std::wstring_view text, const TFormatSettings& settings) {
  const std::wstring trimmed = base::Trim(text);
  if (trimmed.empty()) return std::nullopt;
  const size_t blank = trimmed.find(L' ');
  if (blank == std::wstring::npos) {
    // The date is tried first, so a text that fits both forms counts as a date.
    if (auto date = ParseDate(trimmed, settings)) return date;
    return ParseTime(trimmed, settings);
  }
  auto date = ParseDate(std::wstring_view(trimmed).substr(0, blank), settings);
  // The trim lets several blanks stand between date and time.
  auto time = ParseTime(base::Trim(std::wstring_view(trimmed).substr(blank + 1)), settings);
  // Both halves must be good; a date followed by an unreadable rest is rejected as a whole.
  if (!date || !time) return std::nullopt;
  return *date + *time;
}

}  // namespace listsort
