/*
 * Turns log messages into column-aligned lines and sends them to the debugger output, to a daily
 * file, or to both. The free Trace and Trace2File functions go through one logger created on first
 * use, whose Output builds the line and passes it to OutputToView and OutputToFile. Threads share
 * the paths and the view sink under FLogFileCS, while a named mutex orders the file appends
 * between processes. Trace drops an exception and answers false; Trace2File tries to log it.
 * Initialize hooks the logger into the base layer's trace sink, and Finalize unhooks it before
 * deleting the logger.
 */
#include "LogDebug.h"

#include "base/Diagnostics.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Text.h"

namespace {

std::atomic<TLogDebug*> FLogDebug{nullptr};
// Constant-initialised, so it is usable even before the unit list has run.
std::mutex FLogDebugCS;

constexpr size_t kViewPiece = 200;
// A file below this many bytes gets the two heading lines first. They take 76 and 110 bytes with
// their line ends, 186 together, so a file that has them is past the limit and gets no second
// heading. Keep the limit below that sum when the columns change.
constexpr LONGLONG kHeaderThreshold = 128;

// Every module of the process (and every process of the same program) appends to one file.
// A named mutex per log folder serialises those appends, so no line is lost to a sharing
// collision or interleaved with another module's line.
base::UniqueHandle OpenLogMutex(const std::wstring& logDir) {
  return base::UniqueHandle(CreateMutexW(nullptr, FALSE, TLogDebug::LogMutexName(logDir).c_str()));
}

std::wstring LocalTimeText(const SYSTEMTIME& t) {
  return base::Format(L"%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                      t.wSecond, t.wMilliseconds);
}

}  // namespace

TLogDebug::TLogDebug() : FCurrentProcessId(GetCurrentProcessId()) {
  // The library's own instance handle, so a plug-in names itself rather than its host.
  const std::wstring modulePath = base::ModuleFileName(base::ThisModule());
  FModuleName = base::ExtractFileName(modulePath);
  FModulePath = base::ExtractFilePath(modulePath);
  const std::wstring appPath = base::ModuleFileName(nullptr);
  FAppName = base::ExtractFileName(appPath);
  FAppPath = base::ExtractFilePath(appPath);
  FLogNamePrefix = FAppName.substr(0, FAppName.size() - base::ExtractFileExt(FAppName).size());
  // For a host C:\Tools\Host.exe the prefix is Host and the folder C:\Tools\log\Host. The host's
  // path is used here, not the module's, so that all modules of a process meet in one file.
  FLogDirName = FAppPath + L"log\\" + FLogNamePrefix;
  FFlagFilePath = FAppPath;
  FLogPath = FLogDirName + L"\\";
}

std::wstring TLogDebug::LogMutexName(const std::wstring& logDir) {
  uint32_t hash = 2166136261u;
  for (wchar_t c : base::UpperCase(base::ExcludeTrailingBackslash(logDir))) {
    hash = (hash ^ static_cast<uint16_t>(c)) * 16777619u;
  }
  wchar_t name[64];
  swprintf(name, 64, L"Local\\KSLogDebug_%08X", hash);
  return name;
}

std::wstring TLogDebug::LogPath() const {
  std::lock_guard lock(FLogFileCS);
  return FLogPath;
}

std::wstring TLogDebug::FlagFilePath() const {
  std::lock_guard lock(FLogFileCS);
  return FFlagFilePath;
}

void TLogDebug::SetLogPath(const std::wstring& value) {
  std::lock_guard lock(FLogFileCS);
  if (value == FLogPath) return;
  FLogPath = base::IncludeTrailingBackslash(value);
  // Both forms change together under the lock: LogPath answers the one with the backslash, while
  // CurrentLogFileName builds on the one without.
  FLogDirName = base::ExcludeTrailingBackslash(FLogPath);
}

void TLogDebug::SetFlagFilePath(const std::wstring& value) {
  std::lock_guard lock(FLogFileCS);
  if (value == FFlagFilePath) return;
  FFlagFilePath = base::IncludeTrailingBackslash(value);
}

void TLogDebug::SetViewSinkForTesting(ViewSink sink) {
  std::lock_guard lock(FLogFileCS);
  viewSink_ = std::move(sink);
}

std::wstring TLogDebug::PrintHead(int isRule) const {
  if (isRule == 0) {
    return base::Format(L"%-26s %-8s %-8s %-24s %-s", L"ModuleName", L"PID", L"TID", L"Time", L"Info");
  }
  return base::Format(L"%-26s %-8s %-8s %-24s %-s", std::wstring(26, L'='), std::wstring(8, L'='),
                      std::wstring(8, L'='), std::wstring(23, L'='), std::wstring(38, L'='));
}

std::wstring TLogDebug::FormatEntry(std::wstring_view moduleName, DWORD processId, DWORD threadId,
                                    const SYSTEMTIME& localTime, std::wstring_view msg) {
  const std::wstring line = base::Format(L"%-26s %-8d %-8d %-24s %-s", moduleName, processId, threadId,
                                         LocalTimeText(localTime), msg);
  // One call gives one physical line; a lone CR or LF stays.
  return base::ReplaceAll(line, L"\r\n", L" ");
}

std::wstring TLogDebug::FormatMag(std::wstring_view msg) const {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return FormatEntry(FModuleName, FCurrentProcessId, GetCurrentThreadId(), now, msg);
}

void TLogDebug::OutputToView(std::wstring_view line) const {
  ViewSink sink;
  {
    std::lock_guard lock(FLogFileCS);
    // The sink is copied so that it runs outside the lock and a slow one does not hold up other
    // threads.
    sink = viewSink_;
  }
  auto emit = [&](std::wstring_view piece) {
    const std::wstring text(piece);
    OutputDebugStringW(text.c_str());
    if (sink) sink(piece);
  };
  if (line.size() <= kViewPiece) {
    emit(line);
    return;
  }
  // A line of 450 characters goes out as pieces of 200, 200 and 50.
  for (size_t at = 0; at < line.size(); at += kViewPiece) emit(line.substr(at, kViewPiece));
}

// The day's file: FLogDirName\<prefix>yyyymmdd.log, by the local date of the line.
std::wstring TLogDebug::CurrentLogFileName() const {
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::lock_guard lock(FLogFileCS);
  return base::Format(L"%s\\%s%.4d%.2d%.2d.log", FLogDirName, FLogNamePrefix, now.wYear, now.wMonth, now.wDay);
}

void TLogDebug::OutputToFile(std::wstring_view line) {
  std::wstring fileName;
  try {
    // The in-process lock is held only to read the path: waiting on the cross-process lock (up
    // to 5 s behind a slow writer elsewhere) under it would stall every other thread that logs
    // or reads the settings. The named mutex serialises this module's threads as well.
    fileName = CurrentLogFileName();
    const std::wstring logDir = base::ExtractFileDir(fileName);
    if (!base::ForceDirectories(logDir)) return;

    base::UniqueHandle processLock = OpenLogMutex(logDir);
    const DWORD waited = processLock ? WaitForSingleObject(processLock.get(), 5000) : WAIT_FAILED;
    // An abandoned mutex still passes to this thread, so it counts as owned and must be released.
    // After a timeout or a failed wait the line is written anyway, without the lock, rather than
    // dropped.
    const bool ownsLock = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;

    // The error code is kept here because closing the file and releasing the mutex may change the
    // thread's last error. The inner block closes the file before the mutex is released.
    DWORD error = 0;
    {
      base::UniqueFile file(CreateFileW(fileName.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file) {
        error = GetLastError();
      } else {
        std::wstring text;
        LARGE_INTEGER size{};
        // The size is checked while the mutex is held, so two processes that open a new file
        // together do not both write the heading.
        if (GetFileSizeEx(file.get(), &size) && size.QuadPart < kHeaderThreshold) {
          text = PrintHead(0) + L"\r\n" + PrintHead(1) + L"\r\n";
        }
        text.append(line).append(L"\r\n");
        const std::string bytes = base::WideToAnsi(text);
        DWORD written = 0;
        // One append per line: the system writes it at the end as a whole.
        if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
          error = GetLastError();
        } else if (written != bytes.size()) {
          error = ERROR_WRITE_FAULT;
        }
      }
    }
    if (ownsLock) ReleaseMutex(processLock.get());
    if (error != 0) {
      // Reported to the view only: logging a file error to the file would fail again in the same
      // way.
      OutputToView(base::Format(L"LogOuput \"%s\" to \"%s\" Error: %d.", line, fileName, error));
    }
  } catch (...) {
    OutputToView(base::Format(L"LogOuput \"%s\" Exception: %s", line, base::CurrentExceptionMessage()));
  }
}

void TLogDebug::Output(std::wstring_view fmt, const base::FormatArgs& args, TOutputTargets kinds) {
  if (fmt.empty() || kinds == 0) return;
  // Without arguments the text skips the formatter, so a percent sign in a finished message stays
  // as it is.
  const std::wstring message = args.empty() ? std::wstring(fmt) : SafeFormat(fmt, args);
  const std::wstring line = FormatMag(message);
  if (kinds & static_cast<unsigned>(TOutputTarget::otDebugView)) OutputToView(line);
  if (kinds & static_cast<unsigned>(TOutputTarget::otDebugFile)) OutputToFile(line);
}

bool TLogDebug::OutputIfFileExists(const std::wstring& fileName, std::wstring_view fmt, const base::FormatArgs& args,
                                   TOutputTargets kinds) {
  if (!base::FileExists(fileName)) return false;
  Output(fmt, args, kinds);
  return true;
}

bool TLogDebug::Trace(std::wstring_view fmt, const base::FormatArgs& args) {
  try {
    // The flag file is looked up on each call, so tracing can be switched on and off while the
    // program runs.
    return OutputIfFileExists(FlagFilePath() + L".debug", fmt, args, kViewOnly);
  } catch (...) {
    return false;
  }
}

void TLogDebug::Trace2File(std::wstring_view fmt, const base::FormatArgs& args) {
  try {
    Output(fmt, args, kViewAndFile);
  } catch (...) {
    OutputToFile(L"Trace2File Exception: " + base::CurrentExceptionMessage());
  }
}

TLogDebug& GlobalLogDebug() {
  // The acquire load pairs with the release store below: a thread that sees the pointer also sees
  // the finished object, and takes no lock once the logger exists.
  TLogDebug* logger = FLogDebug.load(std::memory_order_acquire);
  if (!logger) {
    std::lock_guard lock(FLogDebugCS);
    // Checked again under the lock, since another thread may have created the logger in the
    // meantime.
    logger = FLogDebug.load(std::memory_order_relaxed);
    if (!logger) {
      logger = new TLogDebug();
      FLogDebug.store(logger, std::memory_order_release);
    }
  }
  return *logger;
}

std::wstring SafeFormat(std::wstring_view fmt, const base::FormatArgs& args) {
  try {
    return base::FormatText(fmt, args);
  } catch (const base::FormatError& e) {
    // The raw format and its arguments go into the text, so the message and the faulty call can
    // still be recognised in the log.
    return L"Err LogOuput Exception: " + e.Message() + L": \"" + std::wstring(fmt) + L"\", [" + base::PrintArgs(args) +
           L"].";
  } catch (...) {
    return L"Err LogOuput Exception: " + base::CurrentExceptionMessage() + L": \"" + std::wstring(fmt) + L"\", [" +
           base::PrintArgs(args) + L"].";
  }
}

namespace {
const std::wstring kErrorFormat = L"Error! %s Exception: %s.";
}

bool Trace(std::wstring_view msg) { return GlobalLogDebug().Trace(msg, {}); }
bool Trace(std::wstring_view msg, const std::exception& e) {
  return GlobalLogDebug().Trace(kErrorFormat, {std::wstring(msg), base::ExceptionMessage(e)});
}
void Trace2File(std::wstring_view msg) { GlobalLogDebug().Trace2File(msg, {}); }
void Trace2File(int errorCode, std::wstring_view msg) {
  GlobalLogDebug().Trace2File(L"ErrorCode:" + std::to_wstring(errorCode) + L" " + std::wstring(msg), {});
}
void Trace2File(std::wstring_view msg, const std::exception& e) {
  GlobalLogDebug().Trace2File(kErrorFormat, {std::wstring(msg), base::ExceptionMessage(e)});
}

namespace {
// Lines of the layers below the logger arrive already formatted.
void BaseTraceSink(std::wstring_view line, bool toFile) {
  if (toFile)
    GlobalLogDebug().Trace2File(line, {});
  else
    GlobalLogDebug().Trace(line, {});
}
}  // namespace

namespace LogDebugUnit {
void Initialize() { base::SetTraceSink(BaseTraceSink); }
void Finalize() {
  // The sink goes first, so that a late line from the base layer does not create a new logger
  // after the delete. References obtained from GlobalLogDebug are invalid from here on.
  base::SetTraceSink(nullptr);
  std::lock_guard lock(FLogDebugCS);
  delete FLogDebug.exchange(nullptr);
}
}  // namespace LogDebugUnit
