#include "UsageReport.h"

#include "DSSubmitAgent.h"
#include "KSGlobalParams.h"
#include "LogDebug.h"
#include "ServiceMethods.h"
#include "ThreadUtils.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Format.h"
#include "base/IniFiles.h"
#include "base/StringList.h"
#include "base/Text.h"

std::wstring GetGidFromManager() {
  TStringList items;
  items.SetDelimiter(L'&');
  items.SetStrictDelimiter(true);
  items.SetDelimitedText(GrobalServiceMethodsModule()->GetNetBarInfo(true));
  return items.Values(L"gid");
}

bool GetFirstSetupState() {
  const std::wstring file = KSGlobalParams::DeploymentConfigFile(GlobalParams().AppPath());
  base::ForceDirectories(base::ExtractFilePath(file));
  TIniFile ini(file);
  if (ini.ValueExists(L"appstate", L"state")) return false;
  ini.WriteString(L"appstate", L"state", L"enabled");
  return true;
}

void TUsageReport::Start() { FLoginTick = FSendTick = tickCount(); }

UINT TUsageReport::Tick() { return Report(INFINITE); }

void TUsageReport::TickAtClose() { Report(kCloseWaitMs); }

// The remote steps get copies of what they use, so a step left running when the wait ends (the
// application terminates, or the bound passes) touches nothing of this object.
UINT TUsageReport::Report(DWORD maxWaitMs) {
  // A failing step (such as a settings file that cannot be written) ends this report only: the
  // timer keeps its ten-minute rhythm.
  try {
    if (FGid.empty()) FGid = MakeSyncThreadFor(maxWaitMs, [get = getGid] { return get(); }).value_or(L"");
    if (FGid.empty()) return kNoGidIntervalMs;
    const int firstRun = firstSetupState() ? 1 : 0;
    const int event = FFirstSend ? 1 : 2;
    FFirstSend = false;
    const std::uint32_t now = tickCount();
    const std::uint32_t dt = TickDuration(FLoginTick, now) / 1000;
    const std::uint32_t t = TickDuration(FSendTick, now) / 1000;
    FSendTick = now;
    MakeSyncThreadFor(maxWaitMs, [send = send, gid = FGid,
                                  data = base::Format(L"first_run=%d&event=%d&dt=%u&t=%u", firstRun, event, dt, t)] {
      send(gid, kProduct, data);
    });
  } catch (...) {
    Trace2File(L"Error! TUsageReport.Tick Exception: " + base::CurrentExceptionMessage() + L".");
  }
  return kIntervalMs;
}
