/*
 * Collects facts about the machine: its name, its Windows version and when it booted. The boot
 * time is taken from the creation time of an early system process, found by name and parent in a
 * process snapshot and opened with rights chosen by the Windows version. Failures are not thrown:
 * they come back as an empty name or a zero time, and the boot time steps are logged.
 */
#include "PjSysUtils.h"

#include <tlhelp32.h>

#include "LogDebug.h"
#include "WinSysVer.h"
#include "base/Format.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

// Best effort: nothing is reported when a step fails, and GetBootTime goes on to try opening the
// process anyway.
void EnableDebugPrivilege() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return;
  base::UniqueHandle token(raw);
  TOKEN_PRIVILEGES tp{};
  if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &tp.Privileges[0].Luid)) return;
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  AdjustTokenPrivileges(token.get(), FALSE, &tp, sizeof tp, nullptr, nullptr);
}

// The id of the first process named `name` (any case) whose parent is `parent`; 0 when none.
DWORD FindProcess(const wchar_t* name, DWORD parent) {
  // The parent is checked as well as the name, so a process that merely bears the same name under
  // another parent is passed over.
  base::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    if (entry.th32ParentProcessID == parent && base::SameText(entry.szExeFile, name)) return entry.th32ProcessID;
  return 0;
}

}  // namespace

void GetWindowsVersion(DWORD& major, DWORD& minor) {
  const WinSysVer::VersionInfo& version = WinSysVer::WindowsVersion();
  major = version.major;
  minor = version.minor;
}

std::wstring GetPcName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return {};
  // On success size holds the length without the terminating null, so the string gets exactly the
  // name.
  return std::wstring(name, size);
}

FILETIME GetBootTime() {
  FILETIME result{};
  Trace2File(L"GetBootTime >");
  EnableDebugPrivilege();

  DWORD systemId = FindProcess(L"system", 0);
  // When the snapshot shows no such process, 4 is assumed as the parent id; if that finds no child
  // either, 8 is tried below.
  if (systemId == 0) systemId = 4;
  DWORD pid = FindProcess(L"smss.exe", systemId);
  if (pid != 0) {
    Trace2File(base::Format(L"GetBootTime > GetProcessID[0] PID : %u", pid));
  } else {
    Trace2File(L"GetBootTime > GetProcessID[0] failed!");
    pid = FindProcess(L"smss.exe", 8);
    // The id may still be 0 here; OpenProcess then fails and the function returns a zero time.
    Trace2File(base::Format(L"GetBootTime > GetProcessID[1] PID : %u", pid));
  }

  DWORD major = 0, minor = 0;
  GetWindowsVersion(major, minor);
  DWORD access = PROCESS_QUERY_INFORMATION;
  // Versions above 6.2 take the limited right: 6.3 and 10.0 do, while 6.1 and 6.2 keep
  // PROCESS_QUERY_INFORMATION. The limited right is enough for GetProcessTimes.
  if (major > 6 || (major == 6 && minor > 2)) {
    access = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION
    Trace2File(base::Format(L"GetBootTime > windows ver:%u.%u", major, minor));
  }
  Trace2File(base::Format(L"GetBootTime > PID: %u,Access:%u", pid, access));

  base::UniqueHandle process(OpenProcess(access, FALSE, pid));
  if (!process) {
    Trace2File(base::Format(L"GetBootTime > Error!OpenProcess failed:%u", GetLastError()));
    return result;
  }
  FILETIME exitTime{}, kernelTime{}, userTime{};
  if (!GetProcessTimes(process.get(), &result, &exitTime, &kernelTime, &userTime)) {
    Trace2File(base::Format(L"GetBootTime > Error!GetProcessTimes failed:%u", GetLastError()));
    // Returns a fresh zero value, so that nothing the failed call may have left in result gets
    // out.
    return FILETIME{};
  }
  Trace(base::Format(L"GetBootTime OK,LOW: %u,HIGH: %u", result.dwLowDateTime, result.dwHighDateTime));
  Trace2File(L"GetBootTime .");
  return result;
}

// Smallest unit first: 8 h, 5 min, 7 s and 45 ms start the text as "45:7:5:8". The text goes into
// the boot id hash, so its format and the local time zone affect that id.
std::wstring FormatBootTime(const FILETIME& time) {
  FILETIME local{};
  SYSTEMTIME st{};
  FileTimeToLocalFileTime(&time, &local);
  FileTimeToSystemTime(&local, &st);
  return base::Format(L"%u:%u:%u:%u-%u/%u/%u", st.wMilliseconds, st.wSecond, st.wMinute, st.wHour, st.wDay, st.wMonth,
                      st.wYear);
}
