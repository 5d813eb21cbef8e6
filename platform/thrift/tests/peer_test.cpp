// Our binary protocol and simple server against Apache Thrift's own Python library (the peer is
// started around this program by with_peer.sh).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "MemoryTransport.h"
#include "ThriftPeer.h"
#include "base/Utf.h"
#include "thrift/BinaryProtocol.h"
#include "thrift/SimpleServer.h"

using namespace thrift;
using nlohmann::json;
using thrift_test::FromHex;
using thrift_test::MemoryTransport;
using thrift_test::ThriftPeer;
using thrift_test::ToHex;

namespace {

// Pairs a value with its wire type, because a JSON number alone would not tell the peer whether to
// encode an i16, an i32 or an i64.
json V(const char* type, json value) { return {{"t", type}, {"v", value}}; }

// One value in three forms: the JSON that the peer encodes, the calls that write it here, and the
// calls that read it back and check it.
struct WireCase {
  const char* name;
  json value;
  std::function<void(TBinaryProtocol&)> write;
  std::function<void(TBinaryProtocol&)> read;
};

// Mixes characters that take one, two, three and four bytes in UTF-8, so a length counted in
// characters instead of bytes would show up in the comparison.
const std::string kText = base::WideToUtf8(L"NotifyID=12,\u53c2\u6570=\u00e9\U0001F600");

}  // namespace

TEST(Wire, SameBytesAsTheReferenceLibraryBothWays) {
  const WireCase cases[] = {
      {"bool", V("bool", true), [](auto& p) { p.WriteBool(true); }, [](auto& p) { EXPECT_TRUE(p.ReadBool()); }},
      {"byte", V("byte", -128), [](auto& p) { p.WriteByte(-128); }, [](auto& p) { EXPECT_EQ(p.ReadByte(), -128); }},
      {"i16", V("i16", -2), [](auto& p) { p.WriteI16(-2); }, [](auto& p) { EXPECT_EQ(p.ReadI16(), -2); }},
      {"i32", V("i32", INT32_MIN), [](auto& p) { p.WriteI32(INT32_MIN); },
       [](auto& p) { EXPECT_EQ(p.ReadI32(), INT32_MIN); }},
      {"i64", V("i64", INT64_MAX), [](auto& p) { p.WriteI64(INT64_MAX); },
       [](auto& p) { EXPECT_EQ(p.ReadI64(), INT64_MAX); }},
      {"double", V("double", -1.5e300), [](auto& p) { p.WriteDouble(-1.5e300); },
       [](auto& p) { EXPECT_EQ(p.ReadDouble(), -1.5e300); }},
      {"UTF-8 string", V("string", kText), [](auto& p) { p.WriteString(kText); },
       [](auto& p) { EXPECT_EQ(p.ReadString(), kText); }},
      {"empty string", V("string", ""), [](auto& p) { p.WriteString(""); },
       [](auto& p) { EXPECT_EQ(p.ReadString(), ""); }},
      {"binary", {{"t", "binary"}, {"hex", "00ff80"}}, [](auto& p) { p.WriteBinary(std::string("\0\xff\x80", 3)); },
       [](auto& p) { EXPECT_EQ(p.ReadBinary(), std::string("\0\xff\x80", 3)); }},
      {"struct",
       {{"t", "struct"}, {"fields", {{{"id", 1}, {"v", V("i32", 12)}}, {{"id", 2}, {"v", V("string", "x=1")}}}}},
       [](auto& p) {
         // The struct and field names do not reach the wire: the JSON for the peer has only ids
         // and types, and the bytes must still be equal.
         p.WriteStructBegin("NotifyReq");
         p.WriteFieldBegin("NotifyID", TType::I32, 1);
         p.WriteI32(12);
         p.WriteFieldEnd();
         p.WriteFieldBegin("Params", TType::String, 2);
         p.WriteString("x=1");
         p.WriteFieldEnd();
         p.WriteFieldStop();
         p.WriteStructEnd();
       },
       [](auto& p) {
         p.ReadStructBegin();
         TField f = p.ReadFieldBegin();
         EXPECT_EQ(f.type, TType::I32);
         EXPECT_EQ(f.id, 1);
         EXPECT_EQ(p.ReadI32(), 12);
         f = p.ReadFieldBegin();
         EXPECT_EQ(f.type, TType::String);
         EXPECT_EQ(f.id, 2);
         EXPECT_EQ(p.ReadString(), "x=1");
         // The Stop header has to be consumed too, or one byte would be left over at the end of
         // the case.
         EXPECT_EQ(p.ReadFieldBegin().type, TType::Stop);
         p.ReadStructEnd();
       }},
      {"list<i32>", {{"t", "list"}, {"elem", "i32"}, {"v", {V("i32", 1), V("i32", -1)}}},
       [](auto& p) {
         p.WriteListBegin({TType::I32, 2});
         p.WriteI32(1);
         p.WriteI32(-1);
         p.WriteListEnd();
       },
       [](auto& p) {
         const TList l = p.ReadListBegin();
         EXPECT_EQ(l.elemType, TType::I32);
         // A wrong count leaves only this lambda; the caller's check for leftover bytes and the
         // later cases still run.
         ASSERT_EQ(l.count, 2);
         EXPECT_EQ(p.ReadI32(), 1);
         EXPECT_EQ(p.ReadI32(), -1);
         p.ReadListEnd();
       }},
      {"set<string>", {{"t", "set"}, {"elem", "string"}, {"v", {V("string", "a")}}},
       [](auto& p) {
         p.WriteSetBegin({TType::String, 1});
         p.WriteString("a");
         p.WriteSetEnd();
       },
       [](auto& p) {
         const TSet s = p.ReadSetBegin();
         EXPECT_EQ(s.elemType, TType::String);
         ASSERT_EQ(s.count, 1);
         EXPECT_EQ(p.ReadString(), "a");
         p.ReadSetEnd();
       }},
      {"map<string,list<i64>>",
       {{"t", "map"}, {"key", "string"}, {"val", "list"},
        {"v", {{V("string", "k"), {{"t", "list"}, {"elem", "i64"}, {"v", {V("i64", 5)}}}}}}},
       [](auto& p) {
         // The map header names both types and the count once. The list stored as the value still
         // needs its own header after the key, since the map says only that it is a list.
         p.WriteMapBegin({TType::String, TType::List, 1});
         p.WriteString("k");
         p.WriteListBegin({TType::I64, 1});
         p.WriteI64(5);
         p.WriteListEnd();
         p.WriteMapEnd();
       },
       [](auto& p) {
         const TMap m = p.ReadMapBegin();
         EXPECT_EQ(m.keyType, TType::String);
         EXPECT_EQ(m.valueType, TType::List);
         ASSERT_EQ(m.count, 1);
         EXPECT_EQ(p.ReadString(), "k");
         const TList l = p.ReadListBegin();
         ASSERT_EQ(l.count, 1);
         EXPECT_EQ(p.ReadI64(), 5);
         p.ReadListEnd();
         p.ReadMapEnd();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport ours;
    TBinaryProtocol w(ours);
    c.write(w);
    // The reading half below takes the peer's bytes rather than our own output, so a mistake made
    // alike in our writer and our reader cannot cancel itself out.
    const std::string reference = ThriftPeer::Encode(c.value);
    EXPECT_EQ(ToHex(ours.Written()), reference);

    MemoryTransport theirs(FromHex(reference));
    TBinaryProtocol r(theirs);
    c.read(r);
    // A reader that got the right value but consumed too little would pass its own checks and be
    // caught only here.
    EXPECT_EQ(theirs.Left(), 0u);
  }
}

TEST(Wire, ApplicationExceptionIsReadByTheReferenceLibrary) {
  MemoryTransport t;
  TBinaryProtocol p(t);
  TApplicationException(TApplicationException::Kind::UnknownMethod, "Invalid method name: 'X'").Write(p);
  const json v = ThriftPeer::Decode("struct", ToHex(t.Written()));
  // Must be fatal: indexing a const json array past its end is undefined.
  ASSERT_EQ(v["fields"].size(), 2u);
  EXPECT_EQ(v["fields"][0]["id"], 1);
  EXPECT_EQ(v["fields"][0]["v"]["v"], "Invalid method name: 'X'");
  EXPECT_EQ(v["fields"][1]["id"], 2);
  // Field 2 carries the kind as an i32, with 1 for UnknownMethod.
  EXPECT_EQ(v["fields"][1]["v"], V("i32", 1));
}

namespace {

// A service of one method, "Ping" (void, any arguments), answering every other name as the
// generated processors do.
class PingProcessor : public TProcessor {
 public:
  // Handles one message. The arguments are skipped before the name is looked at, so the stream
  // stands at the next message whichever answer follows. Exceptions from reading malformed input
  // are not caught here but pass to the caller.
  bool Process(TBinaryProtocol& in, TBinaryProtocol& out) override {
    const TMessage m = in.ReadMessageBegin();
    in.Skip(TType::Struct);
    in.ReadMessageEnd();
    if (m.name == "Ping") {
      {
        // The server thread appends while the test thread may call Pings. The inner scope releases
        // the lock before anything is written to the connection, so a slow client cannot block
        // Pings.
        std::lock_guard lock(mutex_);
        pings_.push_back(m.seqId);
      }
      // A Oneway Ping is recorded but gets no bytes back, since its sender expects none. A reply
      // repeats the sequence id of the call, by which the client matches the two.
      if (m.type == TMessageType::Call) {
        out.WriteMessageBegin({m.name, TMessageType::Reply, m.seqId});
        out.WriteStructBegin("Ping_result");
        out.WriteFieldStop();
        out.WriteStructEnd();
        out.WriteMessageEnd();
        out.Transport().Flush();
      }
      return true;
    }
    out.WriteMessageBegin({m.name, TMessageType::Exception, m.seqId});
    TApplicationException(TApplicationException::Kind::UnknownMethod, "Invalid method name: '" + m.name + "'")
        .Write(out);
    out.WriteMessageEnd();
    out.Transport().Flush();
    return true;
  }
  std::vector<int> Pings() {
    std::lock_guard lock(mutex_);
    return pings_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> pings_;
};

// The tests also measure against this value: a malformed request must be closed sooner, a stalled
// one not noticeably sooner.
constexpr int kReceiveTimeoutMs = 3000;

// Runs a real server on its own thread for each test. The test thread talks to it only through the
// peer process, and what both threads touch, the log and the recorded pings, is guarded by
// mutexes.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin(kReceiveTimeoutMs); }
  void TearDown() override { End(); }

  void Begin(int receiveTimeoutMs) {
    // Begin may be called again inside a test, as SetUp has already called it. The old thread must
    // be joined before the socket and the server it uses are replaced.
    End();
    // Port 0 lets the system pick a free port, so runs do not collide.
    socket_ = std::make_unique<TServerSocket>(0);
    socket_->Listen();  // Serve keeps this socket, so the port is known before it runs
    port_ = socket_->Port();
    server_ = std::make_unique<TSimpleServer>(processor_, *socket_, TSimpleServer::Options{{}, receiveTimeoutMs});
    // Called while the server runs on its thread, hence the lock. The text is copied into a string
    // because the view need not outlive the call.
    server_->onLog = [this](std::string_view m) {
      std::lock_guard lock(logMutex_);
      log_.emplace_back(m);
    };
    thread_ = std::thread([this] { server_->Serve(); });
    // A full round trip proves that the server is answering before the test body starts. It also
    // leaves sequence id 0 as the first entry in Pings.
    Ping(0);
  }
  void End() {
    // Not joinable means never started or already ended, so End can be called before the first
    // Begin and again from TearDown. Stop has to come before join, or the join would wait on a
    // server that is still running.
    if (thread_.joinable()) {
      server_->Stop();
      thread_.join();
    }
  }

  json Call(const std::string& name, int seqId, const std::string& mtype = "call", bool reply = true) {
    return ThriftPeer::Send({{"cmd", "call"}, {"port", port_}, {"name", name}, {"mtype", mtype},
                             {"seqid", seqId}, {"reply", reply}});
  }
  void Ping(int seqId) {
    const json r = Call("Ping", seqId)["reply"];
    ASSERT_EQ(r["mtype"], "reply");
    ASSERT_EQ(r["seqid"], seqId);
  }
  // Returns a copy, so the caller can examine it without the lock while the server keeps logging.
  std::vector<std::string> Log() {
    std::lock_guard lock(logMutex_);
    return log_;
  }

  PingProcessor processor_;
  std::unique_ptr<TServerSocket> socket_;
  std::unique_ptr<TSimpleServer> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

}  // namespace

TEST_F(ServerTest, AnswersCallsAndTakesOnewayMessagesOnOneConnection) {
  Ping(41);
  ThriftPeer::Send({{"cmd", "call"}, {"port", port_}, {"name", "Ping"}, {"mtype", "oneway"}, {"seqid", 7},
                    {"repeat", 3}, {"args", {{{"id", 1}, {"v", V("string", "x")}}}}});
  // The old header without a version, as a client with strict writing off sends it.
  const json r = ThriftPeer::Send(
      {{"cmd", "call"}, {"port", port_}, {"name", "Ping"}, {"seqid", 9}, {"strict", false}, {"reply", true}});
  EXPECT_EQ(r["reply"]["mtype"], "reply");
  // In order: 0 from Begin, 41, the oneway message sent three times through repeat, and 9 from the
  // call with the old header. Ping records an id before it writes the reply, so 9 is in the list
  // once its answer has arrived.
  EXPECT_EQ(processor_.Pings(), (std::vector<int>{0, 41, 7, 7, 7, 9}));
}

TEST_F(ServerTest, UnknownMethodGetsTheApplicationExceptionAndServingGoesOn) {
  const json r = Call("Pong", 5)["reply"];
  EXPECT_EQ(r["mtype"], "exception");
  EXPECT_EQ(r["seqid"], 5);
  EXPECT_EQ(r["exception"]["type"], 1);
  EXPECT_EQ(r["exception"]["message"], "Invalid method name: 'Pong'");
  // A new call shows that the refused one left the server working.
  Ping(6);
}

TEST_F(ServerTest, MalformedRequestEndsOnlyItsConnectionAtOnce) {
  // A valid header for a call of Ping with sequence id 1. Cases built on it fail while the
  // arguments are being skipped; the others fail in the header.
  const std::string ping = "80010001" "00000004" "50696e67" "00000001";
  // The HTTP request fails on its first word: the letters "GET " read as the old header's name
  // length give 1195725856, far above the cap.
  const struct {
    const char* name;
    std::string hex;
  } cases[] = {
      {"bad version", "80020001" "00000004" "50696e67" "00000001" "00"},
      {"HTTP request", "474554202f20485454502f312e310d0a0d0a"},
      {"string of 2^31-1 bytes", ping + "0b0001" "7fffffff"},
      {"negative string length", ping + "0b0001" "ffffff00"},
      {"list above the cap", ping + "0f0001" "08" "00100000"},
      {"unknown field type", ping + "110001" "00"},
      {"structs nested too deep", ping + [] {
         std::string s;
         for (int i = 0; i < 70; ++i) s += "0c0001";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The peer waits twice the server's time-out, so a close caused by the time-out would still be
    // seen as closed. Only the elapsed time below tells it from a prompt refusal.
    const json r = ThriftPeer::Raw(port_, c.hex, 2 * kReceiveTimeoutMs);
    EXPECT_TRUE(r["closed"]);
    EXPECT_LT(r["elapsed_ms"].get<int>(), kReceiveTimeoutMs) << "closed by the time-out, not by the check";
    EXPECT_EQ(r["received_hex"], "");
    Ping(2);
  }
  // At least one log line per case; the server may log other things as well, so the count is not
  // exact.
  EXPECT_GE(Log().size(), std::size(cases));
}

TEST_F(ServerTest, DroppedConnectionInsideAMessageEndsOnlyThatConnection) {
  // The header promises a name of four bytes, but the connection closes after the three bytes of
  // "Pin".
  ThriftPeer::Send({{"cmd", "raw"}, {"port", port_}, {"hex", "80010001" "00000004" "50696e"}, {"close_after_send", true}});
  // The test counts on the dropped connection's log line being in place once this later call has
  // been answered.
  Ping(3);
  const auto log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("ended inside a message"), std::string::npos) << log.back();
}

TEST_F(ServerTest, StalledRequestIsCutAtTheReceiveTimeOut) {
  // The sequence id is missing, so the server waits for four more bytes. The peer waits up to 12
  // seconds, which leaves the server to close first.
  const json r = ThriftPeer::Raw(port_, "80010001" "00000004" "50696e67", 4 * kReceiveTimeoutMs);
  EXPECT_TRUE(r["closed"]);
  // The lower bound, 2800 ms, shows that the connection was not refused at once; the 200 ms of
  // slack allows for two processes measuring separately.
  EXPECT_GE(r["elapsed_ms"].get<int>(), kReceiveTimeoutMs - 200);
  Ping(4);
}

TEST_F(ServerTest, IdleConnectionHoldsOthersOnlyUntilTheTimeOut) {
  // With background set, the peer answers at once with a job number and keeps the silent
  // connection open; the result is collected further down.
  const json job = ThriftPeer::Send({{"cmd", "raw"}, {"port", port_}, {"hex", ""}, {"timeout_ms", 20000},
                                     {"background", true}});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the idle client connect first
  // The server is busy with the idle client, so this call is answered only after that one has been
  // cut.
  Ping(8);
  const json idle = ThriftPeer::Send({{"cmd", "result"}, {"job", job["job"]}});
  EXPECT_TRUE(idle["closed"]);
  // Less than the peer's own wait of 20 seconds, so it was the server that closed the connection.
  EXPECT_LT(idle["elapsed_ms"].get<int>(), 20000);
}

TEST_F(ServerTest, ClientThatNeverReadsItsAnswersIsCutAtTheTimeOut) {
  // Half a million pipelined calls of an unknown method: the exception answers fill every
  // socket buffer on the way back while the client only sends.
  const json r = ThriftPeer::Send({{"cmd", "raw"}, {"port", port_}, {"hex", "80010001" "00000003" "466f6f" "00000001" "00"},
                                   {"repeat", 500000}, {"timeout_ms", 60000}, {"discard", true}});
  // Each 16-byte call would draw a 56-byte answer: 8 MB sent against 28 MB coming back. That is
  // enough to block the server in a write, so it is the sending side whose time-out is tested
  // here.
  EXPECT_TRUE(r["closed"]);
  EXPECT_LT(r["elapsed_ms"].get<int>(), 60000);
  Ping(10);
  const auto log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("took no answer"), std::string::npos) << log.back();
}

TEST_F(ServerTest, StopEndsServingWhileAClientIsConnectedWithoutTimeOut) {
  // Restarts the server without a receive time-out, so only Stop can end the connection opened
  // below.
  Begin(0);
  const json job = ThriftPeer::Send({{"cmd", "raw"}, {"port", port_}, {"hex", "8001"}, {"timeout_ms", 20000},
                                     {"background", true}});
  // Gives the client time to connect, so that the server is waiting for the rest of the header
  // after its first two bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Returns only if Stop breaks into the pending read; otherwise the join inside would hang the
  // test.
  End();
  const json idle = ThriftPeer::Send({{"cmd", "result"}, {"job", job["job"]}});
  EXPECT_TRUE(idle["closed"]);
  EXPECT_LT(idle["elapsed_ms"].get<int>(), 20000);
}

TEST(Server, StopBeforeServeReturnsAtOnceAndABusyPortRaises) {
  PingProcessor processor;
  TServerSocket taken(0);
  taken.Listen();
  // Shares the port that the first socket already listens on. It is not told to listen here, so
  // the error has to come out of Serve.
  TServerSocket same(taken.Port());
  TSimpleServer server(processor, same, {});
  EXPECT_THROW(server.Serve(), TTransportException);
  server.Stop();
  // The port is still taken, so returning without an exception shows that Serve honoured the
  // earlier Stop before trying to listen.
  server.Serve();
}
