#pragma once
// The library's own daily log: callers format and queue, one writer thread owns the file,
// rolls it at 16 MiB and starts a fresh file when the day of the month changes.
#include <windows.h>

#include <cstdint>
#include <string>

namespace dth {

constexpr uint32_t kLogDebuggerOutput = 0x100;
constexpr uint32_t kLogStdout = 0x200;

struct LogOptions {
  uint32_t flags = kLogDebuggerOutput;
  uint32_t maxFileSize = 0x1000000;
  uint32_t checkPeriodMs = 60000;
  void(WINAPI* localTime)(SYSTEMTIME*) = GetLocalTime;
};

struct Log;
// folder ends in a backslash; null with the last-error value (110 when the file cannot be opened).
Log* OpenLog(const std::wstring& folder, const LogOptions& options = {});
void CloseLog(Log* log);
// printf-style wide format: always a fixed text of the library, with %ls for wide arguments.
void LogWrite(Log* log, const wchar_t* format, ...);
// Waits until the writer has taken every queued line (used before reading statistics and in tests).
void LogDrain(Log* log);
std::wstring LogFilePath(Log* log, int day, bool rolled);

Log* GlobalLog();
void SetGlobalLog(Log* log);
// Writes to the global log when the library is started.
void Trace(const wchar_t* format, ...);

}  // namespace dth
