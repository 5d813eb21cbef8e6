// The message exchange against fixed server bytes: the notes' examples, the error reply, and
// malformed replies that must each end in an error.
#include <gtest/gtest.h>

#include "MemoryChannel.h"
#include "datasnap/CodePage.h"
#include "datasnap/DsError.h"
#include "datasnap/FilterChannel.h"
#include "datasnap/Protocol.h"
#include "datasnap/ReplyDecoder.h"
#include "datasnap/RowCodec.h"

using namespace datasnap;

namespace {

// Listener for calls where no callback or blob request is expected. Its answers are still
// well-formed blocks: 4 is the byte count of the text null, and 0 stands before an empty block.
struct NoRequests : ExecuteListener {
  std::string OnCallback(int, int, const nlohmann::json&) override { return "{\"data\":[4,null]}"; }
  std::string OnMoreBlob(int) override { return "{\"data\":[0]}"; }
};

// Wraps raw row bytes in a data block, with the byte count in front and a minus sign before the
// count of the last batch. The two bytes \x61\x07 with last set give {"data":[-2,..]}. A bare
// literal converts to string_view up to its first NUL, so rows that hold zero bytes must be passed
// as a std::string with an explicit length.
std::string Data(std::string_view row, bool last = false) {
  return "{\"data\":[" + std::string(last ? "-" : "") + std::to_string(row.size()) + "," + std::string(row) + "]}";
}

// The reader's row handle goes into the third slot of fields, which the tests read back as
// rowHandle and in reader_close. The columns text must bring its own leading count, as in
// [1,["ID",...]].
std::string Table(int rowHandle, const std::string& columns) {
  return "{\"table\":[{\"fields\":[8,false," + std::to_string(rowHandle) + ",0,true]},{\"columns\":" + columns + "}]}";
}

// Sets only what the decoding tests depend on; the other members keep their defaults.
ParamMeta Param(int type, int direction) {
  ParamMeta m;
  m.type = type;
  m.direction = direction;
  return m;
}

// Runs one execute against fixed server bytes and decodes its outputs.
CallOutputs ExecuteAndDecode(MemoryChannel& ch, const std::vector<ParamMeta>& params) {
  Protocol p(ch);
  NoRequests listener;
  BlobCounter blobs;
  // Handle 8 is used for the execute and again for the decoding, so it is the 8 that the tests
  // expect in more_blob and reader_close requests.
  ExecuteReply reply = p.Execute(8, "", listener);
  // Decoding gets the protocol as well as the reply, because it may have to send requests of its
  // own: more_blob for the rest of a long value, reader_close when it fails.
  return DecodeOutputs(p, params, reply, 8, blobs, kDefaultAnsiCodePage);
}

}  // namespace

TEST(Protocol, EchoStringRequestAndReplyRows) {
  const std::string prepareReply =
      R"({"result":[{"handle":[7]},{"fields":[0,false]},{"parameters":[2,[26,0,1,0,0,"Value",0,0,0],[26,0,4,0,0,"ReturnParameter",0,0,0]]}]})";
  // The reply row has one entry per parameter, in parameter order: \xC0 is the null for the input
  // Value, then \x22 is a string of two characters, "Hi". Together that is the 4 bytes counted.
  const std::string executeReply = "{\"result\":[{\"data\":[4,\xC0\x22\x48\x69]}]}";
  MemoryChannel ch(prepareReply + executeReply);
  Protocol p(ch);
  const auto prepared = p.Prepare(L"DataSnap.ServerMethod", L"TServerMethods1.EchoString");
  EXPECT_EQ(ch.written, R"({"method":"prepare","params":[-1,false,"DataSnap.ServerMethod","TServerMethods1.EchoString"]})");
  ASSERT_EQ(prepared.handle, 7);
  ASSERT_EQ(prepared.parameters.size(), 2u);
  EXPECT_EQ(prepared.parameters[0].name, L"Value");
  // In a parameter entry the type comes first and the direction third, so [26,0,4,...] gives
  // direction 4.
  EXPECT_EQ(prepared.parameters[1].direction, 4);

  // The channel appends each request to written, so the prepare text has to go before the execute
  // text can be compared on its own.
  ch.written.clear();
  RowWriter w;
  w.WideString(L"Hi");
  // The return parameter needs a place in the request row too. Without this null the row would
  // hold one value for two parameters.
  w.Null();
  NoRequests listener;
  const ExecuteReply reply = p.Execute(7, w.Bytes(), listener);
  EXPECT_EQ(ch.written, "{\"method\":\"execute\",\"params\":[{\"handle\":[7]},{\"data\":[4,\x22\x48\x69\xC0]}]}");
  ASSERT_TRUE(reply.row);
  RowReader r(*reply.row);
  // Rows are read strictly in sequence, so the null of the input parameter must be taken before
  // the return value can be reached.
  EXPECT_EQ(r.Next().kind, RawField::Kind::Null);
  EXPECT_EQ(std::get<std::wstring>(DecodeValue(r.Next(), dbx::kWideString, 0, kDefaultAnsiCodePage)), L"Hi");
}

TEST(Protocol, TableReplyWithFirstBatch) {
  // Two rows: (1, "Ann") and (2, "Bo"), one last batch.
  const std::string rows = "\x61\x01\x23" "Ann" "\x61\x02\x22" "Bo";
  // The batch is a message of its own after the result object, yet Execute consumes it in the same
  // call and puts it in firstBatches. Its count is negative because no more rows follow: 6 bytes
  // for Ann's row and 5 for Bo's give -11. The row literals are split after \x23 and \x22 because
  // a hex escape would otherwise swallow the A or B as a further digit.
  const std::string reply = "{\"result\":[{\"data\":[2,\xC0\x60]},{\"table\":[{\"fields\":[8,false,1,0,true]},"
                            "{\"columns\":[2,[\"ID\",6,0,0,0,0,0,0],[\"NAME\",26,0,50,0,50,0,0]]}]}]}"
                            "{\"data\":[-" + std::to_string(rows.size()) + "," + rows + "]}";
  MemoryChannel ch(reply, 5);
  Protocol p(ch);
  NoRequests listener;
  const ExecuteReply r = p.Execute(8, "\x22UK\xC0", listener);
  ASSERT_EQ(r.tables.size(), 1u);
  EXPECT_EQ(r.tables[0].rowHandle, 1);
  ASSERT_EQ(r.tables[0].columns.size(), 2u);
  EXPECT_EQ(r.tables[0].columns[1].name, L"NAME");
  // Column entries put the name first and the type second, unlike the parameter entries of a
  // prepare reply.
  EXPECT_EQ(r.tables[0].columns[1].type, 26);
  ASSERT_EQ(r.firstBatches.size(), 1u);
  EXPECT_TRUE(r.firstBatches[0].Last());
  RowReader rr(r.firstBatches[0].bytes);
  EXPECT_EQ(DecodeInteger(rr.Next()), 1);
  EXPECT_EQ(DecodeWideString(rr.Next().data), L"Ann");
}

TEST(Protocol, ServerErrorBecomesRemoteErrorAndStreamStaysInStep) {
  const std::string reply = R"({"error":{"name":"EMyError","code":7,"message":"Remote error: something failed"})"
                            R"({"result":[]})";
  MemoryChannel ch(reply);
  Protocol p(ch);
  NoRequests listener;
  try {
    p.Execute(1, "", listener);
    FAIL();
  } catch (const RemoteError& e) {
    EXPECT_EQ(e.Name(), L"EMyError");
    EXPECT_EQ(e.Code(), 7);
    EXPECT_EQ(e.Message(), L"Remote error: something failed");
  }
  // The second call succeeds only if the first one consumed the error object exactly to its end.
  // The empty result list leaves the row unset.
  EXPECT_FALSE(p.Execute(1, "", listener).row);
}

TEST(Protocol, CallbackDuringExecuteIsAnswered) {
  // The callback's count covers the whole array text, here 16 bytes. Its three elements reach the
  // listener as ordinal, kind and value.
  const std::string call = R"([1,1,{"step":3}])";
  const std::string reply = "{\"callback\":[" + std::to_string(call.size()) + "," + call + "]}" + R"({"result":[]})";
  struct Listener : ExecuteListener {
    std::string OnCallback(int ordinal, int kind, const nlohmann::json& v) override {
      // The braces build a JSON array, so the three arguments can be compared with the original
      // call text in one step.
      seen = {ordinal, kind, v};
      return "{\"data\":[2,42]}";
    }
    std::string OnMoreBlob(int) override { return {}; }
    nlohmann::json seen;
  } listener;
  MemoryChannel ch(reply);
  Protocol p(ch);
  p.Execute(3, "\x02", listener);
  EXPECT_EQ(listener.seen, nlohmann::json::parse(R"([1,1,{"step":3}])"));
  // Searched for rather than compared whole, since written also holds the execute request that
  // came before the answer.
  EXPECT_NE(ch.written.find("{\"data\":[2,42]}"), std::string::npos);
}

TEST(Protocol, MalformedRepliesEndInAnError) {
  // Adjacent literals without a comma between them join into one case, so the reply with too few
  // columns also carries the data message on the next line.
  const std::string cases[] = {
      "",                                                     // connection closed at once
      "{\"result\":[{\"data\":[4,\xC0\x22",                  // closed mid-block
      "{\"result\":[{\"data\":[999999999999,x]}]}",           // oversized block
      "{\"result\":[{\"data\":[4,\xC0\xC0]}]}",               // count larger than the bytes
      "{\"result\":[{\"data\":[1,\xC0\xC0]}]}",               // count smaller than the bytes
      "{\"result\":[{\"bogus\":[1]}]}",                       // unknown element
      "{\"surprise\":[1]}",                                   // unknown message
      "[\"result\"]",                                         // not an object
      "{\"result\":[{\"table\":[{\"fields\":[1,false,1,0,true]},{\"columns\":[999999,[\"A\",6,0,0,0,0,0,0]]}]}]}",
      "{\"result\":[{\"table\":[{\"fields\":[1,false,1,0,true]},{\"columns\":[2,[\"A\",6,0,0,0,0,0,0]]}]}]}"
      "{\"data\":[0]}",                                       // fewer columns than counted
      "{\"callback\":[5,nope!]}",                             // callback that is not JSON
      "{\"result\":[{\"table\":[{\"fields\":[1,false,1,0,true]},{\"columns\":[0]}]}]}",  // batch missing
  };
  // A fresh channel and protocol per case keep unread bytes of one broken reply from influencing
  // the next.
  for (const auto& c : cases) {
    MemoryChannel ch(c, 2);
    Protocol p(ch);
    NoRequests listener;
    EXPECT_THROW(p.Execute(1, "", listener), ProtocolError) << c;
  }
}

TEST(Protocol, MoreBlobAssemblesChunksWithPaddedCounts) {
  // Counts may be padded with spaces before the comma. A positive count means another request must
  // follow, a negative one ends the value.
  const std::string reply = "{\"result\":[{\"data\":[3     ,abc]}]}" "{\"result\":[{\"data\":[-2     ,de]}]}";
  MemoryChannel ch(reply, 4);
  Protocol p(ch);
  // MoreBlob appends to what the caller already holds: "xy", then "abc", then "de".
  std::string value = "xy";
  p.MoreBlob(value, 7, 1, 0, 2, true, -1);
  EXPECT_EQ(value, "xyabcde");
  // Both requests are identical. They carry no offset, so the server has to remember how far it
  // has sent the value.
  EXPECT_EQ(ch.written,
            R"({"method":"more_blob","params":[7,1,0,2,true,-1]})"
            R"({"method":"more_blob","params":[7,1,0,2,true,-1]})");
}

TEST(Protocol, ConnectSendsPropertiesAsAsciiStrings) {
  MemoryChannel ch(R"({"result":[1,"DataSnap",2]})");
  Protocol p(ch);
  const auto r = p.Connect({{L"HostName", L"127.0.0.2"}, {L"DSAuthenticationUser", L"\u7ba1\u7406"}});
  EXPECT_EQ(r.handle, 1);
  EXPECT_EQ(r.product, L"DataSnap");
  EXPECT_EQ(r.version, 2);
  EXPECT_EQ(ch.written,
            R"({"method":"connect","params":[{"HostName":"127.0.0.2","DSAuthenticationUser":"\u7BA1\u7406"}]})");
}

TEST(Decode, ReadersGoOnlyToTableResultsThatAreNotNull) {
  // Two data-set outputs, the first nil: one table element, and it belongs to the second.
  const std::string rows = "\x61\x07";
  // The row reads null for the input, null for the first table and \x61\x01 for the second, so the
  // single table element must be matched by skipping the null.
  const std::string reply = "{\"result\":[" + Data("\xC0\xC0\x61\x01") + "," +
                            Table(1, R"([1,["ID",6,0,0,0,0,0,0]])") + "]}" + Data(rows, true);
  MemoryChannel ch(reply);
  const CallOutputs out = ExecuteAndDecode(
      ch, {Param(dbx::kInt32, dbx::kIn), Param(dbx::kTable, dbx::kOut), Param(dbx::kTable, dbx::kReturn)});
  ASSERT_EQ(out.tables.size(), 1u);
  // Ordinals count from zero over the whole parameter list, inputs included, so the third
  // parameter is 2.
  EXPECT_EQ(out.tables[0].ordinal, 2u);
  ASSERT_EQ(out.tables[0].first.rows.size(), 1u);
  EXPECT_EQ(std::get<std::int32_t>(out.tables[0].first.rows[0][0]), 7);

  // A table for a result that is null is a fault of the reply.
  MemoryChannel wrong("{\"result\":[" + Data("\xC0\xC0") + "," + Table(1, "[0]") + "]}" + Data("", true));
  EXPECT_THROW(ExecuteAndDecode(wrong, {Param(dbx::kTable, dbx::kOut), Param(dbx::kTable, dbx::kReturn)}),
               ProtocolError);
}

TEST(Decode, OutValueRestIsFetchedWithRowHandleZero) {
  // The explicit length 6 keeps the zero byte inside the row, and the literal is split because a
  // hex escape would take the a of "ab" as a digit. Two bytes of the value are inline and three
  // come from the more_blob reply.
  const std::string reply = "{\"result\":[" + Data(std::string("\xC0\x50\x00\x02" "ab", 6)) + "]}" +
                            "{\"result\":[{\"data\":[-3     ,cde]}]}";
  MemoryChannel ch(reply);
  const CallOutputs out =
      ExecuteAndDecode(ch, {Param(dbx::kInt32, dbx::kIn), Param(dbx::kBinaryBlob, dbx::kReturn)});
  ASSERT_EQ(out.values.size(), 1u);
  EXPECT_EQ(std::get<Bytes>(out.values[0].second), (Bytes{'a', 'b', 'c', 'd', 'e'}));
  EXPECT_NE(ch.written.find(R"({"method":"more_blob","params":[8,1,0,1,true,0]})"), std::string::npos) << ch.written;
}

TEST(Decode, UnsupportedOutValueFailsTheCallAndClosesItsReaders) {
  const std::string reply = "{\"result\":[" + Data("\x22\x48\x69\x61\x01") + "," +
                            Table(4, R"([1,["ID",6,0,0,0,0,0,0]])") + "]}" + Data("\x61\x07", true);
  MemoryChannel ch(reply);
  EXPECT_THROW(ExecuteAndDecode(ch, {Param(dbx::kVariant, dbx::kOut), Param(dbx::kTable, dbx::kReturn)}),
               UnsupportedValueError);
  // The table had already been opened on the server when the variant failed to decode, so its
  // reader, handle 4 from the table element, must be closed for command 8 before the error leaves.
  EXPECT_NE(ch.written.find(R"({"method":"reader_close","params":[4,8]})"), std::string::npos) << ch.written;
}

TEST(Decode, ManyTablesFirstBatchesAfterTheZlibFilterAreBounded) {
  // A few MB on the wire, over 256 MiB once inflated: nine tables with a 30 MB first batch each.
  constexpr int kTables = 9;
  // Nine batches of 30 MiB make 270 MiB, just over the bound; eight would be 240 MiB and still
  // fit.
  constexpr std::size_t kBatch = 30u << 20;
  const std::string params = R"({"ZLibCompression":{"CompressMoreThan":"1024"}})";
  // A frame is the byte 0x0D, the packed size as four bytes with the highest first, then the
  // packed payload. A size of 300 is written as 00 00 01 2C.
  auto frame = [](std::string_view payload) {
    const std::string packed = ZlibFilterEncode(payload, 1024);
    std::string h = "\x0D";
    for (int i = 3; i >= 0; --i) h.push_back(static_cast<char>((packed.size() >> (8 * i)) & 0xFF));
    return h + packed;
  };
  std::string result = "{\"result\":[" + Data(std::string(kTables, '\x61') ) ;
  for (int t = 1; t <= kTables; ++t) result += "," + Table(t, R"([1,["N",6,0,0,0,0,0,0]])");
  result += "]}";
  // The filter parameters come first, unpacked. Their length is 47, so three zero bytes and a
  // single length byte are enough here.
  std::string wire = std::string("\x0D\x00\x00\x00", 4) + static_cast<char>(params.size()) + params + frame(result);
  const std::string batch = "{\"data\":[-" + std::to_string(kBatch) + "," + std::string(kBatch, '\xC0') + "]}";
  const std::string batchFrame = frame(batch);
  // The comma between two batches gets its own frame, so the large batch is compressed once and
  // the same frame reused nine times.
  for (int t = 0; t < kTables; ++t) wire += (t ? frame(",") : "") + batchFrame;
  // Shows that the size on the wire alone could not reach the bound; only the inflated bytes can.
  ASSERT_LT(wire.size(), 4u << 20);

  MemoryChannel raw(std::move(wire), 1 << 16);
  FilterChannel filter(raw);
  // Must run before the first call, because the channel starts with the filter parameters and not
  // with a protocol message.
  filter.Handshake();
  Protocol p(filter);
  NoRequests listener;
  try {
    p.Execute(8, "", listener);
    FAIL();
  } catch (const ProtocolError& e) {
    // A cut-off or malformed stream raises ProtocolError as well, so the text is checked to be
    // sure the bound was the reason.
    EXPECT_NE(e.Message().find(L"too large"), std::wstring::npos);
  }
}

TEST(Decode, DecodedRowsCountAgainstTheBound) {
  // One 7 MB batch of one-byte nulls would take far more than 256 MiB as values.
  constexpr std::size_t kRows = 7u << 20;
  const std::string reply = "{\"result\":[" + Data("\x61\x01") + "," + Table(1, R"([1,["N",6,0,0,0,0,0,0]])") +
                            "]}" + Data(std::string(kRows, '\xC0'), true);
  MemoryChannel ch(reply, 1 << 16);
  try {
    // The raw batch is only 7 MiB, so receiving it is within the bound. 256 MiB shared by 7 Mi
    // rows leaves about 36 bytes for each, and decoded rows need more than that.
    ExecuteAndDecode(ch, {Param(dbx::kTable, dbx::kReturn)});
    FAIL();
  } catch (const ProtocolError& e) {
    EXPECT_NE(e.Message().find(L"too large"), std::wstring::npos);
  }
}

TEST(Decode, LargeOutValuesWithinTheBoundAreWhole) {
  // Three 60 MB out streams, each fetched in two more_blob chunks: 180 MB held, within the bound.
  constexpr std::size_t kChunk = 30u << 20;
  std::string row;
  // Each value starts with no inline bytes, so its content comes entirely from more_blob. The
  // length 3 keeps the two zero bytes.
  for (int i = 0; i < 3; ++i) row += std::string("\x50\x00\x00", 3);
  std::string reply = "{\"result\":[" + Data(row) + "]}";
  const std::string chunk(kChunk, 'q');
  // The replies lie in parameter order, a positive count and then a negative one for each value,
  // so decoding must finish one value before it asks for the next.
  for (int i = 0; i < 3; ++i) {
    reply += "{\"result\":[{\"data\":[" + std::to_string(kChunk) + "," + chunk + "]}]}";
    reply += "{\"result\":[{\"data\":[-" + std::to_string(kChunk) + "," + chunk + "]}]}";
  }
  MemoryChannel ch(std::move(reply), 1 << 20);
  const std::vector<ParamMeta> params(3, Param(dbx::kBinaryBlob, dbx::kOut));
  const CallOutputs out = ExecuteAndDecode(ch, params);
  ASSERT_EQ(out.values.size(), 3u);
  for (const auto& [ordinal, value] : out.values) EXPECT_EQ(std::get<Bytes>(value).size(), 2 * kChunk) << ordinal;
}
