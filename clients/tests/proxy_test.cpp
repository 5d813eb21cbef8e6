// The generated proxies against the suite stand-in: ordinals, directions, lazy commands,
// results handed to the caller.
#include <gtest/gtest.h>

#include "StandinControl.h"
#include "TSMMethodsModuleClient.h"
#include "TVDSSrvMethodsClient.h"
#include "datasnap/DsError.h"

using testing_suite::StandinControl;
using nlohmann::json;

namespace {

class ProxyTest : public ::testing::Test {
 protected:
  // The counts below are exact, so each test depends on a record that holds nothing from the test
  // before it.
  void SetUp() override { StandinControl::Reset(); }

  // All parameters are set before Open. The caller owns the connection while the proxies take a
  // raw pointer to it, so each test declares the connection first and thereby destroys it last.
  static std::unique_ptr<datasnap::Connection> Connect(unsigned short port) {
    auto c = std::make_unique<datasnap::Connection>();
    c->SetParam(L"HostName", testing_suite::kStandinHost);
    c->SetParam(L"Port", std::to_wstring(port));
    c->SetParam(L"ConnectTimeout", L"3000");
    c->SetParam(L"CommunicationTimeout", L"20000");
    c->Open();
    return c;
  }

  // Events without a "method" field are read as having an empty one, so they are passed over
  // instead of throwing.
  static int Count(const std::string& event, const std::string& method) {
    int n = 0;
    for (const auto& e : StandinControl::Record())
      if (e["event"] == event && e.value("method", "") == method) ++n;
    return n;
  }

  // Each match overwrites the one before, so the latest execution wins. The result is a null json
  // when the method never ran, which differs from the empty object of a call without arguments.
  static json LastArgs(const std::string& method) {
    json args;
    for (const auto& e : StandinControl::Record())
      if (e["event"] == "execute" && e["method"] == method) args = e["args"];
    return args;
  }
};

TEST_F(ProxyTest, ResultOrdinalFollowsTheParameterCount) {
  auto conn = Connect(testing_suite::kMainPort);
  TSMMethodsModuleClient proxy(conn.get(), false);
  EXPECT_EQ(proxy.ServerUnixTime(), 1710469230);                 // no parameter: result at 0
  EXPECT_DOUBLE_EQ(proxy.ServerLocalTime(), 45366.43090420139);  // a date-time at 0
  auto data = proxy.GetClientList(L"IP", L"192.168.1.10", L"text");  // three: result at 3
  ASSERT_TRUE(data);
  EXPECT_EQ(data->FieldByName(L"IP").AsString(), L"192.168.1.10");
  // The whole object is compared, so a result slot wrongly sent along as a fourth argument would
  // show up here.
  EXPECT_EQ(LastArgs("TSMMethodsModule.GetClientList"),
            json({{"AField", "IP"}, {"Value", "192.168.1.10"}, {"AFieldType", "text"}}));
}

TEST_F(ProxyTest, InOutIsSentAndReplacedOutIsOnlyRead) {
  auto main = Connect(testing_suite::kMainPort);
  TSMMethodsModuleClient smm(main.get(), false);
  std::int32_t target = 5;
  EXPECT_TRUE(smm.CloneClient(1, target));
  // The 5 went out, as the recorded arguments show, and the server's 1002 took its place in the
  // same variable.
  EXPECT_EQ(target, 1002);
  EXPECT_EQ(LastArgs("TSMMethodsModule.CloneClient"), json({{"ASourceId", 1}, {"ATargetId", 5}}));

  auto vds = Connect(testing_suite::kVdsPort);
  TVDSSrvMethodsClient proxy(vds.get(), false);
  // A start value that differs from the expected 3, so the check below proves that the call wrote
  // it; the empty argument object at the end proves that it was not sent.
  std::int32_t action = -77;
  auto state = proxy.QueryFastImportState(action);
  EXPECT_EQ(action, 3);
  ASSERT_TRUE(state);
  std::string text(static_cast<std::size_t>(state->Size()), '\0');
  state->ReadBuffer(text.data(), state->Size());
  EXPECT_EQ(text, "importing");
  EXPECT_EQ(LastArgs("TVDSSrvMethods.QueryFastImportState"), json::object());
}

TEST_F(ProxyTest, AMethodIsPreparedOncePerProxy) {
  auto conn = Connect(testing_suite::kMainPort);
  {
    // The inner scope destroys this proxy before the next one is made on the same connection.
    TSMMethodsModuleClient proxy(conn.get(), false);
    proxy.ServerUnixTime();
    proxy.ServerUnixTime();
    proxy.ServerLocalTime();
    EXPECT_EQ(Count("prepare", "TSMMethodsModule.ServerUnixTime"), 1);
    EXPECT_EQ(Count("execute", "TSMMethodsModule.ServerUnixTime"), 2);
    EXPECT_EQ(Count("prepare", "TSMMethodsModule.ServerLocalTime"), 1);
  }
  TSMMethodsModuleClient next(conn.get(), false);  // a new proxy prepares again
  next.ServerUnixTime();
  // The record runs on through the test: one prepare from the first proxy and one from this one.
  EXPECT_EQ(Count("prepare", "TSMMethodsModule.ServerUnixTime"), 2);
  EXPECT_TRUE(conn->Connected());  // destroying a proxy leaves the connection open
}

// The server lacks the method at the first call; once it has it, the same proxy prepares afresh
// instead of running a command that was never prepared.
TEST_F(ProxyTest, AFailedPrepareIsNotKept) {
  auto conn = Connect(testing_suite::kMainPort);
  TSMMethodsModuleClient proxy(conn.get(), false);
  TRemoteArgs none;
  EXPECT_THROW(proxy.GetNetBarClientCount(none), datasnap::DataSnapError);
  // Defined while the connection and the proxy already exist, so the second call has to ask the
  // server again to find it.
  StandinControl::Define("main", "TSMMethodsModule.GetNetBarClientCount", json::array(), "int32", {{"result", 12}});
  auto result = proxy.GetNetBarClientCount(none);
  EXPECT_EQ(std::get<std::int32_t>(result.value), 12);
  // The refused attempt is recorded too, hence two prepares for one success.
  EXPECT_EQ(Count("prepare", "TSMMethodsModule.GetNetBarClientCount"), 2);
}

TEST_F(ProxyTest, DeclaredParametersTakeTheServersList) {
  auto conn = Connect(testing_suite::kMainPort);
  TSMMethodsModuleClient proxy(conn.get(), false);
  // The caller gives only values, in order; the names GroupName and GroupId in the recorded
  // arguments come from the server's list.
  TRemoteArgs args{std::wstring(L"VIP区"), std::int32_t{1}};
  EXPECT_EQ(proxy.AddGroup(args), 7);
  ASSERT_EQ(args.size(), 2u);
  // The slot that was sent as 1 holds 42 after the call, while the 7 is returned separately.
  EXPECT_EQ(std::get<std::int32_t>(args[1]), 42);
  EXPECT_EQ(LastArgs("TSMMethodsModule.AddGroup"), json({{"GroupName", "VIP区"}, {"GroupId", 1}}));
}

// A server whose list puts an out parameter after the result: the out value still comes back.
TEST_F(ProxyTest, AnOutParameterAfterTheResultComesBack) {
  // The result stands in the list itself as R at 0, with X at 1, so the result type argument is
  // null. It is defined before the proxy's first call, which prepares the method.
  StandinControl::Define("main", "TSMMethodsModule.AddGroup",
                         json::array({{"R", "int32", "return"}, {"X", "int32", "out"}}), nullptr,
                         {{"result", 5}, {"out", {{"X", 9}}}});
  auto conn = Connect(testing_suite::kMainPort);
  TSMMethodsModuleClient proxy(conn.get(), false);
  TRemoteArgs args;
  EXPECT_EQ(proxy.AddGroup(args), 5);
  // The empty list has grown to the server's two entries: slot 0 belongs to the result, so X is
  // found at index 1.
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(std::get<std::int32_t>(args[1]), 9);
}

TEST_F(ProxyTest, DataSetsStayWithTheCaller) {
  auto conn = Connect(testing_suite::kMainPort);
  TSMMethodsModuleClient proxy(conn.get(), false);
  auto first = proxy.GetWorkgroupList();
  auto second = proxy.GetWorkgroupList();
  // Both sets are held at once, and the first is read after the second call, so a set tied to the
  // proxy's command would be caught.
  ASSERT_TRUE(first && second);
  int rows = 0;
  for (first->First(); !first->Eof(); first->Next()) ++rows;
  EXPECT_EQ(rows, 3);
  // The counting loop ended past the last row, so the set must go back before a field is read.
  first->First();
  EXPECT_EQ(first->FieldByName(L"NAME").AsString(), L"默认分组");
}

TEST_F(ProxyTest, AReplyOfAnotherJsonKindIsRefused) {
  auto conn = Connect(testing_suite::kVdsPort);
  TVDSSrvMethodsClient proxy(conn.get(), false);
  EXPECT_THROW(proxy.GetAstruct(L"x"), datasnap::DataSnapError);  // declared an array, got an object
  // The same proxy still works after the refusal.
  auto info = proxy.GetServerInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["name"], "VDS1");
}

}  // namespace
