// Keep-alive registration and the usage report against the suite stand-in (main and download
// services, the UDP probe) and a local endpoint in place of the report server.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include "DSSubmitAgent.h"
#include "HttpCapture.h"
#include "KSGlobalParams.h"
#include "KSGlobalRoutines.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "KeepAlive.h"
#include "ServerProbe.h"
#include "ServiceMethods.h"
#include "StandinControl.h"
#include "ThreadUtils.h"
#include "WindowAnswerProbe.h"
#include "WininetRoutine.h"
#include "base/Diagnostics.h"
#include "UsageReport.h"
#include "base/IniFiles.h"
#include "base/Text.h"
#include "base/Utf.h"

using nlohmann::json;
using testing_suite::StandinControl;

namespace {

const std::wstring kHost = testing_suite::kStandinHost;
constexpr const char* kReportHost = "127.0.0.3";
// There is no Content-Length here, so the body "ok" ends where the server closes its side of the
// connection.
const std::string kOkResponse = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nok";

class ReportStandinTest : public ::testing::Test {
 protected:
  // The addresses are set once for the whole suite. The report host goes through the deployment
  // settings file, and its folder is created first; the result is not examined, because the folder
  // may already exist.
  static void SetUpTestSuite() {
    ManagerDataSnapDefaultServerIp = kHost;
    KavoNetDataSnapDefaultServerIp = kHost;
    const std::wstring file = KSGlobalParams::DeploymentConfigFile(GlobalParams().AppPath());
    CreateDirectoryW(file.substr(0, file.rfind(L'\\')).c_str(), nullptr);
    TIniFile(file).WriteString(L"report", L"Host", base::AnsiToWide(kReportHost));
  }
  void SetUp() override {
    // A new module-wide main-service connection, so no command prepared by an earlier test
    // outlives the methods that this one defines.
    ServiceMethodsUnit::Finalize();
    ManagerDataSnapDefaultServerIp = kHost;
    StandinControl::Reset();
    StandinControl::Define("download", "TKnetDmMethods.RegisteCallBackIp",
                           json::array({json::array({"ClientIP", "text"}), json::array({"RegValidTime", "int32"})}),
                           "boolean", {{"result", true}});
  }
  // The text is the service's whole reply, a list of name=value items joined by "&", from which
  // the group id is taken.
  static void DefineNetBarInfo(const std::string& text) {
    StandinControl::Define("main", "TSMMethodsModule.GetNetBarInfo", json::array({json::array({"NeedAgentinfo", "boolean"})}),
                           "text", {{"result", text}});
  }
  // Gives the arguments of each executed call of one method, in recorded order. The default in
  // e.value keeps an event without a "method" field from throwing.
  static std::vector<json> Calls(const std::string& method) {
    std::vector<json> calls;
    for (const auto& e : StandinControl::Record())
      if (e["event"] == "execute" && e.value("method", "") == method) calls.push_back(e["args"]);
    return calls;
  }
};

TEST_F(ReportStandinTest, ProbeAnswersOnlyWhereAServerIs) {
  EXPECT_TRUE(IsMasterServerOnLine(kHost));
  std::atomic<bool> stop{true};
  EXPECT_FALSE(IsMasterServerOnLine(kHost, &stop));  // a raised stop flag sends nothing
}

TEST_F(ReportStandinTest, KeepAliveRegistersEveryLocalAddressAfterTheProbe) {
  TKeepAlive keepAlive;
  EXPECT_EQ(keepAlive.Tick(kHost), 30000u);
  // The round runs apart from Tick, so the record is complete only after this wait.
  keepAlive.Wait();
  const auto addresses = TGlobalRoutines::GetLocalIPAddresses();
  std::vector<json> expected;
  // One call per local address is expected, in list order: two addresses give two entries, each
  // with a validity of 30. Comparing whole vectors also catches a missing, repeated or reordered
  // call.
  for (const auto& a : addresses->Items()) expected.push_back({{"ClientIP", base::WideToUtf8(a)}, {"RegValidTime", 30}});
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Calls("TKnetDmMethods.RegisteCallBackIp"), expected);
}

TEST_F(ReportStandinTest, KeepAliveSkipsWhenTheProbeFailsOrNoServerIsKnown) {
  int probes = 0;
  // This fake counts its calls and reports the server as absent. The first tick probes once and
  // registers nothing; the second has an empty host and does not even probe, so the count stays at
  // 1.
  TKeepAlive keepAlive([&](const std::wstring&, const std::atomic<bool>&) {
    ++probes;
    return false;
  });
  keepAlive.Tick(kHost);
  keepAlive.Wait();
  keepAlive.Tick(L"");
  keepAlive.Wait();
  EXPECT_EQ(probes, 1);
  EXPECT_TRUE(Calls("TKnetDmMethods.RegisteCallBackIp").empty());
}

TEST_F(ReportStandinTest, KeepAliveTickNeverWaitsForTheProbe) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  int probes = 0;
  // The fake probe holds its round until the test sets release, which keeps the round busy for as
  // long as the checks below need.
  TKeepAlive keepAlive([&](const std::wstring&, const std::atomic<bool>&) {
    std::unique_lock lock(m);
    ++probes;
    cv.wait(lock, [&] { return release; });
    return true;
  });
  const auto start = std::chrono::steady_clock::now();
  keepAlive.Tick(kHost);
  keepAlive.Tick(kHost);  // the round still runs: nothing more starts
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(keepAlive.Busy());
  {
    // The flag changes under the mutex; otherwise the change and its notification could fall
    // between the probe's check and its sleep, and the probe would wait forever.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  keepAlive.Wait();
  // One probe in all shows that the second tick was dropped, not queued to run after the first
  // round.
  EXPECT_EQ(probes, 1);
  EXPECT_FALSE(Calls("TKnetDmMethods.RegisteCallBackIp").empty());
}

// A registration the service takes and never answers ends at its own time-out; the round ends,
// and the next tick's round registers again.
TEST_F(ReportStandinTest, AnUnansweredRegistrationEndsTheRoundWithinItsTimeOutAndTheNextRoundRuns) {
  const auto addresses = TGlobalRoutines::GetLocalIPAddresses();
  // Without an address there would be no registration, and the silent script below would never be
  // used.
  ASSERT_GT(addresses->Count(), 0);
  StandinControl::Script("TKnetDmMethods.RegisteCallBackIp", {{"silent", true}}, 1);
  TKeepAlive keepAlive;
  keepAlive.Tick(kHost);
  EXPECT_TRUE(keepAlive.Wait(TKeepAlive::kRegisterTimeoutMs + 5000));
  keepAlive.Tick(kHost);
  EXPECT_TRUE(keepAlive.Wait(5000));
  // The unanswered call is counted too, and the round still goes on to the other addresses: with
  // two addresses, two rounds make four calls.
  EXPECT_EQ(Calls("TKnetDmMethods.RegisteCallBackIp").size(), 2u * addresses->Count());
}

TEST_F(ReportStandinTest, ClosingWaitsABoundedTimeForARoundThatHangs) {
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
  };
  // The gate is shared, not a plain local, because the hung round outlives the TKeepAlive object
  // and may still touch it while this test is ending. The probe therefore captures the pointer by
  // value.
  auto gate = std::make_shared<Gate>();
  auto keepAlive = std::make_unique<TKeepAlive>([gate](const std::wstring&, const std::atomic<bool>&) {
    std::unique_lock lock(gate->m);
    gate->cv.wait(lock, [&] { return gate->open; });
    return false;
  });
  keepAlive->Tick(kHost);
  const auto start = std::chrono::steady_clock::now();
  // The destructor runs here while the gate is still closed, so it can return only by giving up
  // its wait. The check allows 1500 ms on top of that limit.
  keepAlive.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(TKeepAlive::kCloseWaitMs + 1500));
  {
    std::lock_guard lock(gate->m);
    gate->open = true;
  }
  gate->cv.notify_all();
  Sleep(200);  // the round ends on its own, with its own copy of what it uses
}

TEST_F(ReportStandinTest, ASilentReportServerEndsTheRequestWithinItsTimeOut) {
  LoopbackListener server(kReportHost, kReportServerPort);  // takes the connection, never answers
  const auto start = std::chrono::steady_clock::now();
  // Nothing accepts the connection, but the system completes it from the listen backlog, so it is
  // the receive limit that ends the request. The bound below adds up to 5000 + 10000 + 2000 =
  // 17000 ms.
  EXPECT_FALSE(SendDataByCutomGID(L"1", L"kv_reshelper", L"first_run=0&event=2&dt=1&t=1"));
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(kHttpConnectTimeoutMs + kHttpReceiveTimeoutMs + 2000));
}

// The window thread keeps answering while the report asks a slow main service, and the last
// report at close waits a bounded time for a silent report server.
TEST_F(ReportStandinTest, TheReportNeverHoldsTheWindowThread) {
  ThreadUtilsUnit::Initialize();  // this thread is the window thread
  HWND window = CreateWindowExW(0, L"STATIC", L"report", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  DefineNetBarInfo("gid=7");
  // The 3000 ms delay is three times the 1000 allowed for the probe's result below; a delay
  // shorter than that limit would prove nothing.
  StandinControl::Script("TSMMethodsModule.GetNetBarInfo", {{"delay_ms", 3000}}, 1);
  TUsageReport report;
  report.Start();
  {
    // The capture lives in its own block so that its port is free again before the silent listener
    // binds the same address and port.
    HttpCapture capture(kReportHost, kReportServerPort, kOkResponse);
    testing_suite::WindowAnswerProbe probe(window);
    EXPECT_EQ(report.Tick(), 600000u);
    EXPECT_LT(probe.Stop(), 1000u);
    EXPECT_GT(probe.Answers(), 10);
    // The request has already been recorded when Tick returns, although the group id came late.
    EXPECT_EQ(capture.Requests().size(), 1u);
  }

  LoopbackListener silent(kReportHost, kReportServerPort);  // takes the connection, never answers
  // Makes the program look as if it is closing during the last report.
  base::SetTerminatedQuery([] { return true; });
  const auto start = std::chrono::steady_clock::now();
  report.TickAtClose();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(TUsageReport::kCloseWaitMs + 1500));
  // The query is process-wide, so it is removed before later tests run.
  base::SetTerminatedQuery(nullptr);
  DestroyWindow(window);
}

TEST_F(ReportStandinTest, GroupIdFromTheMainService) {
  DefineNetBarInfo("NetBarName=A B&gid=1001&x=1");
  EXPECT_EQ(GetGidFromManager(), L"1001");
  // A stopped service must give an empty id and not an exception.
  StandinControl::Service("main", false);
  EXPECT_EQ(GetGidFromManager(), L"");
  // Back again (the next call reconnects and prepares anew), now without a group id.
  StandinControl::Service("main", true);
  DefineNetBarInfo("NetBarName=A&x=1");
  // An id of 1001 kept from the first call would show up here.
  EXPECT_EQ(GetGidFromManager(), L"");
}

TEST_F(ReportStandinTest, ReportRequestOnTheWire) {
  HttpCapture server(kReportHost, kReportServerPort, kOkResponse);
  // Splitting at each "&" gives "gid=10", "01" and "NetBarName=X", so the id on the wire is 10 and
  // the stray item is dropped.
  DefineNetBarInfo("gid=10&01&NetBarName=X");  // strict splitting: "01" is an item of its own
  TUsageReport report;
  report.Start();
  EXPECT_EQ(report.Tick(), 600000u);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The expected values come from the global record after the tick, so the test holds for
  // whichever machine it runs on.
  const TSendDataBySelfParam& m = SendDataBySelfParam;
  const std::string target = "opt=put&mq=kv_reshelper&data=gid=10&mac=" + base::WideToUtf8(m.sMac) +
                             "&pcname=" + base::WideToUtf8(m.sPcName) + "&bootid=" + base::WideToUtf8(m.sBootId) +
                             "&first_run=";
  const std::string& head = requests[0];
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The prefix stops at "first_run=" because that digit depends on the settings already
  // stored on the machine.
  EXPECT_EQ(head.rfind("GET /" + target, 0), 0u) << head;
  // Both durations are whole seconds, so a tick less than a second after Start reports 0.
  EXPECT_NE(head.find("&event=1&dt=0&t=0 HTTP/1.0\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nAccept: */*\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Type: text/plain;charset=GB2312"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0b; Windows NT 5.0)"), std::string::npos)
      << head;
}

TEST_F(ReportStandinTest, ResultFollowsTheResponseBody) {
  {
    // Both servers answer with status 200 and differ only in the body: "ok" gives true, an empty
    // body gives false. Each lives in its own block, which frees the port for the next one.
    HttpCapture server(kReportHost, kReportServerPort, kOkResponse);
    EXPECT_TRUE(SendDataByCutomGID(L"1", L"kv_reshelper", L"first_run=0&event=2&dt=1&t=1"));
  }
  {
    HttpCapture server(kReportHost, kReportServerPort, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    EXPECT_FALSE(SendDataByCutomGID(L"1", L"kv_reshelper", L"first_run=0&event=2&dt=1&t=1"));
  }
  EXPECT_FALSE(SendDataByCutomGID(L"1", L"kv_reshelper", L"first_run=0&event=2&dt=1&t=1"));  // nobody listens
}

}  // namespace
