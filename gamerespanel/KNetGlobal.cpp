/*
 * Checks the configured game disks and clears tracker settings that have no data file beside them,
 * once per load. EnsureStarted builds the config paths from the install folder, runs the disk
 * check with a reporter that logs each message, then runs the reset. The check sorts the section's
 * keys and tests each drive, then its service type, then its size query; failing either of the
 * first two drops the key from the list.
 */
#include "KNetGlobal.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

#include "AddKVlogInterFace.h"
#include "GameDiskConfig.h"
#include "KSGlobalParams.h"
#include "LogDebug.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/Text.h"

namespace {

constexpr const wchar_t* kLocalDiskSection = L"LOCALDISKSET";

std::wstring NotReadyMessage(const std::wstring& key) { return L"磁盘[" + key + L":]未准备就绪。请检查磁盘或服务配置文件。"; }

// Only the first character left after trimming counts, so " D" tests "D:\". A blank key, a letter
// without a volume and a CD-ROM drive are all not ready.
bool DriveReady(const std::wstring& key) {
  const std::wstring trimmed = base::Trim(key);
  if (trimmed.empty()) return false;
  const std::wstring root = std::wstring(1, trimmed[0]) + L":\\";
  const UINT type = GetDriveTypeW(root.c_str());
  return type != DRIVE_NO_ROOT_DIR && type != DRIVE_CDROM;
}

bool SizeQueryWorks(const std::wstring& key) {
  ULARGE_INTEGER available{}, total{}, free{};
  return GetDiskFreeSpaceExW((key + L":\\").c_str(), &available, &total, &free) != FALSE;
}

}  // namespace

TKNetConfigFiles KNetConfigFiles(const std::wstring& installDir) {
  const std::wstring folder = installDir + L"Manager\\Config\\";
  return {folder + L"VDSRVConfig.ini", folder + L"KavoNetConfig.ini", folder + L"KavoNetData.dat"};
}

std::vector<std::wstring> CheckGameDisks(const std::wstring& vdsConfig, const TDiskReport& report) {
  std::vector<std::wstring> disks;
  if (!base::FileExists(vdsConfig)) return disks;
  TMemIniFile ini(vdsConfig);
  TStringList keys;
  ini.ReadSection(kLocalDiskSection, keys);
  disks = keys.Items();
  std::stable_sort(disks.begin(), disks.end(),
                   [](const std::wstring& a, const std::wstring& b) { return base::CompareText(a, b) < 0; });

  // Runs from the end so that erasing entry i shifts only entries already visited; a forward walk
  // would skip the key after each erased one.
  for (size_t i = disks.size(); i-- > 0;) {
    const std::wstring key = disks[i];
    if (!DriveReady(key)) {
      report(NotReadyMessage(key));
      disks.erase(disks.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // A value without a type, or with one from kFirstOtherType up, is dropped without a message.
    const std::optional<int> type = gamedisk::ServiceType(ini.ReadString(kLocalDiskSection, key, L""));
    if (!type || *type >= gamedisk::kFirstOtherType) {
      disks.erase(disks.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!SizeQueryWorks(key)) {
      // The rest of the walk is not tested and no summary follows.
      report(NotReadyMessage(key));
      return disks;
    }
  }
  if (disks.empty()) {
    report(L"请检查是否未配置游戏盘。");
  } else {
    Trace(L"KNet NeedCFG Read:%s", L"True");
  }
  return disks;
}

void ResetTrackerIfNoData(const TKNetConfigFiles& files) {
  if (base::FileExists(files.knetData) || !base::FileExists(files.knetConfig)) return;
  TMemIniFile ini(files.knetConfig);
  ini.EraseSection(L"TrackerToLoad");
  ini.UpdateFile();
}

namespace KNetGlobal {

void EnsureStarted() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Exceptions must end inside the lambda: call_once leaves its flag unset when the callable
    // throws, so a later call would repeat both steps.
    try {
      const TKNetConfigFiles files = KNetConfigFiles(KSGlobalParams::GetInstallDir());
      CheckGameDisks(files.vdsConfig, [](const std::wstring& message) { LogAndReport(message, 1); });
      ResetTrackerIfNoData(files);
    } catch (const std::exception& e) {
      Trace2File(L"KNetGlobal start-up", e);
    } catch (...) {
      Trace2File(L"KNetGlobal start-up failed.");
    }
  });
}

}  // namespace KNetGlobal
