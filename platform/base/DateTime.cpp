/*
 * Converts TDateTime day counts to and from calendar fields, system times, UTC and Unix seconds,
 * and renders them as text. Decoding starts in ToTimeStamp, which rounds to whole milliseconds
 * before it splits date from time, so both halves agree; EncodeDateTime is its counterpart and
 * follows the same sign rule for early dates. System times, the clock and the zone conversions
 * build on these encoders. Text is produced by DateFormatter, which walks a format string and
 * takes separators, nested formats and AM/PM words from the settings. The replaceable clock and
 * the module-wide settings are the shared state.
 */
#include "base/DateTime.h"

#include <windows.h>

#include <atomic>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <mutex>

#include "base/Error.h"

namespace {

constexpr int kDateDelta = 693594;  // days from 0001-01-01 to 1899-12-30

// Century years are leap years only when divisible by 400: 1900 is not, 2000 is.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The month must already be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Milliseconds split into a day number (days since 0001-01-01 plus one, as the platform's time stamp)
// and the time of day. A negative value's time of day counts away from midnight, as the platform does.
struct TimeStamp {
  int64_t date;
  int64_t time;
};

// Rounding comes before the split, so a positive time less than half a millisecond short of
// midnight carries into the next day. For -1.25 the division truncates to day -1 and the absolute
// remainder is 21600000 ms, which reads as 1899-12-29 06:00.
TimeStamp ToTimeStamp(TDateTime value) {
  const int64_t ms = static_cast<int64_t>(std::llround(value * kMSecsPerDay));
  return {kDateDelta + ms / kMSecsPerDay, std::llabs(ms) % kMSecsPerDay};
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // The month is tested before DaysInMonth uses it as an index. On failure result is left
  // untouched.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  int64_t days = day;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  const int64_t y = year - 1;
  // Adds the full years before this one with their leap days. For 2000-03-01, day 61 of its year,
  // that is 61 + 730119 = 730180, and taking off kDateDelta leaves 36586.
  days += y * 365 + y / 4 - y / 100 + y / 400;
  result = static_cast<TDateTime>(days - kDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
  result = static_cast<TDateTime>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / kMSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) throw base::Error(L"Invalid argument to date encode");
  return result;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime result;
  if (!TryEncodeTime(hour, min, sec, msec, result)) throw base::Error(L"Invalid argument to time encode");
  return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  const TDateTime date = EncodeDate(year, month, day);
  const TDateTime time = EncodeTime(hour, min, sec, msec);
  // Below zero the fraction counts away from midnight: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
  // Adding would give -0.75, which decodes as 1899-12-30 18:00.
  return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t n = ToTimeStamp(value).date;  // day 1 = 0001-01-01
  // Values before 0001-01-01 have no calendar date here and yield three zeros.
  if (n <= 0) {
    year = month = day = 0;
    return;
  }
  // Count from zero, so the divisions below land in the right 400, 100, 4 and 1-year blocks.
  --n;
  int64_t y = 1;
  const int64_t d400 = 146097, d100 = 36524, d4 = 1461;
  y += (n / d400) * 400;
  n %= d400;
  int64_t i = n / d100;
  // The last day of a 400-year block would start a fifth century: 2000-12-31 leaves n = 146096,
  // and 146096 / 36524 is 4. Holding it at 3 keeps the day in its block.
  if (i == 4) i = 3;
  y += i * 100;
  n -= i * d100;
  y += (n / d4) * 4;
  n %= d4;
  i = n / 365;
  // The same for the 366th day of a leap year: 1460 / 365 is 4, but the day belongs to the fourth
  // year.
  if (i == 4) i = 3;
  y += i;
  n -= i * 365;
  year = static_cast<int>(y);
  month = 1;
  while (n >= DaysInMonth(year, month)) n -= DaysInMonth(year, month++);
  day = static_cast<int>(n) + 1;
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  int64_t t = ToTimeStamp(value).time;
  msec = static_cast<int>(t % 1000);
  t /= 1000;
  sec = static_cast<int>(t % 60);
  t /= 60;
  min = static_cast<int>(t % 60);
  hour = static_cast<int>(t / 60);
}

// Day 1, 0001-01-01, gives 2 for Monday; 1899-12-30 is day 693594, leaves 6 and gives 7 for
// Saturday.
int DayOfWeek(TDateTime value) { return static_cast<int>(ToTimeStamp(value).date % 7) + 1; }

TDateTime SystemTimeToDateTime(const _SYSTEMTIME& st) {
  return EncodeDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

void DateTimeToSystemTime(TDateTime value, _SYSTEMTIME& st) {
  int y, m, d, h, n, s, z;
  DecodeDate(value, y, m, d);
  DecodeTime(value, h, n, s, z);
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(value) - 1);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(n);
  st.wSecond = static_cast<WORD>(s);
  st.wMilliseconds = static_cast<WORD>(z);
}

namespace {
std::atomic<NowSource> gNowSource{nullptr};
}  // namespace

void SetNowSource(NowSource source) noexcept { gNowSource = source; }

TDateTime Now() {
  // Loaded once, so the pointer tested is the one called even if another thread replaces it
  // meanwhile.
  if (const NowSource source = gNowSource.load()) return source();
  SYSTEMTIME st;
  GetLocalTime(&st);
  return SystemTimeToDateTime(st);
}

TDateTime Date() { return std::floor(Now()); }

TDateTime LocalToUtc(TDateTime local, const _TIME_ZONE_INFORMATION* zone) {
  SYSTEMTIME in, out;
  DateTimeToSystemTime(local, in);
  base::ThrowLastErrorIf(!TzSpecificLocalTimeToSystemTime(zone, &in, &out), L"Convert local time to UTC");
  return SystemTimeToDateTime(out);
}

TDateTime UtcToLocal(TDateTime utc, const _TIME_ZONE_INFORMATION* zone) {
  SYSTEMTIME in, out;
  DateTimeToSystemTime(utc, in);
  base::ThrowLastErrorIf(!SystemTimeToTzSpecificLocalTime(zone, &in, &out), L"Convert UTC to local time");
  return SystemTimeToDateTime(out);
}

// Most seconds have no exact day fraction in a double, so the product is rounded rather than
// truncated. 25569.5 gives 43200; times before 1970 are negative.
int64_t DateTimeToUnix(TDateTime utc) { return std::llround((utc - kUnixDateDelta) * 86400.0); }

TDateTime UnixToDateTime(int64_t seconds) { return kUnixDateDelta + static_cast<double>(seconds) / 86400.0; }

namespace {

std::wstring LocaleText(LCTYPE type, const wchar_t* fallback) {
  wchar_t buffer[128];
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
  return n > 1 ? std::wstring(buffer, static_cast<size_t>(n - 1)) : std::wstring(fallback);
}

}  // namespace

// The platform takes the short date format from the locale with its separator written as '/',
// and builds the long time format from the locale's 12/24-hour and leading-zero choices.
TFormatSettings TFormatSettings::FromLocale() {
  TFormatSettings fs;
  const std::wstring dateSep = LocaleText(LOCALE_SDATE, L"/");
  const std::wstring timeSep = LocaleText(LOCALE_STIME, L":");
  fs.DateSeparator = dateSep.empty() ? L'/' : dateSep[0];
  fs.TimeSeparator = timeSep.empty() ? L':' : timeSep[0];
  const std::wstring shortDate = LocaleText(LOCALE_SSHORTDATE, L"yyyy/M/d");
  std::wstring translated;
  bool quoted = false;
  for (size_t i = 0; i < shortDate.size(); ++i) {
    const wchar_t c = shortDate[i];
    if (c == L'\'') quoted = !quoted;
    // Separators inside quotes are literal text and stay as they are.
    if (!quoted && !dateSep.empty() && shortDate.compare(i, dateSep.size(), dateSep) == 0) {
      translated.push_back(L'/');
      i += dateSep.size() - 1;
    } else {
      translated.push_back(c);
    }
  }
  fs.ShortDateFormat = translated;
  const bool twelveHour = LocaleText(LOCALE_ITIME, L"1") == L"0";
  const bool leadingZero = LocaleText(LOCALE_ITLZERO, L"0") == L"1";
  const std::wstring hour = leadingZero ? L"hh" : L"h";
  const std::wstring postfix = twelveHour ? L" AMPM" : L"";
  fs.LongTimeFormat = hour + L":mm:ss" + postfix;
  fs.ShortTimeFormat = hour + L":mm" + postfix;
  fs.TimeAMString = LocaleText(LOCALE_S1159, L"AM");
  fs.TimePMString = LocaleText(LOCALE_S2359, L"PM");
  return fs;
}

TFormatSettings& FormatSettings() {
  static std::once_flag once;
  static TFormatSettings settings;
  // Only the first call reads the locale; later calls return the same object, so changes made
  // through the reference persist.
  std::call_once(once, [] { settings = TFormatSettings::FromLocale(); });
  return settings;
}

namespace {

// Collects the text in out_ while Append walks a format. The value is decoded once, so nested
// formats use the same fields. The settings are held by reference and must outlive the formatter.
class DateFormatter {
 public:
  DateFormatter(TDateTime value, const TFormatSettings& fs) : fs_(fs) {
    DecodeDate(value, year_, month_, day_);
    DecodeTime(value, hour_, min_, sec_, msec_);
  }

  void Append(std::wstring_view format, int depth) {
    // Formats inside formats (c, ddddd, tt) cannot nest deeper than this.
    if (depth > 2) return;
    // Decides whether m means minutes or month. Separators and quoted text leave it alone, so the
    // m in "h:mm" is still minutes, while any other field letter clears it.
    bool lastWasHour = false;
    // Looked up ahead of the walk because the hour usually stands before its am/pm marker. Each
    // nested format is judged by its own text.
    const bool useAmPm = HasAmPm(format);
    size_t i = 0;
    while (i < format.size()) {
      const wchar_t c = format[i];
      const wchar_t u = static_cast<wchar_t>(std::towupper(c));
      const size_t count = Run(format, i);
      if (u == L'\'' || u == L'"') {
        const size_t close = format.find(c, i + 1);
        // An unclosed quote runs to the end of the format.
        const size_t end = close == std::wstring_view::npos ? format.size() : close;
        out_.append(format.substr(i + 1, end - i - 1));
        i = end == format.size() ? end : end + 1;
        continue;
      }
      if (u == L'A') {
        if (Starts(format, i, L"am/pm")) {
          // The marker is copied from the format itself, keeping its case: "AM/PM" prints AM,
          // "am/pm" prints am. Only "ampm" takes the settings' words.
          out_.append(hour_ < 12 ? std::wstring_view(format.substr(i, 2)) : format.substr(i + 3, 2));
          i += 5;
        } else if (Starts(format, i, L"a/p")) {
          out_.push_back(hour_ < 12 ? format[i] : format[i + 2]);
          i += 3;
        } else if (Starts(format, i, L"ampm")) {
          out_.append(hour_ < 12 ? fs_.TimeAMString : fs_.TimePMString);
          i += 4;
        } else {
          out_.push_back(c);
          ++i;
        }
        continue;
      }
      bool token = true;
      switch (u) {
        // For 2024, y and yy print 24, longer runs 2024.
        case L'Y': Number(count <= 2 ? year_ % 100 : year_, count <= 2 ? 2 : 4); break;
        case L'M':
          if (lastWasHour) {
            Number(min_, count >= 2 ? 2 : 1);
          } else {
            Number(month_, count >= 2 ? 2 : 1);
          }
          break;
        case L'D':
          if (count == 5) {
            Append(fs_.ShortDateFormat, depth + 1);
          } else {
            Number(day_, count >= 2 ? 2 : 1);
          }
          break;
        case L'H': {
          int h = hour_;
          // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
          if (useAmPm) h = h % 12 == 0 ? 12 : h % 12;
          Number(h, count >= 2 ? 2 : 1);
          break;
        }
        case L'N': Number(min_, count >= 2 ? 2 : 1); break;
        case L'S': Number(sec_, count >= 2 ? 2 : 1); break;
        case L'Z': Number(msec_, count >= 3 ? 3 : 1); break;
        case L'T': Append(count >= 2 ? fs_.LongTimeFormat : fs_.ShortTimeFormat, depth + 1); break;
        case L'C':
          Append(fs_.ShortDateFormat, depth + 1);
          // Tested on the decoded fields, so a time that rounds to midnight is dropped as well.
          if (hour_ || min_ || sec_ || msec_) {
            out_.push_back(L' ');
            Append(fs_.LongTimeFormat, depth + 1);
          }
          break;
        case L'/': out_.push_back(fs_.DateSeparator); token = false; break;
        case L':': out_.push_back(fs_.TimeSeparator); token = false; break;
        default:
          out_.append(count, c);
          token = false;
          break;
      }
      if (token) lastWasHour = u == L'H';
      i += count;
    }
  }

  std::wstring Take() { return std::move(out_); }

 private:
  static size_t Run(std::wstring_view f, size_t i) {
    const wchar_t u = static_cast<wchar_t>(std::towupper(f[i]));
    // Only letters form runs; "//" is handled as two separators.
    if (u < L'A' || u > L'Z') return 1;
    size_t j = i;
    while (j < f.size() && std::towupper(f[j]) == u) ++j;
    return j - i;
  }
  // Ignores case in the format only, so word must be given in lower case.
  static bool Starts(std::wstring_view f, size_t i, std::wstring_view word) {
    if (f.size() - i < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
      if (std::towlower(f[i + k]) != word[k]) return false;
    }
    return true;
  }
  static bool HasAmPm(std::wstring_view f) {
    for (size_t i = 0; i < f.size(); ++i) {
      if (Starts(f, i, L"am/pm") || Starts(f, i, L"a/p") || Starts(f, i, L"ampm")) return true;
    }
    return false;
  }
  // digits is a minimum width filled with zeros: 7 with 3 digits prints 007, while 123 with 1
  // digit stays 123.
  void Number(int value, int digits) {
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"%0*d", digits, value);
    out_.append(buffer);
  }

  const TFormatSettings& fs_;
  int year_, month_, day_, hour_, min_, sec_, msec_;
  std::wstring out_;
};

}  // namespace

std::wstring FormatDateTime(std::wstring_view format, TDateTime value, const TFormatSettings& settings) {
  DateFormatter f(value, settings);
  // An empty format means "c". Depth 0 leaves room for two levels of nesting.
  f.Append(format.empty() ? std::wstring_view(L"c") : format, 0);
  return f.Take();
}

std::wstring FormatDateTime(std::wstring_view format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings());
}

std::wstring DateTimeToStr(TDateTime value) { return FormatDateTime(L"c", value); }

std::wstring DateToStr(TDateTime value) { return FormatDateTime(L"ddddd", value); }
