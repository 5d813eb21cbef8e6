#pragma once
// The console's start-up pieces: the server-machine test, the instance mutex and the wake message.
#include <windows.h>

#include <string>

// The address the operator logged in with; empty before the login.
extern std::wstring MainServerIP;
// The registered wake message; 0 when registration failed (then nothing is sent or recognised).
extern UINT WM_WAKECONSOLE;

constexpr const wchar_t* kWakeMessageName = L"KAVO_WAKEQBCONSOLE_MESSAGE";
constexpr const wchar_t* kInstanceMutexName = L"~KAVO#QBCONSOLE@1031";
constexpr const wchar_t* kApplicationTitle = L"Velora资源管理助手";
constexpr const wchar_t* kServerRegistryKey = L"SOFTWARE\\Larkspur Network\\velora";

// True on a server machine of the suite: the registry names an install folder that holds the
// manager and the virtual-disk programs.
bool IsOnVeloraServer();
// The same test for another key (tests use a key of their own).
bool IsOnVeloraServer(HKEY root, const wchar_t* subKey);
// The file half of the test, for an "InstallDir" value as read.
bool IsVeloraInstallDir(const std::wstring& installDir);

// Creates or opens the mutex "Global\" + name. True when this process is the first holder;
// false when it existed already (alreadyExists) or could not be made. The handle stays open
// for the life of the process unless the caller closes it.
bool CreateMutexWithDALC(const std::wstring& name, bool& alreadyExists, HANDLE& handle);

// Closes the instance mutex handle once.
void CloseInstanceMutex() noexcept;
HANDLE& InstanceMutex() noexcept;
