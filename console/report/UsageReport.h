#pragma once
// The usage report of the main window: sent 1 ms after the window is shown, then every 10
// minutes (every minute while no cafe group id is known), and once more when it is destroyed.
// Its remote steps (the group id from the main service, the HTTP request) run in a worker
// through MakeSyncThread, so the window keeps answering while a server is slow or silent.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "DSSubmitAgent.h"

// The cafe group id known to the main service: "gid" of GetNetBarInfo(true) of the module-wide
// main-service connection; empty when unknown or unreachable.
std::wstring GetGidFromManager();

// True when [appstate] "state" was absent from the console's "Config\Config.ini" (the first
// report ever made on this machine); it is then written "enabled". Creates the folder.
bool GetFirstSetupState();

// To - From modulo 2^32, so a tick count that wrapped around still gives the time between.
inline std::uint32_t TickDuration(std::uint32_t From, std::uint32_t To) { return To - From; }

class TUsageReport {
 public:
  static constexpr UINT kFirstIntervalMs = 1;
  static constexpr UINT kIntervalMs = 600000;
  static constexpr UINT kNoGidIntervalMs = 60000;
  static constexpr const wchar_t* kProduct = L"kv_reshelper";
  // The longest the last report at close waits for each of its remote steps.
  static constexpr DWORD kCloseWaitMs = 3000;

  // The main window's show handler: the clock starts.
  void Start();
  // The timer handler: sends one report when a group id is known. Returns the timer's next interval; a step that fails ends this report only.
  UINT Tick();
  // The last report, when the main window is destroyed: the same, waiting a bounded time.
  void TickAtClose();

  std::uint32_t FLoginTick = 0;
  std::uint32_t FSendTick = 0;
  std::wstring FGid;
  bool FFirstSend = true;

  // What the report uses of the outside; replaced in tests. getGid and send run on a worker.
  std::function<std::wstring()> getGid = GetGidFromManager;
  std::function<bool()> firstSetupState = GetFirstSetupState;
  std::function<std::uint32_t()> tickCount = [] { return static_cast<std::uint32_t>(GetTickCount()); };
  std::function<bool(const std::wstring& gid, const std::wstring& product, const std::wstring& data)> send =
      SendDataByCutomGID;

 private:
  UINT Report(DWORD maxWaitMs);
};
