/*
 * Runs the conversation with the server: a request is written to channel_ and its reply is read
 * token by token from in_. Every reply is entered through ReadMessageKey, which turns an error
 * reply into a RemoteError, so the callers deal with success only. Each reader must consume its
 * message down to the last brace, because anything left over would be taken for the start of the
 * next one. A reply of the wrong shape ends in a ProtocolError through Unexpected.
 */
#include "Protocol.h"

#include "DsError.h"
#include "MessageWriter.h"
#include "base/Json.h"
#include "base/Utf.h"

namespace datasnap {

namespace {
[[noreturn]] void Unexpected(const std::wstring& what) {
  throw ProtocolError(L"Malformed reply from the server: " + what + L".");
}
}  // namespace

// Stops just after the colon: the caller still has to read the value and the closing brace.
std::wstring Protocol::ReadMessageKey() {
  in_.Expect(Tok::LBrace);
  std::wstring key = in_.ExpectString();
  in_.Expect(Tok::Colon);
  if (key == L"error") ThrowRemoteError();
  return key;
}

// Takes the keys in any order and skips unknown ones. A key that is missing keeps its default,
// which is 5 for the code and empty text for the name and message.
void Protocol::ThrowRemoteError() {
  std::wstring name, message;
  std::int64_t code = 5;
  in_.Expect(Tok::LBrace);
  if (!in_.TryConsume(Tok::RBrace)) {
    for (;;) {
      const std::wstring key = in_.ExpectString();
      in_.Expect(Tok::Colon);
      if (key == L"name") name = in_.ExpectString();
      else if (key == L"code") code = in_.ExpectNumber();
      else if (key == L"message") message = in_.ExpectString();
      else in_.SkipValue();
      if (in_.TryConsume(Tok::RBrace)) break;
      in_.Expect(Tok::Comma);
    }
  }
  // The error form closes only its inner object: nothing more of this message follows.
  throw RemoteError(std::move(name), static_cast<int>(code), std::move(message));
}

Protocol::ConnectReply Protocol::Connect(const std::vector<std::pair<std::wstring, std::wstring>>& properties) {
  in_.BeginReply();
  channel_.Write(msg::Connect(properties));
  if (ReadMessageKey() != L"result") Unexpected(L"connect");
  ConnectReply r;
  in_.Expect(Tok::LBracket);
  r.handle = in_.ExpectInt32();
  // The version can follow only a product, so [5], [5,"X"] and [5,"X",3] are all accepted.
  if (in_.TryConsume(Tok::Comma)) {
    r.product = in_.ExpectString();
    if (in_.TryConsume(Tok::Comma)) r.version = in_.ExpectInt32();
  }
  in_.Expect(Tok::RBracket);
  in_.Expect(Tok::RBrace);
  return r;
}

// The list carries its own length: [2,[...],[...]] holds two parameters and [0] none. The count is
// checked both ways, a surplus entry before it is read and a shortfall once the list has closed.
std::vector<ParamMeta> Protocol::ReadParameterList() {
  in_.Expect(Tok::LBracket);
  const std::int64_t count = in_.ExpectNumber();
  if (count < 0 || static_cast<std::uint64_t>(count) > kMaxParams) Unexpected(L"bad parameter count");
  std::vector<ParamMeta> list;
  while (in_.TryConsume(Tok::Comma)) {
    if (list.size() >= static_cast<std::size_t>(count)) Unexpected(L"more parameters than counted");
    ParamMeta p;
    in_.Expect(Tok::LBracket);
    p.type = in_.ExpectInt32();
    in_.Expect(Tok::Comma);
    p.subType = in_.ExpectInt32();
    in_.Expect(Tok::Comma);
    p.direction = in_.ExpectInt32();
    in_.Expect(Tok::Comma);
    p.precision = in_.ExpectNumber();
    in_.Expect(Tok::Comma);
    p.scale = in_.ExpectInt32();
    in_.Expect(Tok::Comma);
    p.name = in_.ExpectString();
    in_.Expect(Tok::Comma);
    p.childPosition = in_.ExpectInt32();
    in_.Expect(Tok::Comma);
    p.size = in_.ExpectNumber();
    // The flags may be missing altogether; p.flags then keeps its initial value.
    if (in_.TryConsume(Tok::Comma)) {
      p.flags = in_.ExpectInt32();
      // A literal value follows only when the literal flag is set.
      if (in_.TryConsume(Tok::Comma)) in_.ExpectString();
    }
    in_.Expect(Tok::RBracket);
    list.push_back(std::move(p));
  }
  in_.Expect(Tok::RBracket);
  if (list.size() != static_cast<std::size_t>(count)) Unexpected(L"fewer parameters than counted");
  return list;
}

// The result is an array of objects with one key each, in any order. Unknown keys are skipped and
// parameters may be absent, but a handle is required.
Protocol::PrepareReply Protocol::Prepare(std::wstring_view commandType, std::wstring_view text) {
  in_.BeginReply();
  channel_.Write(msg::Prepare(commandType, text));
  if (ReadMessageKey() != L"result") Unexpected(L"prepare");
  PrepareReply r;
  // A separate flag, so that whatever number the server sends counts as a handle.
  bool haveHandle = false;
  in_.Expect(Tok::LBracket);
  if (!in_.TryConsume(Tok::RBracket)) {
    for (;;) {
      in_.Expect(Tok::LBrace);
      const std::wstring key = in_.ExpectString();
      in_.Expect(Tok::Colon);
      if (key == L"handle") {
        in_.Expect(Tok::LBracket);
        r.handle = in_.ExpectInt32();
        in_.Expect(Tok::RBracket);
        haveHandle = true;
      } else if (key == L"parameters") {
        r.parameters = ReadParameterList();
      } else {
        in_.SkipValue();
      }
      in_.Expect(Tok::RBrace);
      if (in_.TryConsume(Tok::RBracket)) break;
      in_.Expect(Tok::Comma);
    }
  }
  in_.Expect(Tok::RBrace);
  if (!haveHandle) Unexpected(L"prepare without a command handle");
  return r;
}

// For example [{"fields":[4,true,9,0]},{"columns":[0]}] gives command handle 4, row handle 9 and
// no columns. The boolean values are read only to move past them. The column count is checked in
// both directions, as for parameters.
TableMeta Protocol::ReadTable() {
  TableMeta t;
  in_.Expect(Tok::LBracket);
  in_.Expect(Tok::LBrace);
  in_.ExpectKey(L"fields");
  in_.Expect(Tok::LBracket);
  t.commandHandle = in_.ExpectInt32();
  in_.Expect(Tok::Comma);
  in_.ExpectBoolean();
  in_.Expect(Tok::Comma);
  t.rowHandle = in_.ExpectInt32();
  in_.Expect(Tok::Comma);
  // Refused while the header is being read, before any row of this table is decoded.
  if (in_.ExpectNumber() != 0) Unexpected(L"binary decimal format is not supported");
  if (in_.TryConsume(Tok::Comma)) in_.ExpectBoolean();
  in_.Expect(Tok::RBracket);
  in_.Expect(Tok::RBrace);
  in_.Expect(Tok::Comma);
  in_.Expect(Tok::LBrace);
  in_.ExpectKey(L"columns");
  in_.Expect(Tok::LBracket);
  const std::int64_t count = in_.ExpectNumber();
  if (count < 0 || static_cast<std::uint64_t>(count) > kMaxParams) Unexpected(L"bad column count");
  while (in_.TryConsume(Tok::Comma)) {
    if (t.columns.size() >= static_cast<std::size_t>(count)) Unexpected(L"more columns than counted");
    Column c;
    in_.Expect(Tok::LBracket);
    c.name = in_.ExpectString();
    in_.Expect(Tok::Comma);
    c.type = in_.ExpectInt32();
    in_.Expect(Tok::Comma);
    c.subType = in_.ExpectInt32();
    in_.Expect(Tok::Comma);
    c.precision = in_.ExpectNumber();
    in_.Expect(Tok::Comma);
    c.scale = in_.ExpectInt32();
    in_.Expect(Tok::Comma);
    c.size = in_.ExpectNumber();
    in_.Expect(Tok::Comma);
    c.flags = in_.ExpectInt32();
    in_.Expect(Tok::Comma);
    c.direction = in_.ExpectInt32();
    in_.Expect(Tok::RBracket);
    t.columns.push_back(std::move(c));
  }
  in_.Expect(Tok::RBracket);
  if (t.columns.size() != static_cast<std::size_t>(count)) Unexpected(L"fewer columns than counted");
  in_.Expect(Tok::RBrace);
  in_.Expect(Tok::RBracket);
  return t;
}

// Used for the first batches after an execute and for those fetched by Next; both have the form
// {"data":[...]}.
Block Protocol::ReadDataMessage() {
  if (ReadMessageKey() != L"data") Unexpected(L"expected a row batch");
  Block b = in_.ReadBlock();
  in_.Expect(Tok::RBrace);
  return b;
}

// The server may ask for things before it gives its result, so this answers requests in a loop
// until "result" arrives or an error is thrown. The listener runs in the middle of the exchange:
// it must return the text of the answer and not start a request on the same stream, whose reply
// would get mixed up with this one.
ExecuteReply Protocol::Execute(std::int32_t commandHandle, std::string_view row, ExecuteListener& listener) {
  in_.BeginReply();
  channel_.Write(msg::Execute(commandHandle, row));
  for (;;) {
    const std::wstring key = ReadMessageKey();
    if (key == L"callback") {
      const Block b = in_.ReadBlock();
      // The whole request is consumed before the listener is called, leaving the stream between
      // two messages.
      in_.Expect(Tok::RBrace);
      const auto call = base::TryParseJson(b.bytes);
      // The type checks come before the get<int> calls. [1,2,{"a":1}] reaches the listener as 1, 2
      // and the object; further elements are ignored.
      if (!call || !call->is_array() || call->size() < 3 || !(*call)[0].is_number_integer() ||
          !(*call)[1].is_number_integer())
        Unexpected(L"bad callback request");
      channel_.Write(listener.OnCallback((*call)[0].get<int>(), (*call)[1].get<int>(), (*call)[2]));
    } else if (key == L"more_blob") {
      in_.Expect(Tok::LBracket);
      std::int64_t args[5];
      for (int i = 0; i < 5; ++i) {
        if (i) in_.Expect(Tok::Comma);
        args[i] = in_.ExpectNumber();
      }
      in_.Expect(Tok::RBracket);
      in_.Expect(Tok::RBrace);
      // Only the fourth number is used: [0,0,0,2,0] asks the listener for 2. The range check also
      // makes the narrowing to int lossless.
      if (args[3] < 0 || args[3] > static_cast<std::int64_t>(kMaxParams)) Unexpected(L"bad more_blob request");
      channel_.Write(listener.OnMoreBlob(static_cast<int>(args[3])));
    } else if (key == L"next") {
      // Only input tables are fetched this way, and this client sends none.
      in_.SkipValue();
      in_.Expect(Tok::RBrace);
      channel_.Write(msg::Error(L"TDBXError", 3, L"No input table to read."));
    } else if (key == L"metadata") {
      // Read only to get past it; no answer is written.
      in_.ReadBlock();
      in_.Expect(Tok::RBrace);
    } else if (key == L"result") {
      break;
    } else {
      Unexpected(L"unknown message \"" + key + L"\"");
    }
  }

  ExecuteReply r;
  // Again an array of objects with one key each, but here an unknown key is an error and not
  // skipped. A repeated "table" adds another table, whereas a repeated "rows", "parameters" or
  // "data" replaces the earlier one.
  in_.Expect(Tok::LBracket);
  if (!in_.TryConsume(Tok::RBracket)) {
    for (;;) {
      in_.Expect(Tok::LBrace);
      const std::wstring key = in_.ExpectString();
      in_.Expect(Tok::Colon);
      if (key == L"rows") {
        in_.Expect(Tok::LBracket);
        r.rowsAffected = in_.ExpectNumber();
        in_.Expect(Tok::RBracket);
      } else if (key == L"parameters") {
        r.parameters = ReadParameterList();
      } else if (key == L"data") {
        r.row = in_.ReadBlock().bytes;
      } else if (key == L"table") {
        if (r.tables.size() >= kMaxParams) Unexpected(L"too many tables");
        r.tables.push_back(ReadTable());
      } else if (key == L"session") {
        in_.SkipValue();
      } else {
        Unexpected(L"unknown result element \"" + key + L"\"");
      }
      in_.Expect(Tok::RBrace);
      if (in_.TryConsume(Tok::RBracket)) break;
      in_.Expect(Tok::Comma);
    }
  }
  in_.Expect(Tok::RBrace);
  // Each output reader's first batch follows the result object, separated by commas.
  for (std::size_t i = 0; i < r.tables.size(); ++i) {
    // With two tables the stream holds batch, comma, batch. Reading them in table order makes
    // firstBatches[i] belong to tables[i], and all must be read here or the next reply would start
    // with a leftover batch.
    if (i) in_.Expect(Tok::Comma);
    r.firstBatches.push_back(ReadDataMessage());
  }
  return r;
}

Block Protocol::Next(std::int32_t rowHandle, std::int64_t position, std::int32_t commandHandle) {
  in_.BeginReply();
  channel_.Write(msg::Next(rowHandle, position, commandHandle));
  return ReadDataMessage();
}

// Appends to value, so a part that is already there is kept. The same request is repeated, with no
// offset in it, until a block says it is the last.
void Protocol::MoreBlob(std::string& value, std::int32_t commandHandle, std::int32_t blobHandle, std::int64_t row,
                        std::int32_t ordinal, bool isOutParam, std::int32_t rowHandle) {
  for (;;) {
    channel_.Write(msg::MoreBlob(commandHandle, blobHandle, row, ordinal, isOutParam, rowHandle));
    if (ReadMessageKey() != L"result") Unexpected(L"more_blob");
    in_.Expect(Tok::LBracket);
    in_.Expect(Tok::LBrace);
    in_.ExpectKey(L"data");
    const Block b = in_.ReadBlock();
    in_.Expect(Tok::RBrace);
    in_.Expect(Tok::RBracket);
    in_.Expect(Tok::RBrace);
    // Tested before appending, so value cannot grow past kMaxValue however many chunks the server
    // sends.
    if (value.size() + b.bytes.size() > kMaxValue) Unexpected(L"value too large");
    value += b.bytes;
    // The chunk now lives in the value, which its decoder counts once it is whole.
    in_.Release(b.bytes.size());
    if (b.Last()) return;
  }
}

// This and the two functions below return once the message is written. They wait for no reply, so
// a refusal by the server would go unnoticed here.
void Protocol::ReaderClose(std::int32_t rowHandle, std::int32_t commandHandle) {
  channel_.Write(msg::ReaderClose(rowHandle, commandHandle));
}

void Protocol::CommandClose(std::int32_t commandHandle) { channel_.Write(msg::CommandClose(commandHandle)); }

void Protocol::Disconnect(std::int32_t connectionHandle) { channel_.Write(msg::Disconnect(connectionHandle)); }

}  // namespace datasnap
