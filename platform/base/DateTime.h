#pragma once
// Date-time as the suite keeps it: a double counting days since 1899-12-30 00:00, the fraction
// being the time of day. Texts follow the platform's format letters and the module's settings.
#include <cstdint>
#include <string>
#include <string_view>

struct _SYSTEMTIME;
struct _TIME_ZONE_INFORMATION;

using TDateTime = double;

constexpr TDateTime kUnixDateDelta = 25569;  // 1970-01-01 as a day count
constexpr int64_t kMSecsPerDay = 86400000;

TDateTime EncodeDate(int year, int month, int day);  // throws base::Error on an invalid date
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime value);  // 1 = Sunday .. 7 = Saturday

TDateTime Now();
TDateTime Date();
// Where Now() reads the time instead of the system clock (a test clock); null: the system clock.
using NowSource = TDateTime (*)();
void SetNowSource(NowSource source) noexcept;

TDateTime SystemTimeToDateTime(const _SYSTEMTIME& st);
void DateTimeToSystemTime(TDateTime value, _SYSTEMTIME& st);

// Local time <-> UTC through a time zone: the machine's when zone is null. Throws base::Error when
// the system cannot convert.
TDateTime LocalToUtc(TDateTime local, const _TIME_ZONE_INFORMATION* zone = nullptr);
TDateTime UtcToLocal(TDateTime utc, const _TIME_ZONE_INFORMATION* zone = nullptr);

// Unix seconds of a date-time taken as UTC (rounded to the second), and back.
int64_t DateTimeToUnix(TDateTime utc);
TDateTime UnixToDateTime(int64_t seconds);

// The module's date and time settings. '/' in a format stands for DateSeparator, ':' for TimeSeparator.
struct TFormatSettings {
  wchar_t DateSeparator = L'/';
  wchar_t TimeSeparator = L':';
  std::wstring ShortDateFormat = L"yyyy/m/d";
  std::wstring LongTimeFormat = L"h:mm:ss";
  std::wstring ShortTimeFormat = L"h:mm";
  std::wstring TimeAMString = L"AM";
  std::wstring TimePMString = L"PM";

  // The user's locale, translated as the platform does.
  static TFormatSettings FromLocale();
};

// The module-wide settings, read from the locale on first use; a unit may change them at start-up.
TFormatSettings& FormatSettings();

// Format letters (case ignored): y yy yyyy, m mm (minutes right after h), d dd, ddddd (short date),
// h hh, n nn, s ss, z zzz, t (short time), tt (long time), c (short date, then the long time unless
// the time is midnight), am/pm, a/p, ampm, '/' and ':', and literal text in single or double quotes.
std::wstring FormatDateTime(std::wstring_view format, TDateTime value);
std::wstring FormatDateTime(std::wstring_view format, TDateTime value, const TFormatSettings& settings);
// "c": the date alone when the time of day is zero.
std::wstring DateTimeToStr(TDateTime value);
std::wstring DateToStr(TDateTime value);
