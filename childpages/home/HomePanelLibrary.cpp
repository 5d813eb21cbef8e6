// HomePanel and, built with HOME_CLASSIC, HomePanelClassic: the one child window and what the
// exports do beyond the shared unit.
#include "KSGPChildPluginsInterface.h"
#include "OnlineStateUtils.h"
#include "untWorkSpace.h"
#ifdef HOME_CLASSIC
#include "DataReport.h"
#include "OperationRecord.h"
#endif

namespace {
// The page asks for the main window through a callback, so the handle is read from ChildWndParams
// at each call instead of being fixed when the page is created.
std::unique_ptr<TChildPageForm> NewWorkSpace() {
  auto form = std::make_unique<TFrmWorkSpace>();
  form->mainFormHandle = [] { return ChildWndParams().MainFormHandle; };
  return form;
}

constexpr TChildWindowDef kWindows[] = {
    {L"监控首页", nullptr, NewWorkSpace, nullptr},
};

// DataReport has only a finalizer, hence the null in its initializer place.
constexpr base::UnitEntry kUnits[] = {
    {L"KavoUtils", KavoUtilsUnit::Initialize, KavoUtilsUnit::Finalize},
#ifdef HOME_CLASSIC
    {L"DataReport", nullptr, DataReportUnit::Finalize},
    {L"OperationRecord", OperationRecordUnit::Initialize, OperationRecordUnit::Finalize},
#endif
};
}  // namespace

// Both builds share the window table. The classic one receives logs by callback and leaves
// IpForDownloadService off; the other has these two flags reversed. The definition is a
// function-local static, so the returned reference stays valid after the call.
const TChildLibraryDef& ChildLibraryDef() {
#ifdef HOME_CLASSIC
  static const TChildLibraryDef def{
      .LogName = L"HomePanelClassic",
      .LogsLoad = true,
      .Windows = kWindows,
      .IpForDownloadService = false,
      .NotifyPostsLogType = false,
      .CallBackLogsReceived = true,
      .Units = kUnits,
  };
#else
  static const TChildLibraryDef def{
      .LogName = L"HomePanel",
      .LogsLoad = true,
      .Windows = kWindows,
      .IpForDownloadService = true,
      .NotifyPostsLogType = false,
      .CallBackLogsReceived = false,
      .Units = kUnits,
  };
#endif
  return def;
}
