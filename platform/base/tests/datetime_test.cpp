/*
 * Checks TDateTime values, where the whole part counts days from 1899-12-30 and the fraction is
 * the time of day. Encoding, decoding, formatting and the SYSTEMTIME, Unix and time zone
 * conversions are compared with fixed results. The last zone check depends on the machine running
 * at UTC+8.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "base/DateTime.h"

namespace {

TEST(DateTime, EncodeDecodeRoundTrips) {
  // Day 0 is 1899-12-30, so earlier dates are negative, down to -693593 for the first day of year
  // 1.
  struct Case {
    int y, m, d;
    TDateTime expected;
  } cases[] = {
      {1899, 12, 30, 0}, {1900, 1, 1, 2}, {1970, 1, 1, kUnixDateDelta}, {2000, 2, 29, 36585},
      {2026, 12, 15, 46371}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.expected, y, m, d);
    // Packs the three parts into one number, such as 20261215, so a single comparison covers them
    // all.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
  TDateTime dummy;
  // The Try forms return false for a date or time that does not exist; EncodeDate() raises.
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, dummy));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, dummy));
  EXPECT_ANY_THROW(EncodeDate(2023, 13, 1));

  // The time is stored as a binary fraction, so decoding must round to get 999 ms back and not
  // 998.
  const TDateTime t = EncodeDateTime(2026, 3, 4, 23, 59, 58, 999);
  int h, n, s, z;
  DecodeTime(t, h, n, s, z);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 23 * 10000000 + 59 * 100000 + 58 * 1000 + 999);
  // DayOfWeek() counts Sunday as 1, while wDayOfWeek in SYSTEMTIME counts it as 0, so Tuesday is 3
  // here and 2 there.
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 15)), 3);  // a Tuesday
}

TEST(DateTime, SystemTimeConversions) {
  // The third member is the weekday, left at 0; the conversion back works it out from the date.
  SYSTEMTIME st{2026, 12, 0, 15, 8, 9, 10, 11};
  const TDateTime v = SystemTimeToDateTime(st);
  SYSTEMTIME back{};
  DateTimeToSystemTime(v, back);
  EXPECT_EQ(back.wYear, 2026);
  EXPECT_EQ(back.wDay, 15);
  EXPECT_EQ(back.wDayOfWeek, 2);
  EXPECT_EQ(back.wHour, 8);
  EXPECT_EQ(back.wMilliseconds, 11);
}

TEST(DateTime, FormatLetters) {
  // Fixed settings keep the results independent of the machine's locale.
  TFormatSettings fs;
  fs.DateSeparator = L'-';
  fs.ShortDateFormat = L"yyyy/m/d";
  fs.LongTimeFormat = L"h:mm:ss";
  const TDateTime v = EncodeDateTime(2026, 1, 5, 7, 8, 9, 45);
  // "mm" means the month in a date but minutes after an hour, so "hh:mm" gives 07:08. Quoted text
  // is copied as it stands.
  struct Case {
    const wchar_t* format;
    const wchar_t* expected;
  } cases[] = {
      {L"YYYY-MM-DD hh:mm:ss.zzz", L"2026-01-05 07:08:09.045"},
      {L"yyyymmdd", L"20260105"},
      {L"yyyy-mm-dd hh:nn:ss", L"2026-01-05 07:08:09"},
      {L"yy/m/d h:n:s z", L"26-1-5 7:8:9 45"},
      {L"hh:mm", L"07:08"},
      {L"m", L"1"},
      {L"c", L"2026-1-5 7:08:09"},
      {L"ddddd", L"2026-1-5"},
      {L"tt", L"7:08:09"},
      {L"'yyyy' \"mm\" yyyy", L"yyyy mm 2026"},
      {L"h:nn am/pm", L"7:08 am"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, v, fs), c.expected) << c.format;
  // A zero time of day shows the date alone.
  EXPECT_EQ(FormatDateTime(L"c", EncodeDate(2026, 1, 5), fs), L"2026-1-5");
  EXPECT_EQ(FormatDateTime(L"h:nn AM/PM", EncodeTime(13, 5, 0, 0), fs), L"1:05 PM");
}

TEST(DateTime, UnixSecondsAndTimeZones) {
  EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
  // Day 46371 is 20802 days after 1970-01-01; 20802 * 86400 + 1 is 1797292801.
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2026, 12, 15, 0, 0, 1, 0)), 1797292801);
  EXPECT_NEAR(UnixToDateTime(1797292801), EncodeDateTime(2026, 12, 15, 0, 0, 1, 0), 1.0 / kMSecsPerDay);

  TIME_ZONE_INFORMATION utc8{};
  // Bias is in minutes and is added to local time to get UTC, so -480 means UTC+8.
  utc8.Bias = -480;
  const TDateTime local = EncodeDateTime(2026, 6, 1, 8, 0, 0, 0);
  EXPECT_DOUBLE_EQ(LocalToUtc(local, &utc8), EncodeDate(2026, 6, 1));
  EXPECT_DOUBLE_EQ(UtcToLocal(EncodeDate(2026, 6, 1), &utc8), local);

  // The machine's zone is fixed for the test run (UTC+8, no daylight saving).
  EXPECT_EQ(DateTimeToUnix(LocalToUtc(EncodeDate(1970, 1, 1))), -28800);
}

}  // namespace
