#pragma once
// The Windows version as the system really is, not as it reports itself to programs that do not
// declare newer versions in their manifest.
namespace WinSysVer {

struct VersionInfo {
  unsigned major = 0;
  unsigned minor = 0;
  bool determined = false;
};

// Determines the version once; later calls keep the first answer.
void InitWindowsVersionInfo();
const VersionInfo& WindowsVersion();
bool IsWin10();

// The rule of the version test, apart from the system calls: the reported numbers, and what
// RtlGetVersion answered (rtlOk false when it failed or was not asked).
VersionInfo ResolveVersion(unsigned reportedMajor, unsigned reportedMinor, bool rtlOk, unsigned rtlMajor,
                           unsigned rtlMinor);
// Whether the reported numbers may be the capped ones, so that RtlGetVersion must be asked.
bool NeedsRtlGetVersion(unsigned reportedMajor, unsigned reportedMinor);

}  // namespace WinSysVer
