// The notification service on TCP 9735 against Apache Thrift's own Python library as the client
// (the peer is started around this program by with_peer.sh).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "NotifyServer.h"
#include "ThriftPeer.h"
#include "base/UniqueHandle.h"
#include "base/Utf.h"
#include "thrift/Socket.h"

using nlohmann::json;
using thrift_test::ThriftPeer;

namespace {

// These three build the JSON description of Thrift values that the peer encodes: a typed value, a
// value with its field id, and a struct made of such fields.
json V(const char* type, json value) { return {{"t", type}, {"v", value}}; }
json Field(int id, json value) { return {{"id", id}, {"v", value}}; }
json Struct(json fields) { return {{"t", "struct"}, {"fields", fields}}; }

// An empty optional leaves the field out of the message altogether, so the service sees it as not
// set.
json ReqFields(std::optional<int> id, std::optional<std::wstring> params) {
  json fields = json::array();
  if (id) fields.push_back(Field(1, V("i32", *id)));
  if (params) fields.push_back(Field(2, V("string", base::WideToUtf8(*params))));
  return fields;
}

// Wraps the request as field 1 of the argument struct, the place where the service looks for it.
json NotifyArgs(std::optional<int> id, std::optional<std::wstring> params) {
  return json::array({Field(1, Struct(ReqFields(id, params)))});
}

// Sends Notify as a oneway message, the way the generated client does, on a new connection.
void SendNotify(const json& args, int repeat = 1) {
  ThriftPeer::Send({{"cmd", "call"}, {"port", kNotifyPort}, {"name", "Notify"}, {"mtype", "oneway"},
                    {"args", args}, {"repeat", repeat}, {"timeout_ms", 30000}});
}
void SendNotify(int id, const std::wstring& params) { SendNotify(NotifyArgs(id, params)); }

// What the observers received, from the serving thread.
class Inbox {
 public:
  // Runs on the serving thread while the test thread waits or reads, hence the lock.
  void Put(const std::wstring& text) {
    std::lock_guard lock(mutex_);
    texts_.push_back(text);
    changed_.notify_all();
  }
  // Waits until text has arrived and returns everything received so far.
  std::vector<std::wstring> WaitFor(const std::wstring& text, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before the first wait, so a text that arrived earlier is not missed.
    // On a time-out the function still returns what has come, and the caller's comparison fails
    // instead of the test hanging.
    changed_.wait_for(lock, limit, [&] { return std::find(texts_.begin(), texts_.end(), text) != texts_.end(); });
    return texts_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    texts_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::wstring> texts_;
};

// Lives outside the fixture, so a serving thread that outlasts Stop's limited wait does not call
// into a destroyed test object.
Inbox gInbox;

// Tries the condition at least once and then about every 50 ms. The limit is checked only between
// tries, so a slow condition can overrun it.
template <typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool Listening() {
  try {
    // The handler returns on id 0 before it logs or remembers anything, so probing disturbs
    // neither the inbox, the log checks nor the repeat filter.
    SendNotify(NotifyArgs(0, L"probe"));  // id 0: ignored by the service
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Looks for a part of a line, so a test can match a fixed beginning when the rest varies.
bool Contains(const std::vector<std::wstring>& lines, const std::wstring& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::wstring::npos) return true;
  return false;
}

// Leaves the server stopped, so that a test can first take the port or the session's event for
// itself.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before AddObserver, because it replaces the observer list and an observer added
    // earlier would be lost.
    NotifyServerUnit::Initialize();
    TNotifyServer::AddObserver([](const std::wstring& text) { gInbox.Put(text); });
    gInbox.Clear();
  }
  // Stops the server too, which frees the port and the session's event for the next test.
  void TearDown() override { NotifyServerUnit::Finalize(); }

  void StartServing() {
    TNotifyServer::Start();
    // Start returns before the new thread has opened the port, so the first real request has to
    // wait for a successful probe.
    ASSERT_TRUE(Eventually(Listening)) << "the service did not start listening on 9735";
  }

  // Built before SetUp and destroyed after TearDown, so it also captures what the server logs
  // while starting and stopping.
  notify_test::LogCapture log_{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

class RunningServiceTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    StartServing();
  }
};

// Common beginning of most raw requests below; each case appends its own argument bytes, so the
// trouble lies behind a header that can be read.
const std::string kNotifyHeader = "80010004" "00000006" "4e6f74696679" "00000001";

}  // namespace

TEST_F(RunningServiceTest, NotificationFromTheReferenceClientReachesTheObservers) {
  SendNotify(12, L"x=1");
  EXPECT_EQ(gInbox.WaitFor(L"NotifyID=12,x=1"), std::vector<std::wstring>{L"NotifyID=12,x=1"});
  const std::wstring chinese = L"\u670d\u52a1\u5668=\u5728\u7ebf";
  SendNotify(13, chinese);
  // The inbox still holds the first notification, so only the last entry is compared. The text
  // crosses the wire as UTF-8 and must come back unchanged as wide characters.
  EXPECT_EQ(gInbox.WaitFor(L"NotifyID=13," + chinese).back(), L"NotifyID=13," + chinese);
  EXPECT_TRUE(Contains(log_.View(), L"TConsoleNotifyImpl.Notify: NotifyID = 12, Params = x=1."));
}

TEST_F(RunningServiceTest, UnknownFieldsAndFieldsOfAnotherKindArePassedOver) {
  // Unknown fields stand before and between the known ones and hold nested containers. Skipping
  // must consume exactly their bytes, or the id and the parameters after them would be misread.
  json req = json::array({Field(3, {{"t", "map"}, {"key", "string"}, {"val", "list"},
                                    {"v", {{V("string", "k"), {{"t", "list"}, {"elem", "double"}, {"v", {V("double", 1.5)}}}}}}}),
                          Field(1, V("i32", 21)), Field(9, Struct({Field(1, Struct({Field(4, V("i64", -1))}))})),
                          Field(2, V("string", "k"))});
  // The same at the level of the arguments, with unknown fields on both sides of the request.
  json args = json::array({Field(2, {{"t", "list"}, {"elem", "struct"}, {"v", {Struct({Field(1, V("bool", true))})}}}),
                           Field(1, Struct(req)), Field(7, V("string", "tail"))});
  SendNotify(args);
  // Id sent as a string and parameters as a number: neither counts, so the request has no id.
  SendNotify(json::array({Field(1, Struct({Field(1, V("string", "22")), Field(2, V("i32", 5))}))}));
  // Connections are served one after another, so once this one arrives the request before it has
  // been handled, and the exact list proves that it produced nothing.
  SendNotify(23, L"m");
  EXPECT_EQ(gInbox.WaitFor(L"NotifyID=23,m"), (std::vector<std::wstring>{L"NotifyID=21,k", L"NotifyID=23,m"}));
}

TEST_F(RunningServiceTest, UnknownMethodGetsTheApplicationExceptionAndServingGoesOn) {
  // The misspelled name is intended. Sent as a call, it gets a reply, unlike the oneway Notify.
  const json r = ThriftPeer::Send({{"cmd", "call"}, {"port", kNotifyPort}, {"name", "Notfy"}, {"mtype", "call"},
                                   {"seqid", 77}, {"args", NotifyArgs(1, L"a")}, {"reply", true}})["reply"];
  EXPECT_EQ(r["mtype"], "exception");
  EXPECT_EQ(r["seqid"], 77);
  // Thrift's number for an unknown method.
  EXPECT_EQ(r["exception"]["type"], 1);
  EXPECT_EQ(r["exception"]["message"], "Invalid method name: 'Notfy'");
  SendNotify(14, L"after");
  EXPECT_EQ(gInbox.WaitFor(L"NotifyID=14,after"), std::vector<std::wstring>{L"NotifyID=14,after"});
}

TEST_F(RunningServiceTest, OversizedMalformedAndTruncatedRequestsEndOnlyTheirConnection) {
  const struct {
    const char* name;
    std::string hex;
    bool drop;  // the client goes away right after sending
  } cases[] = {
      {"Params of 2^31-1 bytes", kNotifyHeader + "0c0001" "080001" "00000001" "0b0002" "7fffffff", false},
      {"Params just above the cap", kNotifyHeader + "0c0001" "0b0002" "00100001", false},
      {"list of a million elements", kNotifyHeader + "0f0002" "08" "000f4240", false},
      {"negative string length", kNotifyHeader + "0c0001" "0b0002" "fffffffe", false},
      {"bad version", "80ff0004" "00000006" "4e6f74696679" "00000001" "00", false},
      {"not Thrift at all", "474554202f20485454502f312e300d0a0d0a", false},
      {"message cut short, client gone", kNotifyHeader + "0c0001" "080001" "0000", true},
  };
  // Every follow-up gets a new id, from 101 on, so the repeat filter cannot swallow it.
  int id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The peer waits up to 20 s, twice the receive time-out. A server that merely let the time-out
    // run would therefore still show as closed, but fail the check on the elapsed time.
    const json r = ThriftPeer::Send({{"cmd", "raw"}, {"port", kNotifyPort}, {"hex", c.hex},
                                     {"timeout_ms", 2 * kNotifyReceiveTimeoutMs}, {"close_after_send", c.drop}});
    EXPECT_TRUE(r["closed"]);
    EXPECT_LT(r["elapsed_ms"].get<int>(), kNotifyReceiveTimeoutMs) << "ended by the time-out, not refused";
    const std::wstring text = L"NotifyID=" + std::to_wstring(++id) + L",ok";
    // A new connection shows that the serving thread outlived the bad request.
    SendNotify(id, L"ok");
    EXPECT_EQ(gInbox.WaitFor(text).back(), text);
  }
}

TEST_F(RunningServiceTest, RepeatsWithinASecondAreDropped) {
  // The last notification is shared by all connections, so the repeat on the second one is dropped
  // as well. Each drop restarts the second, so only the gap between neighbours has to stay under
  // 1000 ms.
  SendNotify(NotifyArgs(31, L"dup"), 3);  // three on one connection
  SendNotify(31, L"DUP");                 // and once more on another, differing only in case
  // Another id passes in spite of the same text, and its arrival marks the end of the sequence.
  SendNotify(32, L"dup");
  EXPECT_EQ(gInbox.WaitFor(L"NotifyID=32,dup"), (std::vector<std::wstring>{L"NotifyID=31,dup", L"NotifyID=32,dup"}));
  EXPECT_TRUE(Contains(log_.View(), L"TConsoleNotifyImpl.Notify: The same as before, filtered!"));
}

TEST_F(RunningServiceTest, IdleClientIsCutAtTheReceiveTimeOutAndTheNextOneIsServed) {
  // In the background the peer answers at once with a job number, and the outcome is fetched with
  // it later.
  const json job = ThriftPeer::Send({{"cmd", "raw"}, {"port", kNotifyPort}, {"hex", ""}, {"timeout_ms", 60000},
                                     {"background", true}});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the idle client connect first
  SendNotify(41, L"waiting");
  // Allows 30 s, since the waiting client gets its turn only after the idle one has used up its 10
  // s.
  const auto got = gInbox.WaitFor(L"NotifyID=41,waiting", std::chrono::milliseconds(3 * kNotifyReceiveTimeoutMs));
  EXPECT_EQ(got, std::vector<std::wstring>{L"NotifyID=41,waiting"});
  const json idle = ThriftPeer::Send({{"cmd", "result"}, {"job", job["job"]}});
  EXPECT_TRUE(idle["closed"]);
  // Accepts 9500 ms and more; a much earlier end would mean that something other than the time-out
  // closed the connection.
  EXPECT_GE(idle["elapsed_ms"].get<int>(), kNotifyReceiveTimeoutMs - 500);
}

TEST_F(RunningServiceTest, AClientThatKeepsSendingIsClosedAfterTheConnectionLimitAndTheNextOneIsServed) {
  // Valid requests every 2 s for 90 s on one connection: each arrives well within the receive
  // time-out, so only the bound on the whole connection can let the next client in.
  const json job = ThriftPeer::Send({{"cmd", "call"}, {"port", kNotifyPort}, {"name", "Notify"}, {"mtype", "oneway"},
                                     {"args", NotifyArgs(61, L"busy")}, {"repeat", 45}, {"interval_ms", 2000},
                                     {"until_closed", true}, {"background", true}});
  // The busy requests are 2 s apart, beyond the filter's 1000 ms, so each one is passed on. Here
  // just the first has arrived, which proves that this connection now holds the server.
  ASSERT_TRUE(gInbox.WaitFor(L"NotifyID=61,busy").size() == 1);
  const auto waitingSince = std::chrono::steady_clock::now();
  SendNotify(62, L"next");  // queued behind the busy connection
  // Waits up to 80 s, longer than the 65 s allowed below, so a late turn shows up as a measured
  // time rather than as a missing text.
  const auto got = gInbox.WaitFor(L"NotifyID=62,next", std::chrono::milliseconds(kNotifyConnectionLimitMs + 20000));
  const auto waited = std::chrono::steady_clock::now() - waitingSince;
  EXPECT_EQ(got.back(), L"NotifyID=62,next");
  EXPECT_LT(waited, std::chrono::milliseconds(kNotifyConnectionLimitMs + 5000));
  // At one request every 2 s, 60 s bring about 30 notifications; more than 20 rules out an early
  // cut.
  EXPECT_GT(got.size(), 20u) << "the busy client was served until the limit";
  const json busy = ThriftPeer::Send({{"cmd", "result"}, {"job", job["job"]}});
  EXPECT_TRUE(busy["closed"]);
  // The close must fall between 57.5 s and 65 s, around the limit and well before the 90 s that
  // the sends would take.
  EXPECT_GE(busy["elapsed_ms"].get<int>(), kNotifyConnectionLimitMs - 2500);
  EXPECT_LT(busy["elapsed_ms"].get<int>(), kNotifyConnectionLimitMs + 5000);
}

TEST_F(ServiceTest, StopWithoutClientsFreesThePortAndAnotherStartServesAgain) {
  StartServing();
  TNotifyServer::Stop();
  // Listening on the port from here succeeds only if the stopped server has let go of it.
  thrift::TServerSocket probe(kNotifyPort);
  EXPECT_NO_THROW(probe.Listen());
  // The probe must give the port back, or the second start could not listen.
  probe.Close();
  // Stop forgot the old thread but kept the observers, so a new server starts and the inbox
  // receives without being added again.
  StartServing();
  SendNotify(51, L"again");
  EXPECT_EQ(gInbox.WaitFor(L"NotifyID=51,again"), std::vector<std::wstring>{L"NotifyID=51,again"});
}

TEST_F(ServiceTest, SecondServerOfTheSessionLogsAndDoesNotServe) {
  // The same name as the server's run event. While this handle is open, the server finds the event
  // already there and ends before it opens the port, so the handle must live until the end of the
  // test.
  base::UniqueHandle other(CreateEventW(nullptr, FALSE, FALSE, L"Orvo{D6C184A4-9CFE-46AE-8F1E-7C34DEA05B47}"));
  ASSERT_TRUE(other);
  TNotifyServer::Start();
  TNotifyServer::Start();  // a thread exists: nothing more happens
  const std::string line = "NotifyServer Error: Already exists.";
  ASSERT_TRUE(Eventually([&] { return log_.File().find(line) != std::string::npos; }));
  // Gives a second thread, had one been started, time to write its line before the file is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string file = log_.File();
  // The first and the last occurrence coincide only if the line is there once.
  EXPECT_EQ(file.find(line), file.rfind(line)) << "logged more than once";
  EXPECT_FALSE(Listening());
  // Serving never began, so this returns without waiting.
  TNotifyServer::Stop();
}

TEST_F(ServiceTest, PortInUseIsLoggedAndTheConsoleGoesOn) {
  // Holds the port, so the server's own attempt to listen fails and the exception ends up in the
  // serving thread's catch.
  thrift::TServerSocket taken(kNotifyPort);
  taken.Listen();
  TNotifyServer::Start();
  // Only the fixed beginning is compared, as the text after it comes from the failure itself.
  EXPECT_TRUE(Eventually([&] { return Contains(log_.View(), L"Error! TSingleServer.SvrStart Exception: "); }));
  // Serving was marked as begun before the failure, so Stop may wait, but only until the thread
  // marks itself as ended.
  TNotifyServer::Stop();
}
