// The client against the suite stand-in (started around this program by with_standin.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "StandinControl.h"
#include "datasnap/Command.h"
#include "datasnap/Connection.h"
#include "datasnap/DsError.h"
#include "datasnap/ReaderDataSet.h"

using namespace datasnap;
using testing_suite::StandinControl;
using nlohmann::json;

namespace {

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override { StandinControl::Reset(); }

  // Returns an open connection. The explicit time-outs keep a hanging server from blocking the
  // suite; the time-out test replaces them afterwards.
  static std::unique_ptr<Connection> Connect(unsigned short port = testing_suite::kMainPort) {
    auto c = std::make_unique<Connection>();
    c->SetParam(L"DriverUnit", L"DBXDataSnap");
    c->SetParam(L"HostName", testing_suite::kStandinHost);
    c->SetParam(L"Port", std::to_wstring(port));
    c->SetParam(L"CommunicationProtocol", L"tcp/ip");
    c->SetParam(L"DatasnapContext", L"datasnap/");
    c->SetParam(L"ConnectTimeout", L"3000");
    c->SetParam(L"CommunicationTimeout", L"20000");
    c->Open();
    return c;
  }

  // Type and text must be set before Prepare, which asks the server for the method's parameters.
  // Params() is filled from that answer, and an unknown method already fails here with a
  // RemoteError.
  static std::unique_ptr<Command> Prepared(Connection& c, const std::wstring& text) {
    auto cmd = c.CreateCommand();
    cmd->SetCommandType(L"DataSnap.ServerMethod");
    cmd->SetText(text);
    cmd->Prepare();
    return cmd;
  }

  // Counts events by name, and by method if one is given. The method is read with a default
  // because some events, such as connect, need not carry one, while event itself must be present
  // in each entry.
  static int Count(const json& record, const std::string& event, const std::string& method = {}) {
    int n = 0;
    for (const auto& e : record)
      if (e["event"] == event && (method.empty() || e.value("method", "") == method)) ++n;
    return n;
  }

  // The i / 251 term shifts the sequence slowly, so it does not simply repeat every 256 bytes:
  // byte 0 is 0, but byte 256 is 1792 + 1, which is 1 after truncation. A lost or swapped chunk
  // therefore shows up in the comparison.
  static Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return b;
  }
};

}  // namespace

TEST_F(StandinTest, ResManagerLoginPreparesOnceAndExecutesTwice) {
  auto conn = Connect();
  auto cmd = Prepared(*conn, L"TSMMethodsModule.ResManagerLogin");
  ASSERT_EQ(cmd->Params().Count(), 2u);
  // The same prepared command runs twice with a new argument, the second time with non-ASCII text.
  // Values set for one call must not leak into the next.
  for (const wchar_t* password : {L"secret", L"\u5bc6\u7801"}) {
    cmd->Params()[0].Value().SetWideString(password);
    cmd->ExecuteUpdate();
    EXPECT_EQ(cmd->Params()[1].Value().GetWideString(), L"Result=1,ErrMsg=");
  }
  const json record = StandinControl::Record();
  // One prepare against two executes shows that the handle is reused and not requested again for
  // each call.
  EXPECT_EQ(Count(record, "connect"), 1);
  EXPECT_EQ(Count(record, "prepare", "TSMMethodsModule.ResManagerLogin"), 1);
  EXPECT_EQ(Count(record, "execute", "TSMMethodsModule.ResManagerLogin"), 2);
  std::vector<std::string> sent;
  for (const auto& e : record)
    if (e["event"] == "execute") sent.push_back(e["args"]["PassWord"]);
  // The second password is expected as the UTF-8 bytes of the two characters, which proves that
  // the text arrived intact on the server and was not merely echoed.
  EXPECT_EQ(sent, (std::vector<std::string>{"secret", "\xe5\xaf\x86\xe7\xa0\x81"}));
}

TEST_F(StandinTest, EveryValueKindRoundTrips) {
  // One echo call: set fills the only argument, check looks at the return value.
  struct Case {
    const char* kind;
    std::function<void(ParameterValue&)> set;
    std::function<void(ParameterValue&)> check;
  };
  // 50003 characters that mix one-byte and three-byte UTF-8, so a chunk boundary can fall inside a
  // character and a mix-up of character and byte counts would be noticed.
  const std::wstring longText = std::wstring(30000, L'a') + std::wstring(20000, L'\u6d77') + L"end";
  const Bytes bigStream = Pattern(200000);
  // The smallest 32-bit integer is written as -2147483647 - 1 because 2147483648 does not fit an
  // int. The nullopt cases check that a null stream or JSON value comes back as null and not as an
  // empty one.
  const Case cases[] = {
      {"text", [](auto& v) { v.SetWideString(L"Hi \u661f\u6d77 \U0001F600"); },
       [](auto& v) { EXPECT_EQ(v.GetWideString(), L"Hi \u661f\u6d77 \U0001F600"); }},
      {"text", [&](auto& v) { v.SetWideString(longText); }, [&](auto& v) { EXPECT_EQ(v.GetWideString(), longText); }},
      {"int32", [](auto& v) { v.SetInt32(-2147483647 - 1); }, [](auto& v) { EXPECT_EQ(v.GetInt32(), INT32_MIN); }},
      {"int64", [](auto& v) { v.SetInt64(-(1LL << 40)); }, [](auto& v) { EXPECT_EQ(v.GetInt64(), -(1LL << 40)); }},
      {"boolean", [](auto& v) { v.SetBoolean(true); }, [](auto& v) { EXPECT_TRUE(v.GetBoolean()); }},
      {"datetime", [](auto& v) { v.SetDateTime(45366.43090420139); },
       [](auto& v) { EXPECT_NEAR(v.GetDateTime(), 45366.43090420139, 1e-8); }},
      {"stream", [](auto& v) { v.SetStream(Bytes{0, 1, 2, 0x22, 0x7D}); },
       [](auto& v) { EXPECT_EQ(v.GetStream(), (Bytes{0, 1, 2, 0x22, 0x7D})); }},
      {"stream", [&](auto& v) { v.SetStream(bigStream); }, [&](auto& v) { EXPECT_EQ(v.GetStream(), bigStream); }},
      {"stream", [](auto& v) { v.SetStream(std::nullopt); }, [](auto& v) { EXPECT_FALSE(v.GetStream()); }},
      {"json", [](auto& v) { v.SetJsonValue(json::parse(R"({"a":[1,"\u5f20"],"b":null})")); },
       [](auto& v) { EXPECT_EQ(v.GetJsonValue(), json::parse(R"({"a":[1,"\u5f20"],"b":null})")); }},
      {"json", [](auto& v) { v.SetJsonValue(std::nullopt); }, [](auto& v) { EXPECT_FALSE(v.GetJsonValue()); }},
      // AnsiString goes out and comes back as code-page 936 bytes.
      {"ansi", [](auto& v) { v.SetWideString(L"\u4e2d\u6587 ok"); },
       [](auto& v) { EXPECT_EQ(v.GetWideString(), L"\u4e2d\u6587 ok"); }},
  };
  auto conn = Connect();
  for (const Case& c : cases) {
    const std::string method = std::string("TTest.Echo_") + c.kind;
    StandinControl::Define("main", method, json::array({json::array({"v", c.kind})}), c.kind,
                           {{"result", {{"$arg", "v"}}}});
    // Widening character by character is enough because the method names are plain ASCII.
    auto cmd = Prepared(*conn, std::wstring(method.begin(), method.end()));
    c.set(cmd->Params()[0].Value());
    cmd->ExecuteUpdate();
    // The checks run inside lambdas shared by one loop, so a failure would otherwise not tell
    // which kind it belongs to.
    SCOPED_TRACE(c.kind);
    c.check(cmd->Params()[1].Value());
  }
  const json record = StandinControl::Record();
  // The long text and the large stream do not fit in the reply row, so their remainders must have
  // been fetched separately.
  EXPECT_GT(Count(record, "more_blob"), 2);
  for (const auto& e : record)
    if (e["event"] == "execute" && e["method"] == "TTest.Echo_ansi") EXPECT_EQ(e["args"]["v"], "\u4e2d\u6587 ok");
}

TEST_F(StandinTest, LongOutValuesAreFetchedFromTheParameterRow) {
  StandinControl::Define("main", "TTest.BigOuts", json::parse(R"([["s","text","out"],["b","stream","out"]])"),
                         nullptr,
                         json::parse(R"({"out":{"s":{"$repeat":"\u6d77a","count":51200},"b":{"$bytes":{"size":1048576}}}})"));
  auto conn = Connect();
  auto cmd = Prepared(*conn, L"TTest.BigOuts");
  cmd->ExecuteUpdate();
  std::wstring expected;
  for (int i = 0; i < 51200; ++i) expected += L"\u6d77a";
  EXPECT_EQ(cmd->Params()[0].Value().GetWideString(), expected);
  const auto stream = cmd->Params()[1].Value().GetStream();
  ASSERT_TRUE(stream);
  ASSERT_EQ(stream->size(), 1048576u);
  for (std::size_t i = 0; i < stream->size(); ++i) ASSERT_EQ((*stream)[i], i % 251) << i;
  int fetches = 0;
  for (const auto& e : StandinControl::Record()) {
    if (e["event"] != "more_blob") continue;
    ++fetches;
    // Out values belong to the parameter row and not to a row of a reader, which the request
    // expresses with row handle 0.
    EXPECT_EQ(e["row_handle"], 0);
  }
  EXPECT_GT(fetches, 30);
}

TEST_F(StandinTest, NilDataSetResultGetsNoReader) {
  StandinControl::Define("main", "TTest.TwoTables", json::parse(R"([["First","dataset","out"]])"), "dataset",
                         json::parse(R"({"out":{"First":null},
                                        "result":{"columns":[["ID","int32"],["NAME","ansi"]],"rows":[[7,"\u4e2d\u6587"]]}})"));
  auto conn = Connect();
  auto cmd = Prepared(*conn, L"TTest.TwoTables");
  cmd->ExecuteUpdate();
  // A null data set yields an empty pointer. The reader that does exist must go to the return
  // parameter and not to this one.
  EXPECT_FALSE(cmd->Params()[0].Value().GetTableReader());
  auto reader = cmd->Params()[1].Value().GetTableReader();
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->Next());
  EXPECT_EQ(std::get<std::int32_t>(reader->Get(0)), 7);
  EXPECT_EQ(std::get<std::wstring>(reader->Get(1)), L"\u4e2d\u6587");
  EXPECT_FALSE(reader->Next());
}

TEST_F(StandinTest, UnsupportedValueFailsTheCallNotTheConnection) {
  StandinControl::Define("main", "TTest.Variant", json::array(), "variant", {{"result", "x"}});
  auto conn = Connect();
  auto cmd = Prepared(*conn, L"TTest.Variant");
  try {
    cmd->ExecuteUpdate();
    FAIL();
  } catch (const UnsupportedValueError& e) {
    EXPECT_NE(e.Message().find(L"35"), std::wstring::npos);
  }
  // An undecodable value is a fault of one call. The reply was still read to its end, so the
  // session can go on.
  EXPECT_TRUE(conn->Connected());

  // The same in a later batch of a reader: that reader ends, the connection stays.
  json rows = json::array();
  // Only row 11000 holds a real variant. Null variants decode without trouble, so the rows before
  // it are readable.
  for (int i = 0; i < 12000; ++i) rows.push_back(json::array({i, i == 11000 ? json("x") : json()}));
  StandinControl::Define("main", "TTest.VariantColumn", json::array(), "dataset",
                         {{"result", {{"columns", json::parse(R"([["ID","int32"],["V","variant"]])")}, {"rows", rows}}}});
  auto table = Prepared(*conn, L"TTest.VariantColumn");
  table->ExecuteUpdate();
  auto reader = table->Params()[0].Value().GetTableReader();
  int seen = 0;
  // Rows are counted up to the failure, so the two bounds below show when it is raised.
  EXPECT_THROW(
      while (reader->Next()) ++seen, UnsupportedValueError);
  // At least one good batch was handed out before the error.
  EXPECT_GT(seen, 1000);
  // The error comes when the batch with row 11000 is decoded, before its rows are handed out.
  // Failing only at the row itself would give exactly 11000 here.
  EXPECT_LT(seen, 11000);
  // After the failure the reader reports its end; it neither throws again nor resumes with later
  // rows.
  EXPECT_FALSE(reader->Next());
  EXPECT_TRUE(conn->Connected());

  auto next = Prepared(*conn, L"TSMMethodsModule.ServerUnixTime");
  next->ExecuteUpdate();
  const json record = StandinControl::Record();
  // Still one connect, so the last call ran on the same session and not on a silently reopened
  // one.
  EXPECT_EQ(Count(record, "connect"), 1);
  // The failed reader was closed on the server exactly once, although the reader object is still
  // alive at this point.
  EXPECT_EQ(Count(record, "reader_close"), 1);
}

TEST_F(StandinTest, InOutParameterAndMethodWithoutResult) {
  auto conn = Connect();
  auto clone = Prepared(*conn, L"TSMMethodsModule.CloneClient");
  clone->Params()[0].Value().SetInt32(1);
  // An in-out parameter is sent and then overwritten by the reply: 5 goes out and 1002 comes back
  // in the same slot. The record further down confirms that the server saw the 5.
  clone->Params()[1].Value().SetInt32(5);
  clone->ExecuteUpdate();
  EXPECT_EQ(clone->Params()[1].Value().GetInt32(), 1002);
  EXPECT_TRUE(clone->Params()[2].Value().GetBoolean());

  auto set = Prepared(*conn, L"TSMMethodsModule.SetResManagerPassword");
  // A method without a result has no return parameter, so the count is just its one argument.
  ASSERT_EQ(set->Params().Count(), 1u);
  set->Params()[0].Value().SetWideString(L"new");
  set->ExecuteUpdate();
  // The reply brings nothing back for an input parameter, and its value must survive the call.
  EXPECT_EQ(set->Params()[0].Value().GetWideString(), L"new");

  const json record = StandinControl::Record();
  for (const auto& e : record)
    if (e["event"] == "execute" && e["method"] == "TSMMethodsModule.CloneClient") EXPECT_EQ(e["args"]["ATargetId"], 5);
  // An index past the end is reported as an error instead of reaching outside the list.
  EXPECT_THROW(set->Params()[1], DataSnapError);
}

TEST_F(StandinTest, TableReaderFetchesSeveralBatches) {
  StandinControl::Define("main", "TTest.Rows", json::array(), "dataset",
                         json::parse(R"({"result":{"columns":[["ID","int32"],["NAME","text"]],"generate":20000}})"));
  auto conn = Connect();
  auto cmd = Prepared(*conn, L"TTest.Rows");
  cmd->ExecuteUpdate();
  auto reader = cmd->Params()[0].Value().GetTableReader();
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->ColumnCount(), 2u);
  // Column names are matched without regard to case: "id" finds the column ID.
  const int id = reader->ColumnIndex(L"id"), name = reader->ColumnIndex(L"NAME");
  ASSERT_EQ(id, 0);
  int rows = 0;
  while (reader->Next()) {
    ASSERT_EQ(std::get<std::int32_t>(reader->Get(id)), rows);
    ASSERT_EQ(std::get<std::wstring>(reader->Get(name)), L"row " + std::to_wstring(rows));
    ++rows;
  }
  EXPECT_EQ(rows, 20000);
  // Released before the record is read, so that the close is already listed there whether it was
  // sent at the last row or by the destructor.
  reader.reset();
  const json record = StandinControl::Record();
  // More than one next request proves that the rows did not all arrive with the execute reply.
  EXPECT_GE(Count(record, "next"), 2);
  EXPECT_EQ(Count(record, "reader_close"), 1);

  // Chinese names from a fixture table, and a long column value fetched with more_blob.
  auto groups = Prepared(*conn, L"TSMMethodsModule.GetWorkgroupList");
  groups->ExecuteUpdate();
  // The data set over the reader: fields by name, rows in order.
  auto ds = OpenReaderDataSet(groups->Params()[0].Value().GetTableReader());
  ASSERT_FALSE(ds->Eof());
  EXPECT_EQ(ds->FieldByName(L"name").AsString(), L"\u9ed8\u8ba4\u5206\u7ec4");
  ds->Next();
  EXPECT_EQ(ds->FieldByName(L"ID").AsInteger(), 2);
  // The count covers the whole data set and does not depend on the cursor, which stands on the
  // second row here.
  EXPECT_EQ(ds->RecordCount(), 3);

  StandinControl::Define("main", "TTest.Blobs", json::array(), "dataset",
                         json::parse(R"({"result":{"columns":[["ID","int32"],["DATA","stream"]],
                                      "rows":[[1,{"$bytes":{"size":100000}}],[2,{"$hex":"0102"}]]}})"));
  auto blobs = Prepared(*conn, L"TTest.Blobs");
  blobs->ExecuteUpdate();
  auto b = blobs->Params()[0].Value().GetTableReader();
  ASSERT_TRUE(b->Next());
  // Refers to the value of the current row, so it is used only before the reader moves on.
  const Bytes& big = std::get<Bytes>(b->Get(1));
  ASSERT_EQ(big.size(), 100000u);
  for (std::size_t i = 0; i < big.size(); ++i) ASSERT_EQ(big[i], i % 251) << i;
  ASSERT_TRUE(b->Next());
  // The second row reads correctly only if the more_blob exchange for the first left the reader
  // and the stream in step.
  EXPECT_EQ(std::get<Bytes>(b->Get(1)), (Bytes{1, 2}));
  EXPECT_FALSE(b->Next());
}

TEST_F(StandinTest, CallbacksAreAnsweredDuringExecute) {
  // Keeps each argument it gets and answers with its p value, so the answers can be told apart on
  // the server side.
  struct Progress : DbxCallback {
    json Execute(const json& arg) override {
      seen.push_back(arg);
      return {{"ack", arg["p"]}};
    }
    std::vector<json> seen;
  };
  StandinControl::Script("TVDSSrvMethods.EchoString", json::parse(R"({"callbacks":[{"p":1},{"p":2}]})"));
  auto conn = Connect(testing_suite::kVdsPort);
  auto cmd = Prepared(*conn, L"TVDSSrvMethods.EchoString");
  auto progress = std::make_shared<Progress>();
  cmd->Params()[0].Value().SetWideString(L"ping");
  // The callback takes a parameter slot of its own between the text and the return value, which is
  // why the result is at index 2.
  cmd->Params()[1].Value().SetCallback(progress);
  cmd->ExecuteUpdate();
  EXPECT_EQ(cmd->Params()[2].Value().GetWideString(), L"ping");
  ASSERT_EQ(progress->seen.size(), 2u);
  EXPECT_EQ(progress->seen[1]["p"], 2);
  std::vector<json> answers;
  for (const auto& e : StandinControl::Record())
    if (e["event"] == "callback_answer") answers.push_back(e["value"]);
  EXPECT_EQ(answers, (std::vector<json>{{{"ack", 1}}, {{"ack", 2}}}));
}

TEST_F(StandinTest, ServerErrorKeepsTheConnectionUsable) {
  // The final 1 limits the script to a single call, so the repeated execute below gets the normal
  // answer.
  StandinControl::Script("TSMMethodsModule.AllowConsoleEditData",
                         {{"error", {{"name", "EDatabaseError"}, {"code", 1}, {"message", "Remote error: db down"}}}}, 1);
  auto conn = Connect();
  auto cmd = Prepared(*conn, L"TSMMethodsModule.AllowConsoleEditData");
  try {
    cmd->ExecuteUpdate();
    FAIL();
  } catch (const RemoteError& e) {
    EXPECT_EQ(e.Code(), 1);
    EXPECT_EQ(e.Name(), L"EDatabaseError");
    EXPECT_EQ(e.Message(), L"Remote error: db down");
  }
  EXPECT_TRUE(conn->Connected());
  // The same command runs again without a new prepare: an error reply invalidates neither its
  // handle nor the session.
  cmd->ExecuteUpdate();
  EXPECT_EQ(cmd->Params()[0].Value().GetWideString(), L"");
  try {
    // Here the error arises while preparing, before any execute, and still arrives as a
    // RemoteError with the server's code.
    Prepared(*conn, L"TSMMethodsModule.NoSuchMethod");
    FAIL();
  } catch (const RemoteError& e) {
    EXPECT_EQ(e.Code(), 7);
  }
}

TEST_F(StandinTest, ReconnectAfterTheServerDropsTheConnection) {
  StandinControl::Script("TSMMethodsModule.GetNetBarInfo", {{"drop", true}}, 1);
  auto conn = Connect();
  auto cmd = Prepared(*conn, L"TSMMethodsModule.GetNetBarInfo");
  EXPECT_THROW(cmd->ExecuteUpdate(), ProtocolError);
  // Once the stream has broken off, the connection must not be reported as usable.
  EXPECT_FALSE(conn->Connected());
  // A command of the old session refuses to run on the new one.
  conn->Open();
  // Its handle was given out by the first session and means nothing to the second, where it could
  // even belong to another method.
  EXPECT_THROW(cmd->ExecuteUpdate(), DataSnapError);
  auto again = Prepared(*conn, L"TSMMethodsModule.GetNetBarInfo");
  again->ExecuteUpdate();
  EXPECT_EQ(again->Params()[0].Value().GetWideString(), L"NetBarName=\u661f\u6d77\u7f51\u5496&GroupId=1001&Province=\u6d59\u6c5f");
  // Only the two explicit opens appear; the refused execute did not connect by itself.
  EXPECT_EQ(Count(StandinControl::Record(), "connect"), 2);
}

TEST_F(StandinTest, SilentOrTricklingServerEndsTheCallWithinItsTimeOut) {
  // A silent server under the default time-out, and one that trickles its reply a byte every
  // 100 ms under a request time-out it cannot stretch.
  const struct {
    const char* behaviour;
    // Time-out that applies when the connection has no CommunicationTimeout parameter.
    int defaultMs;
    // Null removes the parameter so that the default counts. In the trickle case 1000 must win
    // over the default of 60000.
    const wchar_t* communicationMs;
    int boundMs;
  } cases[] = {{"silent", 800, nullptr, 800}, {"trickle_ms", 60000, L"1000", 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    // SetUp runs once for the whole test, so each pass clears the record itself; otherwise the
    // connect count at the end of the second pass would be 4.
    StandinControl::Reset();
    const json behaviour = std::string(c.behaviour) == "silent" ? json{{"silent", true}} : json{{c.behaviour, 100}};
    StandinControl::Script("TSMMethodsModule.ServerUnixTime", behaviour, 1);
    auto conn = Connect();
    // Both time-outs are changed after the connection was opened and must take effect for the
    // calls that follow.
    conn->SetDefaultTimeout(c.defaultMs);
    if (c.communicationMs) conn->SetParam(L"CommunicationTimeout", c.communicationMs);
    else conn->RemoveParam(L"CommunicationTimeout");
    auto cmd = Prepared(*conn, L"TSMMethodsModule.ServerUnixTime");
    // The clock starts after the prepare, so only the execute is measured.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(cmd->ExecuteUpdate(), ProtocolError);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The 50 ms allow for timer granularity. A call that ended much earlier would have failed for
    // some other reason.
    EXPECT_GE(took.count(), c.boundMs - 50);
    // A time-out restarted by each received byte would never expire with a byte every 100 ms, so
    // this limit shows that it covers the request as a whole.
    EXPECT_LT(took.count(), c.boundMs + 1500);
    // The late reply could still arrive and be taken for the answer to the next call, so the
    // session is given up.
    EXPECT_FALSE(conn->Connected());
    // The next call opens a fresh session and is answered.
    conn->Open();
    auto again = Prepared(*conn, L"TSMMethodsModule.ServerUnixTime");
    again->ExecuteUpdate();
    EXPECT_EQ(Count(StandinControl::Record(), "connect"), 2);
  }
}

TEST_F(StandinTest, TwoThreadsGetUnmixedAnswers) {
  StandinControl::Define("main", "TTest.Echo", json::array({json::array({"v", "text"})}), "text",
                         {{"result", {{"$arg", "v"}}}});
  auto conn = Connect();
  std::atomic<int> wrong{0};
  // Each thread has its own command, but both share the connection. Exceptions are caught and
  // counted because one that left the thread function would terminate the program.
  auto worker = [&](int id) {
    try {
      auto cmd = Prepared(*conn, L"TTest.Echo");
      for (int i = 0; i < 40; ++i) {
        // Length, letter and number differ between threads and rounds, so a swapped answer cannot
        // pass: thread 1 in round 3 sends 1003 times b and then 3, thread 2 sends 2003 times c and
        // then 3.
        const std::wstring v = std::wstring(1000 * id + i, wchar_t(L'a' + id)) + std::to_wstring(i);
        cmd->Params()[0].Value().SetWideString(v);
        cmd->ExecuteUpdate();
        if (cmd->Params()[1].Value().GetWideString() != v) ++wrong;
      }
    } catch (...) {
      ++wrong;
    }
  };
  std::thread a(worker, 1), b(worker, 2);
  a.join();
  b.join();
  // Read after both joins, when no worker can change it any more.
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Count(StandinControl::Record(), "execute", "TTest.Echo"), 80);
}

TEST_F(StandinTest, JsonColumnNestedPastTheCapFailsTheRead) {
  auto conn = Connect();
  // Defines a one-row table whose DOC column holds the given text, then reads it through a reader.
  // Errors from any step reach the caller.
  const auto readDocs = [&](const std::string& doc) {
    StandinControl::Define("main", "TTest.Docs", json::array(), "dataset",
                           {{"result", {{"columns", json::parse(R"([["ID","int32"],["DOC","json"]])")},
                                        {"rows", {{1, {{"$text", doc}}}}}}}});
    auto cmd = Prepared(*conn, L"TTest.Docs");
    cmd->ExecuteUpdate();
    auto reader = cmd->Params()[0].Value().GetTableReader();
    std::vector<json> docs;
    while (reader && reader->Next()) docs.push_back(std::get<json>(reader->Get(1)));
    return docs;
  };
  EXPECT_EQ(readDocs(R"({"a":[1]})"), std::vector<json>{json::parse(R"({"a":[1]})")});
  // The brackets are balanced and the text is valid JSON, so only its depth of 10000 can be the
  // reason for the error. Unlimited recursive parsing could exhaust the stack.
  EXPECT_THROW(readDocs(std::string(10000, '[') + std::string(10000, ']')), ProtocolError);
}

TEST_F(StandinTest, ZlibFilterAndUnknownFilter) {
  // Set before connecting, because the filters are agreed on while the connection is opened.
  StandinControl::Filters("main", "zlib");
  StandinControl::Define("main", "TTest.EchoStream", json::array({json::array({"v", "stream"})}), "stream",
                         {{"result", {{"$arg", "v"}}}});
  {
    auto conn = Connect();
    auto cmd = Prepared(*conn, L"TTest.EchoStream");
    const Bytes data = Pattern(150000);
    cmd->Params()[0].Value().SetStream(data);
    cmd->ExecuteUpdate();
    EXPECT_EQ(cmd->Params()[1].Value().GetStream(), data);
  }
  // The inner block has already closed the zlib connection, so this setting concerns only the next
  // one.
  StandinControl::Filters("main", "PC1");
  try {
    Connect();
    FAIL();
  } catch (const DataSnapError& e) {
    // Connecting must fail rather than go on without the filter, and the message has to name it in
    // quotes.
    EXPECT_NE(e.Message().find(L"\"PC1\""), std::wstring::npos);
  }
}
