#pragma once
// System facts for the usage report: computer name, boot time, Windows version.
#include <windows.h>

#include <string>

// The computer name (NetBIOS, up to 15 characters); empty when longer or unavailable.
std::wstring GetPcName();

// The creation time of the session manager process (smss.exe, child of the "System" process),
// which starts with the system; zero when it cannot be read.
FILETIME GetBootTime();

// A file time in local time as "ms:s:min:h-day/month/year" without leading zeros.
std::wstring FormatBootTime(const FILETIME& time);

// Windows version that the system really runs (not the one it reports to undeclared programs).
void GetWindowsVersion(DWORD& major, DWORD& minor);
