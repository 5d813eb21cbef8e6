// HomePanelClassic: its one child window and what its exports do beyond the shared unit.
#include "KSGPChildPluginsInterface.h"
#include "ufrmWorkSpace.h"

namespace {
std::unique_ptr<TChildPageForm> NewWorkSpace() { return std::make_unique<TFrmWorkSpace>(); }

constexpr TChildWindowDef kWindows[] = {
    {L"监控首页", nullptr, NewWorkSpace, nullptr},
};
}  // namespace

const TChildLibraryDef& ChildLibraryDef() {
  static const TChildLibraryDef def{
      .LogName = L"HomePanelClassic",
      .LogsLoad = true,
      .Windows = kWindows,
      .IpForDownloadService = false,
      .NotifyPostsLogType = false,
      .CallBackLogsReceived = true,
  };
  return def;
}
