#pragma once
// The suite's Windows services on this machine, through the service manager: their state, and a
// start that waits for them without freezing the window.
#include <windows.h>

#include <string>

constexpr const wchar_t* kMainServiceName = L"MerrowGameManager";
constexpr const wchar_t* kDownloadServiceName = L"DOVUZOVEvurude";
constexpr const wchar_t* kVirtualDiskServiceName = L"MerrowGameVirtualDisk";

// The service's current state (SERVICE_RUNNING = 4, ...); 0 when it cannot be read.
DWORD ReadServiceState(const std::wstring& name);

// Asks the service to start, then waits until it runs or timeLimitMs (-1: none) has passed,
// processing the window's messages meanwhile. True once the service took the start request or
// runs; an empty name or an error gives false.
bool StartServiceAndWait(const std::wstring& name, int timeLimitMs);

// Waits ms milliseconds while the window's messages are processed.
void PumpingSleep(DWORD ms);
