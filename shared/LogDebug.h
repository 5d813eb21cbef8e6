#pragma once
// The module's logger: Trace goes to the debugger output while the flag file ".debug" lies in
// the host program's folder; Trace2File also appends to the daily log file that all modules of
// the process share ("log\<prefix>\<prefix>yyyymmdd.log" under the host program's folder).
#include <windows.h>

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/Format.h"
#include "base/UniqueHandle.h"

enum class TOutputTarget : unsigned { otDebugView = 1, otDebugFile = 2 };
using TOutputTargets = unsigned;
constexpr TOutputTargets operator|(TOutputTarget a, TOutputTarget b) {
  return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr TOutputTargets kViewOnly = static_cast<unsigned>(TOutputTarget::otDebugView);
constexpr TOutputTargets kViewAndFile = TOutputTarget::otDebugView | TOutputTarget::otDebugFile;

class TLogDebug {
 public:
  TLogDebug();
  TLogDebug(const TLogDebug&) = delete;
  TLogDebug& operator=(const TLogDebug&) = delete;

  // Message = Fmt verbatim when Args is empty, else SafeFormat(Fmt, Args).
  void Output(std::wstring_view fmt, const base::FormatArgs& args, TOutputTargets kinds);
  bool OutputIfFileExists(const std::wstring& fileName, std::wstring_view fmt, const base::FormatArgs& args,
                          TOutputTargets kinds);
  bool Trace(std::wstring_view fmt, const base::FormatArgs& args);
  void Trace2File(std::wstring_view fmt, const base::FormatArgs& args);

  void SetLogPath(const std::wstring& value);
  void SetFlagFilePath(const std::wstring& value);

  std::wstring PrintHead(int isRule) const;
  std::wstring FormatMag(std::wstring_view msg) const;
  void OutputToView(std::wstring_view line) const;
  void OutputToFile(std::wstring_view line);

  const std::wstring& AppPath() const { return FAppPath; }
  const std::wstring& ModulePath() const { return FModulePath; }
  const std::wstring& ModuleName() const { return FModuleName; }
  const std::wstring& LogNamePrefix() const { return FLogNamePrefix; }
  std::wstring LogPath() const;
  std::wstring FlagFilePath() const;
  // The file that a line written now goes to.
  std::wstring CurrentLogFileName() const;
  // The named mutex that serialises appends to the files of one log folder, across processes.
  static std::wstring LogMutexName(const std::wstring& logDir);

  // One entry line for the given module, ids and local time (the line format, without CR LF).
  static std::wstring FormatEntry(std::wstring_view moduleName, DWORD processId, DWORD threadId,
                                  const SYSTEMTIME& localTime, std::wstring_view msg);

  // Tests watch the debugger output through this sink; it also still goes to the debugger.
  using ViewSink = std::function<void(std::wstring_view piece)>;
  void SetViewSinkForTesting(ViewSink sink);

 private:
  mutable base::CriticalSection FLogFileCS;
  DWORD FCurrentProcessId;
  std::wstring FAppPath;
  std::wstring FAppName;
  std::wstring FModulePath;
  std::wstring FModuleName;
  std::wstring FFlagFilePath;
  std::wstring FLogPath;
  std::wstring FLogDirName;
  std::wstring FLogNamePrefix;
  ViewSink viewSink_;
};

// The module's logger, created on first use.
TLogDebug& GlobalLogDebug();

// Formatting that never raises: a failure yields the "Err LogOuput Exception: ..." text.
std::wstring SafeFormat(std::wstring_view fmt, const base::FormatArgs& args);

namespace logdebug_detail {
template <typename... A>
constexpr bool kNoException = (!std::is_base_of_v<std::exception, std::decay_t<A>> && ...);
}

bool Trace(std::wstring_view msg);
template <typename... A>
  requires(sizeof...(A) > 0 && logdebug_detail::kNoException<A...>)
bool Trace(std::wstring_view fmt, const A&... args) {
  return GlobalLogDebug().Trace(fmt, base::FormatArgs{base::FormatArg(args)...});
}
bool Trace(std::wstring_view msg, const std::exception& e);

void Trace2File(std::wstring_view msg);
template <typename... A>
  requires(sizeof...(A) > 0 && logdebug_detail::kNoException<A...>)
void Trace2File(std::wstring_view fmt, const A&... args) {
  GlobalLogDebug().Trace2File(fmt, base::FormatArgs{base::FormatArg(args)...});
}
void Trace2File(int errorCode, std::wstring_view msg);
void Trace2File(std::wstring_view msg, const std::exception& e);

// Unit start-up and tear-down (for the module's ordered unit list).
namespace LogDebugUnit {
void Initialize();
void Finalize();
}  // namespace LogDebugUnit
