#pragma once
// FILETIME helpers of the game resource page: a FILETIME is handled as one unsigned 64-bit count of
// 100-ns intervals since 1601-01-01 UTC.
#include <windows.h>

#include <cstdint>
#include <string>

#include "base/DateTime.h"

uint64_t FileTimeToInt64(const FILETIME& ft);
FILETIME Int64ToFileTime(uint64_t value);

// Local date and time text ("0000-00-00 00:00:00" for 0); the date alone at local midnight.
std::wstring FileTimeToLocalTimeStr(uint64_t utcFileTime);
std::wstring FileTimeToLocalTimeStr(const FILETIME& utcFileTime);

bool IsFileTimeToday(uint64_t utcFileTime);
// The same test against a given local day (the date part of localDay).
bool IsFileTimeOnLocalDay(uint64_t utcFileTime, TDateTime localDay);

// Local system time to UTC with the time zone read when the unit started.
bool LocalSystemTimeToUtc(const SYSTEMTIME& local, SYSTEMTIME& utc);
bool LocalDateTimeToFileTime(TDateTime local, FILETIME& utcFileTime);
uint64_t GetUtcFileTimeNow();

// Unit start-up: reads the time zone once and makes '-' the module's date separator.
namespace FileTimeHelpersUnit {
void Initialize();
}
