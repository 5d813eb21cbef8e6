#pragma once
// TServiceMethodsModule: the client of the main service (server class "TSMMethodsModule",
// TCP 19701). Every operation makes sure the connection is open, calls the remote method of
// its name and turns any failure into the operation's failure value. The generated part
// (ServiceMethodsWrappers.inc) holds the operations that follow that rule plainly; those with
// conversions, logs or their own rules are below.
#include <cstdint>
#include <memory>
#include <string>

#include "DataSnapConnCore.h"
#include "TSMMethodsModuleClient.h"
#include "base/IniFiles.h"
#include "base/StringList.h"

struct TMainServicePolicy {
  static std::uint16_t DefaultPort();
  static void OnConnectError(const std::wstring& msg);
  static void OnStateError(const std::wstring& msg);
};

class TServiceMethodsModule : public TDataSnapConnCore<TSMMethodsModuleClient, TMainServicePolicy> {
 public:
  // Makes one connection attempt to the local machine, as a new module does.
  TServiceMethodsModule();
  ~TServiceMethodsModule() override;

  void RegisteCallBack() {}
  bool UnregisteCallBack() { return false; }
  void ReFreshNetFilterData() {}

#include "TServiceMethodsModuleWrappers.inc"

  bool AddGame(TMemIniFile* AddGameini);
  bool ModifyGameData(TMemIniFile* ModifyGameIni);
  std::unique_ptr<TDataSet> GetClientListByip(const std::wstring& Iplist);
  std::unique_ptr<TDataSet> GetClientListByName(const std::wstring& ComputerNameList);
  std::int32_t SetClientList(const std::wstring& NewInfo, bool ModifyMac);
  bool DeleteGameByGameName(const std::wstring& gName);
  bool DeleteGameByGameNameEx(TRemoteArgs& args);
  bool ExcuteGameSQL(TRemoteArgs& args);
  bool ImportClientList(TRemoteArgs& args);
  bool ResetClientMenuCache(TRemoteArgs& args);
  std::int32_t GetServerRoleType(TRemoteArgs& args);
  bool DeleteDriveList(const std::wstring& List, const std::wstring& TableName, bool DelLogOnly,
                       bool UpdateWhiteList);

  // Derived operations.
  bool CheckConsoleEditDataFlag(std::wstring& ErrInfo);
  // True (monitoring on) also when the call fails; the failure is logged.
  bool GetTempretureStatus();
  std::unique_ptr<TStringList> GetClientGroupInfo();
  std::unique_ptr<TStringList> GetClientGroupInfo2();
  std::unique_ptr<TStringList> GetSuperClientInfo2(TRemoteArgs& args);
  // Appends to the given lists (any may be absent). The one operation that raises: when the
  // reply is no JSON object.
  bool GetServerResourcesEx(TStringList* AWriteBackList, TStringList* AIPList, TStringList* AServerList,
                            TStringList* AImageList, TStringList* AConfigList);

 private:
  void ReadMainServerIP();
  bool IniCall(TMemIniFile* ini, bool (TSMMethodsModuleClient::*method)(TStream*), const wchar_t* errorText);
  std::unique_ptr<TStringList> GroupInfo(bool idFirst);
};

// Comparisons for a name=value list: the value parts (SortWithValue) or the name parts
// (SortWithName) as integers, 0 for a part that is no decimal number.
int SortWithValue(const TStringList& List, int Index1, int Index2);
int SortWithName(const TStringList& List, int Index1, int Index2);

// Read once, when the shared instance is created.
extern std::wstring ManagerDataSnapDefaultServerIp;
TServiceMethodsModule* GrobalServiceMethodsModule();
TServiceMethodsModule* GrobalServiceMethodsModuleByIp();

namespace ServiceMethodsUnit {
// Destroys the shared instance and clears the default address.
void Finalize();
}  // namespace ServiceMethodsUnit
