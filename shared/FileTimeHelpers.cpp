/*
 * Converts between FILETIME values, their 64-bit form, local date text and the module's TDateTime.
 * The 64-bit pair of functions is the base that the others build on. Conversions from local time
 * to UTC share one time zone record, read once per process either by Initialize or by the first
 * such conversion.
 */
#include "FileTimeHelpers.h"

#include <cmath>
#include <mutex>

#include "base/Error.h"

namespace {

std::once_flag gZoneOnce;
TIME_ZONE_INFORMATION gZone{};
bool gZoneValid = false;

void ReadZone() {
  // Runs once even with several threads, so a zone changed later is not noticed until the process
  // restarts.
  std::call_once(gZoneOnce, [] { gZoneValid = GetTimeZoneInformation(&gZone) != TIME_ZONE_ID_INVALID; });
}

}  // namespace

void FileTimeHelpersUnit::Initialize() {
  ReadZone();
  FormatSettings().DateSeparator = L'-';
}

uint64_t FileTimeToInt64(const FILETIME& ft) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 0 give 4294967296.
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME Int64ToFileTime(uint64_t value) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(value);
  ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return ft;
}

std::wstring FileTimeToLocalTimeStr(uint64_t utcFileTime) {
  // Zero stands for no time and would otherwise be shown as a date in 1601.
  if (utcFileTime == 0) return L"0000-00-00 00:00:00";
  try {
    const FILETIME utc = Int64ToFileTime(utcFileTime);
    FILETIME local;
    SYSTEMTIME st;
    base::ThrowLastErrorIf(!FileTimeToLocalFileTime(&utc, &local), L"FileTimeToLocalFileTime");
    base::ThrowLastErrorIf(!FileTimeToSystemTime(&local, &st), L"FileTimeToSystemTime");
    return DateTimeToStr(SystemTimeToDateTime(st));
  } catch (const std::exception& e) {
    OutputDebugStringW((L"Error Convert DateTimeStr:" + base::ExceptionMessage(e)).c_str());
    // A failed conversion is logged and yields a date-only placeholder, so callers never see the
    // exception.
    return L"0000-00-00";
  }
}

std::wstring FileTimeToLocalTimeStr(const FILETIME& utcFileTime) {
  return FileTimeToLocalTimeStr(FileTimeToInt64(utcFileTime));
}

bool IsFileTimeOnLocalDay(uint64_t utcFileTime, TDateTime localDay) {
  const FILETIME utc = Int64ToFileTime(utcFileTime);
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return false;
  int y, m, d;
  DecodeDate(localDay, y, m, d);
  return st.wYear == y && st.wMonth == m && st.wDay == d;
}

bool IsFileTimeToday(uint64_t utcFileTime) { return IsFileTimeOnLocalDay(utcFileTime, Date()); }

bool LocalSystemTimeToUtc(const SYSTEMTIME& local, SYSTEMTIME& utc) {
  ReadZone();
  // Without a valid zone the call fails and leaves utc unwritten.
  return gZoneValid && TzSpecificLocalTimeToSystemTime(&gZone, &local, &utc);
}

bool LocalDateTimeToFileTime(TDateTime local, FILETIME& utcFileTime) {
  SYSTEMTIME localSt, utcSt;
  DateTimeToSystemTime(local, localSt);
  return LocalSystemTimeToUtc(localSt, utcSt) && SystemTimeToFileTime(&utcSt, &utcFileTime);
}

uint64_t GetUtcFileTimeNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return FileTimeToInt64(ft);
}
