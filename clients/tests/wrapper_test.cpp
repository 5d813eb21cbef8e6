// The connection wrappers against the suite stand-in: the call rule, failure values, the
// reconnection after a failure, per-call time-outs and the derived operations.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <functional>

#include "KSGlobalRoutines.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "ServiceMethods.h"
#include "StandinControl.h"
#include "VDServiceDataSnapConn.h"

using testing_suite::StandinControl;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

const std::wstring kHost = testing_suite::kStandinHost;

class WrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { StandinControl::Reset(); }

  // With no method given, all events of that kind for the service are counted, as the "connect"
  // checks need; a missing "method" field reads as empty.
  static int Count(const std::string& event, const std::string& service, const std::string& method = {}) {
    int n = 0;
    for (const auto& e : StandinControl::Record())
      if (e["event"] == event && e["service"] == service && (method.empty() || e.value("method", "") == method)) ++n;
    return n;
  }

  // Gives the arguments of the latest execution, or a null json when there was none.
  static json LastArgs(const std::string& method) {
    json args;
    for (const auto& e : StandinControl::Record())
      if (e["event"] == "execute" && e["method"] == method) args = e["args"];
    return args;
  }

  template <class T>
  static std::unique_ptr<T> At() {
    // Only the address is set. No connection is made until a call needs one, so the tests can
    // count connections from zero.
    auto m = std::make_unique<T>();
    m->SetServerIP(kHost);
    return m;
  }
};

// Each case: the remote method to fail, and a call that answers true when it got its failure value.
struct FailureCase {
  // Serves both as the name to script the error for and as the label of a failed check, so it must
  // match the method that call really reaches.
  const char* method;
  std::function<bool()> call;
};

// The lambdas hold references to the three wrappers, so these must outlive the returned list. The
// failure values differ from method to method (-1, 5, true, 1, 0, null, empty text), and callers
// tell failure by them, so each case pins its own.
std::vector<FailureCase> FailureCases(TServiceMethodsModule& smm, TVDSvrDataSnapConn& vds, TKavoNetDataSnapConn& knet) {
  return {
      {"TSMMethodsModule.AddGroup", [&] { TRemoteArgs a{std::wstring(L"G")}; return smm.AddGroup(a) == -1; }},
      {"TSMMethodsModule.GetClientSpaceDel", [&] { TRemoteArgs a; return smm.GetClientSpaceDel(a) == 5; }},
      {"TSMMethodsModule.GetHardWareStatus", [&] { TRemoteArgs a; return smm.GetHardWareStatus(a) == true; }},
      {"TSMMethodsModule.ChangeClientName", [&] { TRemoteArgs a; return smm.ChangeClientName(a) == 1; }},
      {"TSMMethodsModule.GetClientList", [&] { return smm.GetClientList(L"IP", L"1", L"text") == nullptr; }},
      {"TSMMethodsModule.ServerUnixTime", [&] { return smm.ServerUnixTime() == 0; }},
      {"TSMMethodsModule.GetIcoByName", [&] { return smm.GetIcoByName(L"cs") == nullptr; }},
      {"TSMMethodsModule.CloneClient", [&] {
         // An in-out argument must keep the caller's value when the call fails: 9 goes in and 9
         // must still be there.
         std::int32_t target = 9;
         return !smm.CloneClient(1, target) && target == 9;
       }},
      {"TVDSSrvMethods.DoSearchGames", [&] { return vds.DoSearchGames(0, nullptr, nullptr) == 1341; }},
      {"TVDSSrvMethods.CreateAConfig", [&] { return vds.CreateAConfig(L"i", L"r", L"c", L"m", false) == 1; }},
      {"TVDSSrvMethods.GetServerInfo", [&] { return vds.GetServerInfo() == nullptr; }},
      {"TVDSSrvMethods.GetDiskState", [&] { return vds.GetDiskState().empty(); }},
      {"TVDSSrvMethods.StartSuperMode", [&] { return !vds.StartSuperMode(L"i", L"c"); }},
      // Answered True: a login is not refused because the check could not be made.
      {"TKnetDmMethods.CheckResManagerIpCanLogin", [&] { return knet.CheckResManagerIpCanLogin(L"10.0.0.9"); }},
      {"TKnetDmMethods.StartTasksDownload", [&] { json v = json::array(); return knet.StartTasksDownload(&v) == 1; }},
      {"TKnetDmMethods.GetResPublishState", [&] { TRemoteArgs a{std::wstring(L"x")}; return knet.GetResPublishState(a) == 0; }},
      {"TKnetDmMethods.GetKavoNetResource", [&] { return knet.GetKavoNetResource(L"select", 0) == nullptr; }},
      {"TKnetDmMethods.ManualSendSyncCommandEx", [&] { json v = json::object(); return !knet.ManualSendSyncCommandEx(&v); }},
      {"TKnetDmMethods.ManualAddGame", [&] {
         // The ini is present and filled, so a false answer cannot be put down to a missing
         // argument.
         TMemIniFile ini(L"");
         ini.WriteString(L"Game", L"Name", L"CS2");
         return !knet.ManualAddGame(&ini);
       }},
  };
}

TEST_F(WrapperTest, ServerErrorsGiveTheFailureValueAndCloseTheConnection) {
  auto smm = At<TServiceMethodsModule>();
  auto vds = At<TVDSvrDataSnapConn>();
  auto knet = At<TKavoNetDataSnapConn>();
  for (auto& c : FailureCases(*smm, *vds, *knet)) {
    // The final 1 limits the script to a single call, so an error not used up by its case would
    // not be hidden by a later one.
    StandinControl::Script(c.method, {{"error", {{"message", "Remote error: scripted"}}}}, 1);
    EXPECT_TRUE(c.call()) << c.method;
  }
  // Every failed call closed its connection; the next call of each module connects afresh.
  const int before = Count("connect", "main");
  // The last main-service case left that connection closed, so this call has to make exactly one
  // new one, and its right answer shows that the wrapper recovered by itself.
  EXPECT_EQ(smm->ServerUnixTime(), 1710469230);
  EXPECT_EQ(Count("connect", "main"), before + 1);
}

TEST_F(WrapperTest, AStoppedServiceGivesTheFailureValueAtOnceAndTheNextCallRecovers) {
  auto smm = At<TServiceMethodsModule>();
  auto vds = At<TVDSvrDataSnapConn>();
  auto knet = At<TKavoNetDataSnapConn>();
  // With the main connection already open, the stop is met on a live connection there, while the
  // other two wrappers meet it on their first connection attempt.
  EXPECT_EQ(smm->ServerUnixTime(), 1710469230);  // open before the stop
  for (const char* s : {"main", "vds", "download"}) StandinControl::Service(s, false);
  for (auto& c : FailureCases(*smm, *vds, *knet)) {
    const auto start = Clock::now();
    EXPECT_TRUE(c.call()) << c.method;
    // The bound holds for each call by itself, including its attempt to connect again.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3500)) << c.method;
  }
  // Editing is allowed when the main service cannot be asked, as its empty answer allows it.
  std::wstring why = L"old";
  // The text starts as "old", so the check after this one proves that it was cleared and not
  // merely left alone.
  EXPECT_TRUE(smm->CheckConsoleEditDataFlag(why));
  EXPECT_TRUE(why.empty());
  // The list is dereferenced without a check: a failure gives an empty list here, not a null one.
  EXPECT_EQ(smm->GetClientGroupInfo()->Count(), 0);

  for (const char* s : {"main", "vds", "download"}) StandinControl::Service(s, true);
  // The same wrapper objects are used again with no new address or set-up; the next call alone has
  // to bring each one back.
  EXPECT_EQ(smm->ServerUnixTime(), 1710469230);
  EXPECT_EQ(vds->GetDiskState(), L"E:=OK");
  EXPECT_TRUE(knet->CheckResManagerIpCanLogin(L"10.0.0.9"));
}

TEST_F(WrapperTest, AReconnectionMakesANewProxy) {
  auto smm = At<TServiceMethodsModule>();
  smm->ServerUnixTime();
  StandinControl::Script("TSMMethodsModule.GetClientList", {{"error", {{"message", "boom"}}}}, 1);
  EXPECT_EQ(smm->GetClientList(L"IP", L"1", L"text"), nullptr);
  // The failed call itself closes the connection; the wrapper does not wait for the next call to
  // do so.
  EXPECT_FALSE(smm->Connection().Connected());
  smm->ServerUnixTime();
  // One connection for the first two calls, one after the failure. The second prepare below shows
  // that the proxy was replaced along with the connection, since a kept proxy would not have
  // prepared again.
  EXPECT_EQ(Count("connect", "main"), 2);
  EXPECT_EQ(Count("prepare", "main", "TSMMethodsModule.ServerUnixTime"), 2);

  // The address is the one already set, and it still closes the connection.
  smm->SetServerIP(kHost);  // a new address closes at once; the next call connects again
  EXPECT_FALSE(smm->Connection().Connected());
  smm->ServerUnixTime();
  EXPECT_EQ(Count("connect", "main"), 3);
}

TEST_F(WrapperTest, ImportClientListKeepsTheConnectionOnAnError) {
  auto smm = At<TServiceMethodsModule>();
  StandinControl::Script("TSMMethodsModule.ImportClientList", {{"error", {{"message", "Remote error: bad list"}}}}, 1);
  TRemoteArgs list{std::wstring(L"a")};
  // The scripted error is used up by this call, so the second one succeeds. A count of one
  // connection over both shows that the error did not close it.
  EXPECT_FALSE(smm->ImportClientList(list));
  EXPECT_TRUE(smm->ImportClientList(list));
  EXPECT_EQ(Count("connect", "main"), 1);
}

TEST_F(WrapperTest, ResetClientMenuCacheNeverConnects) {
  auto smm = At<TServiceMethodsModule>();
  TRemoteArgs none;
  // Without an open connection the answer is false and no connection is attempted; once another
  // call has opened one, the same call goes through.
  EXPECT_FALSE(smm->ResetClientMenuCache(none));
  EXPECT_EQ(Count("connect", "main"), 0);
  smm->ServerUnixTime();
  EXPECT_TRUE(smm->ResetClientMenuCache(none));
}

TEST_F(WrapperTest, IniFilesTravelAsTheirText) {
  auto smm = At<TServiceMethodsModule>();
  EXPECT_FALSE(smm->AddGame(nullptr));
  // The null ini is turned away on the client's side: nothing was executed on the server.
  EXPECT_EQ(Count("execute", "main", "TSMMethodsModule.AddGame"), 0);
  EXPECT_EQ(Count("connect", "main"), 1);  // after the connection check
  TMemIniFile ini(L"");
  ini.WriteString(L"Game", L"Name", L"CS2");
  EXPECT_TRUE(smm->AddGame(&ini));
  TMemoryStream expected;
  // The expected bytes come from the same conversion routine, so the search for "Name=CS2" below
  // is needed: without it, an empty conversion on both sides would pass.
  TGlobalRoutines::IniFileToStream(&ini, &expected);
  const std::string text(expected.Bytes().begin(), expected.Bytes().end());
  ASSERT_NE(text.find("Name=CS2"), std::string::npos);
  int sum = 0;
  // Read as unsigned char, because a signed char would make bytes from 128 up count as negative
  // and spoil the sum.
  for (unsigned char c : text) sum += c;
  // The record holds the stream's length and its byte sum modulo 65536, not the bytes. A text "AB"
  // would be recorded as length 2 and sum 65 + 66 = 131.
  EXPECT_EQ(LastArgs("TSMMethodsModule.AddGame")["IniStream"],
            json({{"$bytes_len", text.size()}, {"$sum", sum % 65536}}));
}

TEST_F(WrapperTest, StreamResultsAreRewoundCopies) {
  auto smm = At<TServiceMethodsModule>();
  auto icon = smm->GetIcoByName(L"cs");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->Size(), 70000);
  EXPECT_EQ(icon->Position(), 0);
}

TEST_F(WrapperTest, EditRightFollowsTheServersText) {
  std::wstring why = L"old";
  EXPECT_TRUE(At<TServiceMethodsModule>()->CheckConsoleEditDataFlag(why));
  EXPECT_EQ(why, L"");
  auto smm = At<TServiceMethodsModule>();
  StandinControl::Define("main", "TSMMethodsModule.AllowConsoleEditData", json::array(), "text",
                         {{"result", "另一台控制台正在编辑"}});
  EXPECT_FALSE(smm->CheckConsoleEditDataFlag(why));
  EXPECT_EQ(why, L"另一台控制台正在编辑");
}

TEST_F(WrapperTest, WorkgroupListsSortByIdAsANumber) {
  // The rows come as 10, then 2, so neither the server's order nor an order by text, where "10"
  // precedes "2", gives the expected lists.
  StandinControl::Define("main", "TSMMethodsModule.GetWorkgroupList", json::array(), "dataset",
                         {{"result", {{"columns", json::array({json::array({"ID", "int32"}), json::array({"Workgroup", "text"})})},
                                      {"rows", {{10, "网吧A"}, {2, "网吧B"}}}}}});
  auto smm = At<TServiceMethodsModule>();
  auto byName = smm->GetClientGroupInfo();
  // The lines read name=ID, yet they are ordered by the ID: 2 before 10.
  EXPECT_EQ(byName->Items(), (std::vector<std::wstring>{L"网吧B=2", L"网吧A=10"}));
  auto byId = smm->GetClientGroupInfo2();
  EXPECT_EQ(byId->Items(), (std::vector<std::wstring>{L"2=网吧B", L"10=网吧A"}));
}

TEST_F(WrapperTest, ServerResourcesFillOnlyTheGivenLists) {
  auto smm = At<TServiceMethodsModule>();
  TStringList ips;
  // Each null list is skipped. This call fills only the addresses, and the next one leaves out
  // just the addresses, so the two together cover all five lists.
  EXPECT_TRUE(smm->GetServerResourcesEx(nullptr, &ips, nullptr, nullptr, nullptr));
  // A server with two addresses gives two lines under the same name.
  EXPECT_EQ(ips.Items(), (std::vector<std::wstring>{L"SRV1=10.0.0.1", L"SRV1=10.0.0.2", L"SRV2=10.0.0.3"}));

  TStringList wb, servers, images, configs;
  EXPECT_TRUE(smm->GetServerResourcesEx(&wb, nullptr, &servers, &images, &configs));
  EXPECT_EQ(wb.Items(), (std::vector<std::wstring>{L"SRV1=D:"}));
  // Listed per server, so WIN10 stands here twice, while the image list below merges the equal
  // lines.
  EXPECT_EQ(servers.Items(), (std::vector<std::wstring>{L"SRV1=WIN10", L"SRV1=WIN7", L"SRV2=WIN10"}));
  // WIN7 has no group array; WIN10 of two servers gives one default line.
  EXPECT_EQ(images.Items(), (std::vector<std::wstring>{L"WIN10=cfgA", L"WIN10=默认配置"}));
  // The server is part of each line, so the default configuration of WIN10 appears once for SRV1
  // and once for SRV2, and WIN7 again gives nothing.
  EXPECT_EQ(configs.Items(),
            (std::vector<std::wstring>{L"SRV1=WIN10 - cfgA", L"SRV1=WIN10 - 默认配置", L"SRV2=WIN10 - 默认配置"}));
}

TEST_F(WrapperTest, ServerResourcesNestedTooDeepAreRefused) {
  // Ten thousand arrays inside one another: a reader that recursed without a limit could use up
  // the stack.
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  StandinControl::Define("main", "TSMMethodsModule.GetServerResources", json::array(), "json",
                         {{"result", {{"$text", "{\"s1\":" + deep + "}"}}}});
  auto smm = At<TServiceMethodsModule>();
  TStringList ips;
  // The refusal is an ordinary false and leaves the caller's list empty instead of partly filled.
  EXPECT_FALSE(smm->GetServerResourcesEx(nullptr, &ips, nullptr, nullptr, nullptr));
  EXPECT_EQ(ips.Count(), 0);
}

TEST_F(WrapperTest, AbsentCallbacksBecomeNoOpCallbacks) {
  auto vds = At<TVDSvrDataSnapConn>();
  EXPECT_EQ(vds->DoSearchGames(2, nullptr, nullptr), 0);
  // Both callback arguments were null in the call but are recorded as callbacks, so the server is
  // never handed a null one.
  EXPECT_EQ(LastArgs("TVDSSrvMethods.DoSearchGames"), json({{"opt", 2}, {"cball", "$callback"}, {"cbSingle", "$callback"}}));
  EXPECT_EQ(vds->SetMainServerIPAddress(L"10.0.0.1"), 0);
  EXPECT_EQ(vds->QueryRestorePointShowNameList(L"i", L"c"), L"");
  // Only DoSearchGames reached the server; the two calls after it return their fixed values
  // without a remote call.
  EXPECT_EQ(Count("execute", "vds"), 1);
}

TEST_F(WrapperTest, AServerGivenAtCreationIsConnectedAtOnce) {
  TVDSvrDataSnapConn vds(kHost, testing_suite::kVdsPort);
  EXPECT_TRUE(vds.Connection().Connected());
  // No method was called, so this one connection comes from the constructor, unlike a wrapper that
  // is only given an address.
  EXPECT_EQ(Count("connect", "vds"), 1);
}

TEST_F(WrapperTest, PerCallTimeOutAppliesToThatCallOnly) {
  auto knet = TKavoNetDataSnapConn::CreateWithCommTimeout(20000);
  knet->SetServerIP(kHost);
  // The reply takes 1500 ms and the call allows 300, so an end before 1400 ms proves that the
  // limit, and not the reply, finished it.
  StandinControl::Script("TKnetDmMethods.GetKavoNetResource", {{"delay_ms", 1500}}, 1);
  const auto start = Clock::now();
  EXPECT_EQ(knet->GetKavoNetResource(L"select 1", 300), nullptr);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1400));
  // The 300 was in force for the one call only; the module's own value must be back even though
  // that call failed.
  EXPECT_EQ(knet->Connection().Param(L"CommunicationTimeout"), L"20000");

  // A call without a limit outlasts the module's own time-out; the parameter comes back.
  auto tight = TKavoNetDataSnapConn::CreateWithCommTimeout(300);
  tight->SetServerIP(kHost);
  // The reply takes 800 ms, longer than the module's 300, so this call can succeed only if the 0
  // lifts the limit while it runs.
  StandinControl::Script("TKnetDmMethods.GetKavoNetResource", {{"delay_ms", 800}}, 1);
  auto data = tight->GetKavoNetResource(L"select 1", 0);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->FieldByName(L"ResName").AsString(), L"英雄联盟");
  EXPECT_EQ(tight->Connection().Param(L"CommunicationTimeout"), L"300");

  auto none = At<TKavoNetDataSnapConn>();
  EXPECT_TRUE(none->GetKavoNetResource(L"select 1", 5000));
  // With no time-out set beforehand, the parameter must read as empty again afterwards, not keep
  // the 5000.
  EXPECT_EQ(none->Connection().Param(L"CommunicationTimeout"), L"");
}

// Calls on one wrapper from two threads, with server errors, cut connections and address
// changes (each closes the connection) mixed in: every call that should go through does, and the
// failing ones give their failure value; no call sees a proxy the other thread freed.
TEST_F(WrapperTest, TwoThreadsSharingAWrapperNeverBreakEachOthersCalls) {
  auto smm = At<TServiceMethodsModule>();
  // Forty failures against 120 rounds in each thread, so both the failing and the normal path run
  // while the other thread is busy.
  StandinControl::Script("TSMMethodsModule.GetClientSpaceDel", {{"error", {{"message", "Remote error: busy"}}}}, 40);
  StandinControl::Script("TSMMethodsModule.GetHardWareStatus", {{"drop", true}}, 40);
  constexpr int kRounds = 120;
  // Written by the other thread, so it is atomic; the plain counter further down belongs to this
  // thread alone.
  std::atomic<int> wrongOther{0};
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) {
      // This method is never scripted to fail, so it must answer correctly in each round, even
      // just after the other thread closed the connection.
      if (smm->ServerUnixTime() != 1710469230) ++wrongOther;
      TRemoteArgs none;
      smm->GetHardWareStatus(none);  // cut off for a while: closes the connection
      // Rounds 0, 10 and so on up to 110: twelve address changes in all.
      if (i % 10 == 0) smm->SetServerIP(kHost);
    }
  });
  int wrong = 0;
  for (int i = 0; i < kRounds; ++i) {
    if (smm->ServerUnixTime() != 1710469230) ++wrong;
    TRemoteArgs none;
    const std::int32_t spaceDel = smm->GetClientSpaceDel(none);
    if (spaceDel != 3 && spaceDel != 5) ++wrong;  // the answer, or the failure value
    auto icon = smm->GetIcoByName(L"cs");
    // The size check catches a copy cut short when the other thread closes the connection.
    if (!icon || icon->Size() != 70000) ++wrong;
  }
  // The wrapper and the counters are captured by reference, so the thread must end before they are
  // checked or go out of scope.
  other.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(wrongOther.load(), 0);
  EXPECT_GT(Count("connect", "main"), 10);  // reconnections were part of it
}

TEST_F(WrapperTest, SharedInstancesTakeTheDefaultAddress) {
  // The defaults are set before any shared instance is used, because the instances take their
  // address from them.
  ManagerDataSnapDefaultServerIp = kHost;
  KavoNetDataSnapDefaultServerIp = kHost;
  VDSvrDataSnapDefaultServerIp = kHost;
  // The virtual-disk server's first connection attempt already goes to the server in use.
  EXPECT_EQ(VDSvrDataSnapConn()->GetDiskState(), L"E:=OK");
  EXPECT_EQ(Count("connect", "vds"), 1);
  EXPECT_EQ(GrobalServiceMethodsModule()->ServerUnixTime(), 1710469230);
  // Both functions must give the same object, not two wrappers with a connection each.
  EXPECT_EQ(GrobalServiceMethodsModule(), GrobalServiceMethodsModuleByIp());
  EXPECT_TRUE(KavoNetDataSnapConn()->CheckConnection());
  // The three Finalize calls also empty the default addresses, as checked below, so this test
  // leaves none of them behind for a later one.
  ServiceMethodsUnit::Finalize();
  KavoNetV4ServiceDataSnapConnUnit::Finalize();
  VDServiceDataSnapConnUnit::Finalize();
  EXPECT_EQ(VDSvrDataSnapDefaultServerIp, L"");
  EXPECT_EQ(ManagerDataSnapDefaultServerIp, L"");
  EXPECT_EQ(KavoNetDataSnapDefaultServerIp, L"");
}

}  // namespace
