/*
 * Runs the download service's remote methods over one connection, using the shared core for
 * locking, reconnecting and closing after a failure. Operations that take a time-out go through
 * CallWithTimeout, which swaps the connection's time-out parameter for the length of one call; the
 * others go through Call. Errors of a remote call do not reach the caller, who gets a failure
 * value instead. A process-wide instance is created on first request and destroyed by Finalize.
 */
#include "KavoNetV4ServiceDataSnapConn.h"

#include <mutex>

#include "KSGlobalRoutines.h"

namespace {
std::unique_ptr<TKavoNetDataSnapConn> gSharedConn;
// Worker threads may ask for the shared instance first.
std::mutex gSharedLock;
constexpr const wchar_t* kCommTimeout = L"CommunicationTimeout";
}  // namespace

std::wstring KavoNetDataSnapDefaultServerIp = L"127.0.0.1";

// The time-out and address must be in place before InitServer, which applies the address and opens
// the connection. A failed open is handled there and does not stop construction; the next
// operation tries again.
TKavoNetDataSnapConn::TKavoNetDataSnapConn(std::uint32_t commTimeoutMs) : FCommTimeoutMs(commTimeoutMs) {
  SQLConnection1.Close();
  if (FCommTimeoutMs != 0) SQLConnection1.SetParam(kCommTimeout, std::to_wstring(FCommTimeoutMs));
  else SQLConnection1.RemoveParam(kCommTimeout);
  ReadMainServerIP();
  FComputerName = GetCompName();
  InitServer();
}

std::unique_ptr<TKavoNetDataSnapConn> TKavoNetDataSnapConn::CreateWithCommTimeout(std::uint32_t ACommTimeoutMs) {
  return std::unique_ptr<TKavoNetDataSnapConn>(new TKavoNetDataSnapConn(ACommTimeoutMs));
}

TKavoNetDataSnapConn::~TKavoNetDataSnapConn() {
  // The proxy is dropped before the connection it points at is closed, and a close error is only
  // traced, since a destructor must not throw.
  CloseForDestroy([](const std::wstring& msg) { Trace(L"SQLConnection1.Close 异常1:" + msg); });
}

// Sets the fixed local address and the policy's default port; SetServerIP can replace the address
// later.
void TKavoNetDataSnapConn::ReadMainServerIP() {
  FServerIp = L"127.0.0.1";
  FServerPort = TDownloadServicePolicy::DefaultPort();
}

void TKavoNetDataSnapConn::SetServerIP(const std::wstring& Value) {
  Trace2File(L"KavoNetDataSnapConn.ServerIP > " + Value);
  // An open connection is closed by this, and the next operation reopens it at the new address.
  TDataSnapConnCore::SetServerIP(Value);
}

// The call runs under its own time-out; the module's value comes back afterwards in every
// case (an empty value means the parameter was absent and is removed again).
template <class R, class F>
R TKavoNetDataSnapConn::CallWithTimeout(const wchar_t* name, std::uint32_t timeout, F&& f) {
  // Held until the parameter is restored, so no other thread's operation runs with this call's
  // time-out. CheckConnection takes the same lock again, which works because it is recursive.
  auto lock = LockCalls();
  if (!CheckConnection() || !FServer) return R{};
  // With a module value of 5000 and a timeout of 1000, the parameter reads 1000 while f runs and
  // 5000 afterwards. A timeout of 0 removes it for the call.
  const std::wstring saved = SQLConnection1.Param(kCommTimeout);
  R result{};
  try {
    if (timeout != 0) SQLConnection1.SetParam(kCommTimeout, std::to_wstring(timeout));
    else SQLConnection1.RemoveParam(kCommTimeout);
    result = f(*FServer);
  } catch (const std::exception& e) {
    CloseAfterFailure();
    Trace2File(name, e);
  } catch (...) {
    CloseAfterFailure();
  }
  // Reached after a failure too: the closed connection keeps its parameters, so the next
  // reconnection would otherwise use this call's time-out.
  if (saved.empty()) SQLConnection1.RemoveParam(kCommTimeout);
  else SQLConnection1.SetParam(kCommTimeout, saved);
  return result;
}

bool TKavoNetDataSnapConn::DoDelAgame(std::int32_t opt, const std::wstring& aName, std::uint32_t ATimeOut) {
  return CallWithTimeout<bool>(L"DoDelAgame", ATimeOut,
                               [&](TKnetDmMethodsClient& s) { return s.DoDelAgame(opt, aName); });
}

std::wstring TKavoNetDataSnapConn::GetCatalogNameList(std::int32_t ResClass, std::uint32_t ATimeOut) {
  return CallWithTimeout<std::wstring>(L"GetCatalogNameList", ATimeOut,
                                       [&](TKnetDmMethodsClient& s) { return s.GetCatalogNameList(ResClass); });
}

std::unique_ptr<TDataSet> TKavoNetDataSnapConn::GetKavoNetResource(const std::wstring& ASQLText, std::uint32_t ATimeOut) {
  return CallWithTimeout<std::unique_ptr<TDataSet>>(
      L"GetKavoNetResource", ATimeOut, [&](TKnetDmMethodsClient& s) { return s.GetKavoNetResource(ASQLText); });
}

// Follows the rule of every other operation (connection check, failure value, connection
// closed after a failure) instead of letting errors reach the caller.
bool TKavoNetDataSnapConn::ManualAddGame(TMemIniFile* AddGameini) {
  if (!AddGameini) return false;
  return Call<bool>([&](TKnetDmMethodsClient& s) {
    TMemoryStream stream;
    TGlobalRoutines::IniFileToStream(AddGameini, &stream);
    // A stream argument is sent from its current position, so without the rewind nothing of the
    // ini text would be sent.
    stream.SetPosition(0);
    return s.ManualAddGame(&stream);
  });
}

bool TKavoNetDataSnapConn::ManualSendSyncCommandEx(const TJSONValue* value) {
  return Call<bool>([&](TKnetDmMethodsClient& s) {
    // True means that the call went through; it says nothing about how the server acted on the
    // command.
    s.ManualSendSyncCommandEx(value);
    return true;
  });
}

bool TKavoNetDataSnapConn::RegisteCallBackIp(const std::wstring& ClientIP, std::int32_t RegValidTime,
                                             std::uint32_t ATimeOut) {
  return CallWithTimeout<bool>(L"RegisteCallBackIp", ATimeOut,
                               [&](TKnetDmMethodsClient& s) { return s.RegisteCallBackIp(ClientIP, RegValidTime); });
}

// A check that cannot be made lets the login pass: refusing would lock the operator out exactly
// while the download service restarts. The log says that the check was skipped.
bool TKavoNetDataSnapConn::CheckResManagerIpCanLogin(const std::wstring& ClientIP) {
  // Call answers false both for a refusal and for a failed call, and this flag separates them. A
  // reply of false sets it and refuses the login; a lost connection leaves it unset and the login
  // passes.
  bool answered = false;
  const bool allowed = Call<bool>([&](TKnetDmMethodsClient& s) {
    const bool reply = s.CheckResManagerIpCanLogin(ClientIP);
    answered = true;
    return reply;
  });
  if (answered) return allowed;
  Trace2File(L"Warning! CheckResManagerIpCanLogin: 无法连接下载服务，未能确认同一局域网内只有一个资源管理助手登录，按允许处理。");
  return true;
}

TKavoNetDataSnapConn* KavoNetDataSnapConnByIp() {
  std::lock_guard lock(gSharedLock);
  if (!gSharedConn) {
    // The constructor already tries the local address; SetServerIP then closes that connection and
    // points it at the configured one. The global address is read only here, so changing it later
    // does not move an existing instance. Other callers wait on the lock meanwhile.
    gSharedConn = TKavoNetDataSnapConn::CreateWithCommTimeout(0);
    gSharedConn->SetServerIP(KavoNetDataSnapDefaultServerIp);
  }
  // The instance stays owned by gSharedConn, so callers must not delete it.
  return gSharedConn.get();
}

TKavoNetDataSnapConn* KavoNetDataSnapConn() { return KavoNetDataSnapConnByIp(); }

void KavoNetV4ServiceDataSnapConnUnit::Finalize() {
  // Pointers handed out earlier must not be used after this, as the instance is normally destroyed
  // here.
  FinalizeSharedInstance(gSharedConn, L"KavoNetDataSnapConn");
  KavoNetDataSnapDefaultServerIp.clear();
}
