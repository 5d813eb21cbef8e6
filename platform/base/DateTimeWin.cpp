// The platform half of DateTime.h: the clock, system times, time zones and the locale's formats.
#include "base/DateTime.h"

#include <windows.h>

#include <atomic>
#include <cmath>

#include "base/Error.h"

// A field out of range, such as month 0, makes EncodeDateTime throw base::Error. wDayOfWeek is not
// read.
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
  // DayOfWeek starts at 1 for Sunday, SYSTEMTIME at 0.
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(value) - 1);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(n);
  st.wSecond = static_cast<WORD>(s);
  st.wMilliseconds = static_cast<WORD>(z);
}

namespace {
// Atomic, so the clock can be swapped while other threads call Now.
std::atomic<NowSource> gNowSource{nullptr};
}  // namespace

void SetNowSource(NowSource source) noexcept { gNowSource = source; }

TDateTime Now() {
  if (const NowSource source = gNowSource.load()) return source();
  SYSTEMTIME st;
  GetLocalTime(&st);
  return SystemTimeToDateTime(st);
}

// Rounds down to midnight of the current day, and follows a replaced clock because it goes through
// Now.
TDateTime Date() { return std::floor(Now()); }

// The value passes through SYSTEMTIME in both directions, so the result is held to whole
// milliseconds.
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

namespace {

std::wstring LocaleText(LCTYPE type, const wchar_t* fallback) {
  wchar_t buffer[128];
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
  // The returned length includes the closing null: 0 is failure and 1 an empty text, and both give
  // the fallback.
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
    // With "." as separator, "dd.MM.yyyy" becomes "dd/MM/yyyy", and the formatter later puts
    // DateSeparator back for each '/'.
    if (!quoted && !dateSep.empty() && shortDate.compare(i, dateSep.size(), dateSep) == 0) {
      translated.push_back(L'/');
      // The loop adds one more, so a separator of several characters is skipped whole.
      i += dateSep.size() - 1;
    } else {
      translated.push_back(c);
    }
  }
  fs.ShortDateFormat = translated;
  // The locale reports "0" for a 12-hour clock and "1" for a 24-hour one.
  const bool twelveHour = LocaleText(LOCALE_ITIME, L"1") == L"0";
  const bool leadingZero = LocaleText(LOCALE_ITLZERO, L"0") == L"1";
  const std::wstring hour = leadingZero ? L"hh" : L"h";
  const std::wstring postfix = twelveHour ? L" AMPM" : L"";
  // The ':' stays generic here, since the formatter replaces it with TimeSeparator, and AMPM
  // selects the two strings read below.
  fs.LongTimeFormat = hour + L":mm:ss" + postfix;
  fs.ShortTimeFormat = hour + L":mm" + postfix;
  fs.TimeAMString = LocaleText(LOCALE_S1159, L"AM");
  fs.TimePMString = LocaleText(LOCALE_S2359, L"PM");
  return fs;
}
