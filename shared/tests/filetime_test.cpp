/*
 * Checks conversions between local date-times, FILETIME structures and 64-bit tick counts, then
 * the version lookups on real files. The time tests turn local moments into ticks through
 * LocalToFileTime and compare the text or the day check that comes back, so they depend on the
 * machine's time zone; the 1970 case is written for UTC+8. The version tests read a system library
 * and a throwaway text file in the temp folder.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "FileTimeHelpers.h"
#include "FileVer.h"
#include "KSGlobalRoutines.h"

namespace {

uint64_t LocalToFileTime(TDateTime local) {
  FILETIME ft;
  EXPECT_TRUE(LocalDateTimeToFileTime(local, ft));
  return FileTimeToInt64(ft);
}

TEST(FileTimeHelpers, SixtyFourBitValues) {
  const FILETIME ft = Int64ToFileTime(0x0123456789ABCDEFull);
  EXPECT_EQ(ft.dwHighDateTime, 0x01234567u);
  EXPECT_EQ(ft.dwLowDateTime, 0x89ABCDEFu);
  EXPECT_EQ(FileTimeToInt64(ft), 0x0123456789ABCDEFull);
  // 1970-01-01 00:00 local at UTC+8 is 1969-12-31 16:00 UTC.
  EXPECT_EQ(LocalToFileTime(EncodeDate(1970, 1, 1)), 116444736000000000ull - 8ull * 3600 * 10000000);
}

TEST(FileTimeHelpers, LocalTimeText) {
  FileTimeHelpersUnit::Initialize();
  // Zero is treated as "no time" and gives a fixed text instead of a date in 1601.
  EXPECT_EQ(FileTimeToLocalTimeStr(0), L"0000-00-00 00:00:00");
  const TDateTime midnight = EncodeDate(2026, 12, 15);
  // Exactly midnight prints as the date alone, with no blank and no time after it.
  EXPECT_EQ(FileTimeToLocalTimeStr(LocalToFileTime(midnight)), DateToStr(midnight));
  EXPECT_EQ(FileTimeToLocalTimeStr(LocalToFileTime(midnight)).find(L' '), std::wstring::npos);
  const TDateTime later = EncodeDateTime(2026, 12, 15, 9, 5, 7, 0);
  // Same conversion through the FILETIME overload, with a time of day that must appear in the
  // text.
  EXPECT_EQ(FileTimeToLocalTimeStr(Int64ToFileTime(LocalToFileTime(later))), DateTimeToStr(later));
  EXPECT_NE(DateToStr(midnight).find(L"2026-"), std::wstring::npos);
}

TEST(FileTimeHelpers, TodayFollowsTheLocalDay) {
  const uint64_t beforeMidnight = LocalToFileTime(EncodeDateTime(2026, 12, 15, 23, 30, 0, 0));
  EXPECT_TRUE(IsFileTimeOnLocalDay(beforeMidnight, EncodeDate(2026, 12, 15)));
  EXPECT_FALSE(IsFileTimeOnLocalDay(beforeMidnight, EncodeDate(2026, 12, 16)));
  EXPECT_TRUE(IsFileTimeToday(GetUtcFileTimeNow()));
}

TEST(FileVer, VersionOfASystemLibrary) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring kernel = std::wstring(system) + L"\\kernel32.dll";
  const std::wstring version = TGlobalRoutines::GetFileVersionString(kernel);
  int parts = 0;
  // Adding the comparison counts the dots; three dots mean a version of four parts.
  for (const wchar_t c : version) parts += c == L'.';
  EXPECT_EQ(parts, 3) << version;

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring text = std::wstring(temp) + L"filever_plain.txt";
  TMemoryStream m;
  m.WriteBuffer("plain", 5);
  m.SaveToFile(text);
  // A file without a version resource gives empty texts, not an error.
  EXPECT_EQ(TGlobalRoutines::GetFileVersionString(text), L"");
  EXPECT_EQ(FileVersionInfo(text).FileFunction, L"");
  DeleteFileW(text.c_str());
}

// A VXD subtype is printed as eight hex digits, so 0x1A2B becomes 00001A2B. Type 6 and driver
// subtype 11 have no text and give an empty one.
TEST(FileVer, FunctionTexts) {
  struct Case {
    unsigned type, subtype;
    const wchar_t* text;
  } cases[] = {
      {VFT_UNKNOWN, 0, L"Unknown"},        {VFT_APP, 0, L"Application"},       {VFT_DLL, 0, L"DLL"},
      {VFT_DRV, 8, L"InstallableDriver"},  {VFT_DRV, 11, L""},                 {VFT_FONT, 3, L"Truetype Font"},
      {VFT_VXD, 0x1A2B, L"Virtual Defice Identifier = 00001A2B"},              {VFT_STATIC_LIB, 0, L"Static-link Library"},
      {6, 0, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(FileFunctionText(c.type, c.subtype), c.text);
}

}  // namespace
