/*
 * Sends requests to the main service and turns its replies into flags, numbers, data sets and
 * name=value lists. Most operations pass a lambda to Call or CallLogged, which hands it the remote
 * proxy; IniCall, ImportClientList and ResetClientMenuCache take the call lock and test the proxy
 * themselves, each with its own failure handling. Callers that share one connection get it from
 * GrobalServiceMethodsModuleByIp, which creates the module on the first request and points it at
 * ManagerDataSnapDefaultServerIp, so that address must be set before then.
 */
#include "ServiceMethods.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "KSGlobalParams.h"
#include "KSGlobalRoutines.h"
#include "XSuperObject2JsonObject.h"
#include "base/Text.h"
#include "base/Utf.h"
#include "datasnap/DsError.h"

namespace {

// Owns the shared module; the accessors hand out bare pointers that callers must not delete.
std::unique_ptr<TServiceMethodsModule> gSharedModule;
// Worker threads may ask for the shared instance first.
std::mutex gSharedLock;

const wchar_t* BoolText(bool value) { return value ? L"True" : L"False"; }

// The list's custom sort: equal keys keep no particular order.
void CustomSort(TStringList& list, int (*compare)(const TStringList&, int, int)) {
  // Sorts positions instead of lines, because the comparison takes indexes into the list; the list
  // must therefore stay unchanged until the sort ends. For lines c, a, b in alphabetical order,
  // the positions become 1, 2, 0.
  std::vector<int> order(list.Count());
  for (int i = 0; i < list.Count(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](int a, int b) { return compare(list, a, b) < 0; });
  // The lines are copied out before the first Put, since writing in place would overwrite lines
  // that are still to be moved.
  std::vector<std::wstring> lines;
  lines.reserve(order.size());
  for (int i : order) lines.push_back(list[i]);
  for (int i = 0; i < list.Count(); ++i) list.Put(i, lines[i]);
}

// Text that is no integer counts as 0, so such lines sort together with a real 0 and ahead of the
// positive numbers.
int DecimalOrZero(const std::wstring& text) {
  return base::TryStrToInt(text).value_or(0);
}

// Compares instead of subtracting: a - b would overflow for values far apart, such as -2147483648
// and 1.
int Compare(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

std::wstring ManagerDataSnapDefaultServerIp = L"127.0.0.1";

std::uint16_t TMainServicePolicy::DefaultPort() {
  // A dispatch port of 0 counts as not set and gives 19701; any other value is used as it is.
  const std::uint16_t port = GlobalParams().DispatchPort();
  return port != 0 ? port : 19701;
}

void TMainServicePolicy::OnConnectError(const std::wstring& msg) { Trace(L"err：CheckConnection " + msg); }
void TMainServicePolicy::OnStateError(const std::wstring& msg) { Trace(L"err：CheckConnection2 " + msg); }

TServiceMethodsModule::TServiceMethodsModule() {
  // Address and port must be in place before InitServer, which makes the first connection attempt
  // with them.
  ReadMainServerIP();
  FComputerName = GetCompName();
  InitServer();
}

TServiceMethodsModule::~TServiceMethodsModule() {
  CloseForDestroy([](const std::wstring& msg) { Trace2File(L"SQLConnection1.Close 异常" + msg + L" #E87"); });
}

void TServiceMethodsModule::ReadMainServerIP() {
  FServerIp = L"127.0.0.1";
  FServerPort = TMainServicePolicy::DefaultPort();
}

bool TServiceMethodsModule::IniCall(TMemIniFile* ini, bool (TSMMethodsModuleClient::*method)(TStream*),
                                    const wchar_t* errorText) {
  // Held until the return, so the connection check, the remote call and the closing after a
  // failure form one step for other threads using this module.
  auto lock = LockCalls();
  if (!CheckConnection() || !FServer) return false;
  // Tested after the connection check: a null ini still causes a connection attempt, but returns
  // false without closing anything.
  if (!ini) return false;
  try {
    TMemoryStream stream;
    TGlobalRoutines::IniFileToStream(ini, &stream);
    // Filling the stream moves its position; without the rewind the remote call would start
    // reading behind the data.
    stream.SetPosition(0);
    return ((*FServer).*method)(&stream);
  } catch (const std::exception& e) {
    // The connection is dropped after any exception, so the next operation's CheckConnection
    // starts from a fresh one. A null errorText, as ModifyGameData passes, only leaves out the log
    // line.
    CloseAfterFailure();
    if (errorText) Trace2File(errorText + base::ExceptionMessage(e));
    return false;
  } catch (...) {
    CloseAfterFailure();
    return false;
  }
}

bool TServiceMethodsModule::AddGame(TMemIniFile* AddGameini) {
  return IniCall(AddGameini, &TSMMethodsModuleClient::AddGame, L"AddGame err:");
}

bool TServiceMethodsModule::ModifyGameData(TMemIniFile* ModifyGameIni) {
  return IniCall(ModifyGameIni, &TSMMethodsModuleClient::ModifyGameData, nullptr);
}

std::unique_ptr<TDataSet> TServiceMethodsModule::GetClientListByip(const std::wstring& Iplist) {
  return Call<std::unique_ptr<TDataSet>>([&](TSMMethodsModuleClient& s) {
    // The proxy gets a pointer to this local value, so it has to live until the remote call has
    // returned. The JSON text is built from UTF-8, hence the conversion.
    const TJSONValue text(base::WideToUtf8(Iplist));
    return s.GetClientListByip(&text);
  });
}

std::unique_ptr<TDataSet> TServiceMethodsModule::GetClientListByName(const std::wstring& ComputerNameList) {
  return Call<std::unique_ptr<TDataSet>>([&](TSMMethodsModuleClient& s) {
    const TJSONValue text(base::WideToUtf8(ComputerNameList));
    return s.GetClientListByName(&text);
  });
}

std::int32_t TServiceMethodsModule::SetClientList(const std::wstring& NewInfo, bool ModifyMac) {
  return Call<std::int32_t>([&](TSMMethodsModuleClient& s) {
    const TJSONValue text(base::WideToUtf8(NewInfo));
    return s.SetClientList(&text, ModifyMac);
  });
}

bool TServiceMethodsModule::DeleteGameByGameName(const std::wstring& gName) {
  return CallLogged<bool>(
      [&](TSMMethodsModuleClient& s) {
        const bool result = s.DeleteGameByGameName(gName);
        // Reached only when the service has answered; a call that throws is logged by the second
        // lambda instead, so the log tells a refusal (False) from a failure.
        Trace(std::wstring(L"DeleteGameByGameName 收到主服务返回：") + BoolText(result));
        return result;
      },
      [](const std::exception& e) { Trace(L"DeleteGameByGameName err:" + base::ExceptionMessage(e)); });
}

bool TServiceMethodsModule::DeleteGameByGameNameEx(TRemoteArgs& args) {
  return CallLogged<bool>(
      [&](TSMMethodsModuleClient& s) {
        const bool result = s.DeleteGameByGameNameEx(args);
        Trace(std::wstring(L"DeleteGameByGameNameEx 收到主服务返回：") + BoolText(result));
        return result;
      },
      [](const std::exception& e) { Trace(L"DeleteGameByGameNameEx err:" + base::ExceptionMessage(e)); });
}

bool TServiceMethodsModule::ExcuteGameSQL(TRemoteArgs& args) {
  return CallLogged<bool>(
      [&](TSMMethodsModuleClient& s) {
        // get_if gives null when the first argument is not a wide string, so the log then shows an
        // empty statement where std::get would throw and stop the call.
        const std::wstring* sql = args.empty() ? nullptr : std::get_if<std::wstring>(&args[0]);
        Trace(L"ExcuteGameSQL(%s) Begin.", sql ? *sql : std::wstring());
        const bool result = s.ExcuteGameSQL(args);
        Trace(L"ExcuteGameSQL End: %s.", std::wstring(BoolText(result)));
        return result;
      },
      [](const std::exception& e) { Trace2File(L"TServiceMethodsModule.ExcuteGameSQL", e); });
}

// The one operation whose error leaves the connection open; the message is cleaned of the
// "Remote error:" prefixes and of anything after a NUL before it is logged.
bool TServiceMethodsModule::ImportClientList(TRemoteArgs& args) {
  auto lock = LockCalls();
  if (!CheckConnection() || !FServer) return false;
  try {
    return FServer->ImportClientList(args);
  } catch (const std::exception& e) {
    std::wstring msg = base::ExceptionMessage(e);
    const std::wstring prefix = L"Remote error:";
    // Searching again from the erase position also catches prefixes that follow each other:
    // "Remote error:Remote error:x" becomes "x". Spaces after a prefix stay.
    for (auto pos = msg.find(prefix); pos != std::wstring::npos; pos = msg.find(prefix, pos)) msg.erase(pos, prefix.size());
    if (auto nul = msg.find(L'\0'); nul != std::wstring::npos) msg.resize(nul);
    Trace2File(msg);
    return false;
  } catch (...) {
    return false;
  }
}

// Never opens the connection itself: it runs only over a proxy that a call before made.
bool TServiceMethodsModule::ResetClientMenuCache(TRemoteArgs& args) {
  auto lock = LockCalls();
  if (!FServer) return false;
  try {
    return FServer->ResetClientMenuCache(args);
  } catch (...) {
    CloseAfterFailure();
    return false;
  }
}

std::int32_t TServiceMethodsModule::GetServerRoleType(TRemoteArgs& args) {
  // The -1 at the end is the failure value, which keeps a failed call apart from a role type of 0.
  return CallLogged<std::int32_t>(
      [&](TSMMethodsModuleClient& s) { return s.GetServerRoleType(args); },
      [](const std::exception& e) {
        Trace2File(L"TServiceMethodsModule.GetServerRoleType Exception: %s.", base::ExceptionMessage(e));
      },
      -1);
}

bool TServiceMethodsModule::DeleteDriveList(const std::wstring& List, const std::wstring& TableName, bool DelLogOnly,
                                            bool UpdateWhiteList) {
  return Call<bool>(
      [&](TSMMethodsModuleClient& s) { return s.DeleteDriveList(List, TableName, DelLogOnly, UpdateWhiteList); });
}

// A main service that cannot be asked allows editing, as its empty answer does: refusing would
// lock the operator out while the server restarts, and no edit reaches a server that is down.
// The log says that the check was skipped.
bool TServiceMethodsModule::CheckConsoleEditDataFlag(std::wstring& ErrInfo) {
  bool answered = false;
  ErrInfo = Call<std::wstring>([&](TSMMethodsModuleClient& s) {
    std::wstring reply = s.AllowConsoleEditData();
    // Set only once the remote method has returned, so a missing connection and an exception both
    // leave it false. The empty ErrInfo alone could not tell these from a real permission.
    answered = true;
    return reply;
  });
  if (!answered) Trace2File(L"Warning! CheckConsoleEditDataFlag: 无法连接主服务，未能确认编辑权限，按允许处理。");
  return ErrInfo.empty();
}

// Builds one line per row: ID 3 with group VIP gives "3=VIP" when idFirst is true, else "VIP=3".
// The result is never null; without a data set it is empty, and after an exception it holds the
// rows read so far.
std::unique_ptr<TStringList> TServiceMethodsModule::GroupInfo(bool idFirst) {
  auto list = std::make_unique<TStringList>();
  if (auto data = GetWorkgroupList()) {
    try {
      data->First();
      while (!data->Eof()) {
        const std::wstring id = data->FieldByName(L"ID").AsString();
        const std::wstring group = data->FieldByName(L"Workgroup").AsString();
        list->Add(idFirst ? id + L"=" + group : group + L"=" + id);
        data->Next();
      }
    } catch (const std::exception& e) {
      Trace(L"GetClientGroupInfo", e);
    }
  }
  // Either way the comparison reads the ID part, as a number, so 2 comes before 10.
  if (list->Count() > 1) CustomSort(*list, idFirst ? SortWithName : SortWithValue);
  return list;
}

std::unique_ptr<TStringList> TServiceMethodsModule::GetClientGroupInfo() { return GroupInfo(false); }
std::unique_ptr<TStringList> TServiceMethodsModule::GetClientGroupInfo2() { return GroupInfo(true); }

// The temperature page keeps its controls usable when the service cannot say, so a failed call
// counts as monitoring on; the failure goes to the log file.
bool TServiceMethodsModule::GetTempretureStatus() {
  bool answered = false;
  // Stays as the logged reason when the remote method is never reached; an exception replaces it
  // with its own message.
  std::wstring error = L"no connection";
  const bool on = CallLogged<bool>(
      [&](TSMMethodsModuleClient& s) {
        const bool status = s.GetTempretureStatus();
        answered = true;
        return status;
      },
      [&](const std::exception& e) { error = base::ExceptionMessage(e); }, true);
  if (!answered) Trace2File(L"GetTempretureStatus failed, monitoring counts as on: %s", error);
  return on;
}

// Null stands for every failure: no stream, an incomplete copy or an exception while loading. An
// empty list therefore means that the service sent no lines.
std::unique_ptr<TStringList> TServiceMethodsModule::GetSuperClientInfo2(TRemoteArgs& args) {
  auto remote = GetSuperClientInfo(args);
  if (!remote) return nullptr;
  try {
    TMemoryStream copy;
    remote->SetPosition(0);
    if (!TGlobalRoutines::GetLargeStream(remote.get(), &copy)) return nullptr;
    copy.SetPosition(0);
    auto list = std::make_unique<TStringList>();
    list->LoadFromStream(copy);
    return list;
  } catch (...) {
    return nullptr;
  }
}

bool TServiceMethodsModule::GetServerResourcesEx(TStringList* AWriteBackList, TStringList* AIPList,
                                                 TStringList* AServerList, TStringList* AImageList,
                                                 TStringList* AConfigList) {
  auto value = GetServerResources();
  if (!value) {
    Trace(L"RefreshAllServerInfo Leave: ServerInfo null.");
    return false;
  }
  // Not caught: a reply that is no JSON object reaches the caller.
  ISuperObject super = TJsonObject2SuperObject(value.get());
  value.reset();
  // Thrown before the try block below, so the catch there does not turn it into false.
  if (!super || !super->is_object()) throw datasnap::DataSnapError(L"The server resources are not a JSON object.");
  // Gives strings without quotes and other values as JSON text: "A" becomes A and 5 becomes 5. A
  // missing or null member gives an empty text.
  auto text = [](const nlohmann::json& obj, const char* key) -> std::wstring {
    if (!obj.is_object()) return {};
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    return base::Utf8ToWide(it->is_string() ? it->get<std::string>() : it->dump());
  };
  // The pointer refers into the tree held by super and is valid only as long as that lives.
  auto array = [](const nlohmann::json& obj, const char* key) -> const nlohmann::json* {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it != obj.end() && it->is_array() ? &*it : nullptr;
  };
  auto element = [](const nlohmann::json& e) {
    return base::Utf8ToWide(e.is_string() ? e.get<std::string>() : e.dump());
  };
  try {
    const std::wstring kDefault = L"默认配置";
    for (auto& [key, s] : super->items()) {
      // The server's name comes from its "name" member; the key it is stored under is not used.
      const std::wstring n = text(s, "name");
      if (AIPList)
        if (auto ips = array(s, "ip"))
          for (auto& e : *ips) AIPList->Add(n + L"=" + element(e));
      if (AWriteBackList)
        if (auto wbs = array(s, "writeback"))
          for (auto& e : *wbs) AWriteBackList->Add(n + L"=" + element(e));
      if (!AServerList && !AImageList && !AConfigList) continue;
      for (TStringList* l : {AImageList, AConfigList}) {
        if (!l) continue;
        // Duplicates are ignored only in a sorted list, so both settings are needed. An image
        // present on two servers then gives one line in AImageList; the caller's list stays sorted
        // afterwards.
        l->SetDuplicates(TDuplicates::dupIgnore);
        l->SetSorted(true);
      }
      if (!s.is_object()) continue;
      auto boot = s.find("bootimg");
      if (boot == s.end() || boot->is_null() || !boot->is_object()) continue;
      // For server S1 with image win10 and group VIP, AServerList gets "S1=win10", AImageList
      // "win10=默认配置" and "win10=VIP", and AConfigList "S1=win10 - 默认配置" and "S1=win10 - VIP".
      for (auto& [imageKey, g] : boot->items()) {
        const std::wstring i = base::Utf8ToWide(imageKey);
        if (AServerList) AServerList->Add(n + L"=" + i);
        auto groups = array(g, "group");
        // An image without a group array is listed for its server only; an empty array still gives
        // the default configuration lines.
        if (!groups) continue;
        if (AImageList) AImageList->Add(i + L"=" + kDefault);
        if (AConfigList) AConfigList->Add(n + L"=" + i + L" - " + kDefault);
        for (auto& e : *groups) {
          const std::wstring c = text(e, "Name");
          if (AImageList) AImageList->Add(i + L"=" + c);
          if (AConfigList) AConfigList->Add(n + L"=" + i + L" - " + c);
        }
      }
    }
    return true;
  } catch (const std::exception& e) {
    // Lines added before the exception stay in the caller's lists, so false can come with partly
    // filled lists.
    Trace2File(L"TServiceMethodsModule.GetServerResources Exception: %s.", base::ExceptionMessage(e));
    return false;
  }
}

// For "VIP=12" and "Std=3" this compares 12 with 3 and returns 1, placing VIP behind Std.
int SortWithValue(const TStringList& List, int Index1, int Index2) {
  return Compare(DecimalOrZero(List.ValueFromIndex(Index1)), DecimalOrZero(List.ValueFromIndex(Index2)));
}

int SortWithName(const TStringList& List, int Index1, int Index2) {
  return Compare(DecimalOrZero(List.Names(Index1)), DecimalOrZero(List.Names(Index2)));
}

TServiceMethodsModule* GrobalServiceMethodsModuleByIp() {
  std::lock_guard lock(gSharedLock);
  if (!gSharedModule) {
    gSharedModule = std::make_unique<TServiceMethodsModule>();
    // The constructor has already tried the local machine; this moves the module to the configured
    // server. Later calls skip the block, so a changed default address does not reach an existing
    // module.
    gSharedModule->SetServerIP(ManagerDataSnapDefaultServerIp);
  }
  return gSharedModule.get();
}

TServiceMethodsModule* GrobalServiceMethodsModule() { return GrobalServiceMethodsModuleByIp(); }

void ServiceMethodsUnit::Finalize() {
  // Pointers from the accessors dangle after this, so callers must be done with them.
  FinalizeSharedInstance(gSharedModule, L"ServiceMethodsModule");
  ManagerDataSnapDefaultServerIp.clear();
}
