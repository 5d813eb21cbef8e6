// HardwarePanel: its one child window and what its exports do beyond the shared unit.
#include "KSGPChildPluginsInterface.h"
#include "untWorkSpace.h"

namespace {
std::unique_ptr<TChildPageForm> NewWorkSpace() { return std::make_unique<TfrmWorkSpace>(); }

constexpr TChildWindowDef kWindows[] = {
    {L"客户机硬件监控", nullptr, NewWorkSpace, nullptr},
};
}  // namespace

const TChildLibraryDef& ChildLibraryDef() {
  static const TChildLibraryDef def{
      .LogName = L"hardwarepanel",
      .LogsLoad = true,
      .Windows = kWindows,
      .IpForDownloadService = false,
      .NotifyPostsLogType = false,
      .CallBackLogsReceived = false,
  };
  return def;
}
