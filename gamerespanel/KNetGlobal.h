#pragma once
// Start-up steps of GameResPanel against the suite's service configuration: the game-disk check
// (reports disks that are not ready, or that no game disk is configured) and the tracker reset
// (the download service's "TrackerToLoad" section goes when its data file is missing).
#include <functional>
#include <string>
#include <vector>

struct TKNetConfigFiles {
  std::wstring vdsConfig;   // "VDSRVConfig.ini"
  std::wstring knetConfig;  // "KavoNetConfig.ini"
  std::wstring knetData;    // "KavoNetData.dat"
};

// The three files in "Manager\Config\" below the install folder (given with trailing backslash).
TKNetConfigFiles KNetConfigFiles(const std::wstring& installDir);

using TDiskReport = std::function<void(const std::wstring& message)>;

// Walks section "LOCALDISKSET" from the last key to the first (sorted, case ignored) and answers
// the usable game disks; report gets each problem message. A missing file is silent.
std::vector<std::wstring> CheckGameDisks(const std::wstring& vdsConfig, const TDiskReport& report);

// Erases section "TrackerToLoad" of knetConfig when knetData is missing and knetConfig exists.
void ResetTrackerIfNoData(const TKNetConfigFiles& files);

namespace KNetGlobal {
// Runs both steps once per load, from the library's first export call (never from DllMain: the
// check queries drives and sends UDP). Later calls return at once; nothing raises.
void EnsureStarted();
}  // namespace KNetGlobal
