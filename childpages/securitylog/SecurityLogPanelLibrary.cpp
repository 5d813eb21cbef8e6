// SecurityLogPanel: its one child window and what its exports do beyond the shared unit.
#include "KSGPChildPluginsInterface.h"
#include "untWorkSpace.h"

namespace {
std::unique_ptr<TChildPageForm> NewWorkSpace() { return std::make_unique<TFrmWorkSpace>(); }

constexpr TChildWindowDef kWindows[] = {
    {L"客户机日志", nullptr, NewWorkSpace, nullptr},
};
}  // namespace

const TChildLibraryDef& ChildLibraryDef() {
  static const TChildLibraryDef def{
      .LogName = L"securitylogpanel",
      .LogsLoad = false,
      .Windows = kWindows,
      .IpForDownloadService = false,
      .NotifyPostsLogType = true,
      .CallBackLogsReceived = false,
  };
  return def;
}
