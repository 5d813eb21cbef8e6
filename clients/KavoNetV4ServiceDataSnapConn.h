#pragma once
// TKavoNetDataSnapConn: the client of the download service (server class "TKnetDmMethods",
// TCP 12100). Besides the main-service rules: a communication time-out chosen at creation,
// three operations with a time-out of their own per call, and a logged address change.
#include <cstdint>
#include <memory>
#include <string>

#include "DataSnapConnCore.h"
#include "TKnetDmMethodsClient.h"
#include "base/IniFiles.h"

struct TDownloadServicePolicy {
  static std::uint16_t DefaultPort() { return 12100; }
  static void OnConnectError(const std::wstring&) {}
  static void OnStateError(const std::wstring&) {}
};

class TKavoNetDataSnapConn : public TDataSnapConnCore<TKnetDmMethodsClient, TDownloadServicePolicy> {
 public:
  TKavoNetDataSnapConn() : TKavoNetDataSnapConn(0) {}
  static std::unique_ptr<TKavoNetDataSnapConn> CreateWithCommTimeout(std::uint32_t ACommTimeoutMs);
  ~TKavoNetDataSnapConn() override;

  void SetServerIP(const std::wstring& Value) override;
  // Pages ask it directly whether the service answers.
  bool CheckConnection() { return TDataSnapConnCore::CheckConnection(); }
  void RegisteCallBack() {}
  bool UnregisteCallBack() { return true; }
  std::uint32_t CommTimeoutMs() const { return FCommTimeoutMs; }

#include "TKavoNetDataSnapConnWrappers.inc"

  // ATimeOut: milliseconds this call may take, 0 = no limit.
  bool DoDelAgame(std::int32_t opt, const std::wstring& aName, std::uint32_t ATimeOut);
  std::wstring GetCatalogNameList(std::int32_t ResClass, std::uint32_t ATimeOut);
  std::unique_ptr<TDataSet> GetKavoNetResource(const std::wstring& ASQLText, std::uint32_t ATimeOut);
  bool ManualAddGame(TMemIniFile* AddGameini);
  bool ManualSendSyncCommandEx(const TJSONValue* value);
  // True also when the service cannot be asked (logged as a warning).
  bool CheckResManagerIpCanLogin(const std::wstring& ClientIP);
  // RegisteCallBackIp under a time-out of its own (ms, 0 = none), so that a service that takes
  // the call and never answers cannot hold the keep-alive.
  bool RegisteCallBackIp(const std::wstring& ClientIP, std::int32_t RegValidTime, std::uint32_t ATimeOut);
  std::unique_ptr<TStream> GetBigIcon(const std::wstring& ResName) { return nullptr; }

 private:
  explicit TKavoNetDataSnapConn(std::uint32_t commTimeoutMs);
  void ReadMainServerIP();

  template <class R, class F>
  R CallWithTimeout(const wchar_t* name, std::uint32_t timeout, F&& f);

  std::uint32_t FCommTimeoutMs = 0;
};

extern std::wstring KavoNetDataSnapDefaultServerIp;
TKavoNetDataSnapConn* KavoNetDataSnapConn();
TKavoNetDataSnapConn* KavoNetDataSnapConnByIp();

namespace KavoNetV4ServiceDataSnapConnUnit {
// Destroys the shared instance and clears the default address.
void Finalize();
}  // namespace KavoNetV4ServiceDataSnapConnUnit
