#include "WorkSpaceServices.h"

#include "KavoNetV4ServiceDataSnapConn.h"
#include "ServiceMethods.h"

TKavoNetDataSnapConn& TWorkSpaceServices::Download() {
  if (!download_) download_ = KavoNetDataSnapConn();
  return *download_;
}

TServiceMethodsModule& TWorkSpaceServices::Main() {
  if (!main_) main_ = GrobalServiceMethodsModule();
  return *main_;
}

void TWorkSpaceServices::BeginTick() {
  if (tickDepth_++ == 0) downloadDown_ = mainDown_ = false;
}

void TWorkSpaceServices::EndTick() {
  if (tickDepth_ > 0) --tickDepth_;
}

// Inside a tick, a service that could not be reached once answers every later call with the
// failure value at once instead of waiting for another connect time-out.
template <class R, class Conn, class F>
R TWorkSpaceServices::Ask(Conn& conn, bool& down, F&& call) {
  if (tickDepth_ > 0 && down) return R{};
  R result = call(conn);
  // Operations with a time-out of their own leave the last failure as it was, so a call that
  // went through is told by the open connection.
  if (tickDepth_ > 0 && !conn.Connection().Connected() && conn.LastCallError().kind == TCallFailure::NoConnection)
    down = true;
  return result;
}

std::unique_ptr<TDataSet> TWorkSpaceServices::GetKavoNetResource(const std::wstring& sqlText) {
  return Ask<std::unique_ptr<TDataSet>>(Download(), downloadDown_,
                                        [&](TKavoNetDataSnapConn& c) { return c.GetKavoNetResource(sqlText, 0); });
}

std::wstring TWorkSpaceServices::GetCatalogNameList() {
  return Ask<std::wstring>(Download(), downloadDown_,
                           [](TKavoNetDataSnapConn& c) { return c.GetCatalogNameList(0, 0); });
}

std::unique_ptr<nlohmann::json> TWorkSpaceServices::ViewerGetServiceGlobalStatus() {
  return Ask<std::unique_ptr<nlohmann::json>>(Download(), downloadDown_, [](TKavoNetDataSnapConn& c) {
    return c.ViewerGetServiceGlobalStatus();
  });
}

std::unique_ptr<nlohmann::json> TWorkSpaceServices::ViewerGetDownloadingList() {
  return Ask<std::unique_ptr<nlohmann::json>>(Download(), downloadDown_,
                                              [](TKavoNetDataSnapConn& c) { return c.ViewerGetDownloadingList(); });
}

std::wstring TWorkSpaceServices::ViewerGetDownLoadSpeed() {
  return Ask<std::wstring>(Download(), downloadDown_, [](TKavoNetDataSnapConn& c) { return c.ViewerGetDownLoadSpeed(); });
}

std::wstring TWorkSpaceServices::ViewerGetDownLoadedSize() {
  return Ask<std::wstring>(Download(), downloadDown_,
                           [](TKavoNetDataSnapConn& c) { return c.ViewerGetDownLoadedSize(); });
}

std::unique_ptr<TDataSet> TWorkSpaceServices::GetLocalGameDataSet() {
  return Ask<std::unique_ptr<TDataSet>>(Main(), mainDown_,
                                        [](TServiceMethodsModule& c) { return c.GetLocalGameDataSet(L""); });
}

std::unique_ptr<TStringList> TWorkSpaceServices::GetClientGroupInfo() {
  return Ask<std::unique_ptr<TStringList>>(Main(), mainDown_,
                                           [](TServiceMethodsModule& c) { return c.GetClientGroupInfo(); });
}
