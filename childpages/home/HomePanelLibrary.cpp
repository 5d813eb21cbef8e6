// HomePanel: its one child window and what its exports do beyond the shared unit.
#include "KSGPChildPluginsInterface.h"
#include "OnlineStateUtils.h"
#include "untWorkSpace.h"

namespace {
std::unique_ptr<TChildPageForm> NewWorkSpace() {
  auto form = std::make_unique<TFrmWorkSpace>();
  form->mainFormHandle = [] { return ChildWndParams().MainFormHandle; };
  return form;
}

constexpr TChildWindowDef kWindows[] = {
    {L"监控首页", nullptr, NewWorkSpace, nullptr},
};

constexpr base::UnitEntry kUnits[] = {
    {L"KavoUtils", KavoUtilsUnit::Initialize, KavoUtilsUnit::Finalize},
};
}  // namespace

const TChildLibraryDef& ChildLibraryDef() {
  static const TChildLibraryDef def{
      .LogName = L"HomePanel",
      .LogsLoad = true,
      .Windows = kWindows,
      .IpForDownloadService = true,
      .NotifyPostsLogType = false,
      .CallBackLogsReceived = false,
      .Units = kUnits,
  };
  return def;
}
