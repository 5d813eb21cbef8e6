/*
 * Determines the Windows version on first use and caches it in gVersion. InitWindowsVersionInfo
 * asks GetVersionExW, turns to RtlGetVersion in ntdll when that answer may be capped, and lets
 * ResolveVersion choose between the two; WindowsVersion and IsWin10 run it themselves.
 */
#include "WinSysVer.h"

#include <windows.h>

#include "LogDebug.h"

namespace WinSysVer {
namespace {
VersionInfo gVersion;
}

// Windows reports 6.2 to programs that do not declare newer versions; only then is the real
// number worth asking for.
bool NeedsRtlGetVersion(unsigned reportedMajor, unsigned reportedMinor) {
  // Both parts must pass: 6.2 and 6.3 qualify, while 6.1 does not, nor does 10.0, whose minor is 0
  // and which is kept as reported.
  return reportedMajor > 5 && reportedMinor > 1;
}

VersionInfo ResolveVersion(unsigned reportedMajor, unsigned reportedMinor, bool rtlOk, unsigned rtlMajor,
                           unsigned rtlMinor) {
  VersionInfo v{reportedMajor, reportedMinor, true};
  // A reported 6.2 with a successful 10.0 from RtlGetVersion becomes 10.0; if that call failed,
  // 6.2 stays.
  if (NeedsRtlGetVersion(reportedMajor, reportedMinor) && rtlOk) {
    v.major = rtlMajor;
    v.minor = rtlMinor;
  }
  return v;
}

void InitWindowsVersionInfo() {
  if (gVersion.determined) return;
  OSVERSIONINFOW reported{};
  reported.dwOSVersionInfoSize = sizeof(reported);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const bool haveReported = GetVersionExW(&reported) != FALSE;
#pragma GCC diagnostic pop
  bool rtlOk = false;
  static_assert(sizeof(RTL_OSVERSIONINFOEXW) == 284);
  RTL_OSVERSIONINFOEXW realEx{};
  if (haveReported && NeedsRtlGetVersion(reported.dwMajorVersion, reported.dwMinorVersion)) {
    using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOEXW*);
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
      auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
      realEx.dwOSVersionInfoSize = sizeof(realEx);
      // A missing export leaves this false, and 0 is STATUS_SUCCESS.
      rtlOk = fn && fn(&realEx) == 0;
    }
  }
  gVersion = ResolveVersion(reported.dwMajorVersion, reported.dwMinorVersion, rtlOk, realEx.dwMajorVersion,
                            realEx.dwMinorVersion);
  Trace(L"InitWindowsVersionInfo major:%d,__MinorVersion:%d", static_cast<int>(gVersion.major),
        static_cast<int>(gVersion.minor));
}

const VersionInfo& WindowsVersion() {
  InitWindowsVersionInfo();
  return gVersion;
}

// Windows 11 also has major version 10, so this holds there too.
bool IsWin10() { return WindowsVersion().major == 10; }

}  // namespace WinSysVer
