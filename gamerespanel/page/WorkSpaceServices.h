#pragma once
// The remote calls of the page's refresh cycle, behind an interface so that the model can be
// driven without services; the product's implementation is TWorkSpaceServices over the shared
// download-service and main-service wrappers.
#include <memory>
#include <string>

#include "base/DataSet.h"
#include "base/StringList.h"
#include "nlohmann/json.hpp"

class IWorkSpaceServices {
 public:
  virtual ~IWorkSpaceServices() = default;
  // Download service. Failures: no data set, empty text, no value (a JSON null reply is a value).
  virtual std::unique_ptr<TDataSet> GetKavoNetResource(const std::wstring& sqlText) = 0;
  virtual std::wstring GetCatalogNameList() = 0;
  virtual std::unique_ptr<nlohmann::json> ViewerGetServiceGlobalStatus() = 0;
  virtual std::unique_ptr<nlohmann::json> ViewerGetDownloadingList() = 0;
  virtual std::wstring ViewerGetDownLoadSpeed() = 0;
  virtual std::wstring ViewerGetDownLoadedSize() = 0;
  // Main service.
  virtual std::unique_ptr<TDataSet> GetLocalGameDataSet() = 0;
  virtual std::unique_ptr<TStringList> GetClientGroupInfo() = 0;

  // Between BeginTick and EndTick a service whose connection failed once is not asked again:
  // its later calls fail at once, so a service that is down costs one connect time-out a tick.
  virtual void BeginTick() {}
  virtual void EndTick() {}
};

class TKavoNetDataSnapConn;
class TServiceMethodsModule;

class TWorkSpaceServices : public IWorkSpaceServices {
 public:
  // Without arguments the shared instances, reached on first use.
  TWorkSpaceServices() = default;
  TWorkSpaceServices(TKavoNetDataSnapConn* download, TServiceMethodsModule* main)
      : download_(download), main_(main) {}

  std::unique_ptr<TDataSet> GetKavoNetResource(const std::wstring& sqlText) override;
  std::wstring GetCatalogNameList() override;
  std::unique_ptr<nlohmann::json> ViewerGetServiceGlobalStatus() override;
  std::unique_ptr<nlohmann::json> ViewerGetDownloadingList() override;
  std::wstring ViewerGetDownLoadSpeed() override;
  std::wstring ViewerGetDownLoadedSize() override;
  std::unique_ptr<TDataSet> GetLocalGameDataSet() override;
  std::unique_ptr<TStringList> GetClientGroupInfo() override;
  void BeginTick() override;
  void EndTick() override;

 private:
  TKavoNetDataSnapConn& Download();
  TServiceMethodsModule& Main();
  template <class R, class Conn, class F>
  R Ask(Conn& conn, bool& down, F&& call);

  TKavoNetDataSnapConn* download_ = nullptr;
  TServiceMethodsModule* main_ = nullptr;
  int tickDepth_ = 0;
  bool downloadDown_ = false;
  bool mainDown_ = false;
};
