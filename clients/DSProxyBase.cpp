/*
 * Moves typed values into the parameters of remote-method commands and reads replies back out by
 * ordinal. A call takes its prepared command from Slot, fills the parameters with the Set
 * functions, executes, and reads with the Get functions. When the parameter list is the one the
 * service declares, RunDeclared does the filling, the run and the read-back, and GetAny turns the
 * ordinal it answers into a result. The conversions are static and keep no state; the object
 * itself holds just the connection pointer and the owner flag.
 */
#include "DSProxyBase.h"

#include <stdexcept>

#include "base/Error.h"
#include "datasnap/DsError.h"
#include "datasnap/ReaderDataSet.h"

using datasnap::dbx::Direction;

// The raw connection pointer is stored and not deleted here, so the connection must outlive the
// proxy. A null one throws during construction, so no proxy exists without a connection.
TDSProxyBase::TDSProxyBase(datasnap::Connection* connection, bool instanceOwner)
    : FDBXConnection(connection), FInstanceOwner(instanceOwner) {
  if (!connection) throw std::logic_error("Connection cannot be nil.  Make sure the connection has been opened.");
}

// The command goes into its slot only once it is prepared: a failed prepare (lost connection,
// a method the server lacks) would otherwise leave an unprepared command that every later call
// of the method on this proxy skips preparing and fails with.
datasnap::Command& TDSProxyBase::Slot(std::unique_ptr<datasnap::Command>& slot, std::wstring_view serverClass,
                                      std::wstring_view method) {
  // A filled slot is answered as it is, and serverClass and method are then ignored, so a slot
  // must belong to one method. The reference stays valid until the slot is reset.
  if (!slot) {
    auto cmd = FDBXConnection->CreateCommand();
    cmd->SetCommandType(L"DataSnap.ServerMethod");
    cmd->SetText(std::wstring(serverClass) + L"." + std::wstring(method));
    cmd->Prepare();
    slot = std::move(cmd);
  }
  return *slot;
}

void TDSProxyBase::SetText(Params& p, std::size_t i, const std::wstring& v) { p[i].Value().SetWideString(v); }
void TDSProxyBase::SetInt32(Params& p, std::size_t i, std::int32_t v) { p[i].Value().SetInt32(v); }
void TDSProxyBase::SetInt64(Params& p, std::size_t i, std::int64_t v) { p[i].Value().SetInt64(v); }
void TDSProxyBase::SetBoolean(Params& p, std::size_t i, bool v) { p[i].Value().SetBoolean(v); }
void TDSProxyBase::SetDateTime(Params& p, std::size_t i, TDateTime v) { p[i].Value().SetDateTime(v); }

// A stream argument is sent from its current position to its end; one that reports no size is
// read until a short read.
void TDSProxyBase::SetStream(Params& p, std::size_t i, TStream* v) {
  if (!v) {
    p[i].Value().SetNull();
    return;
  }
  // The rest of the stream is gathered in memory before it is set. With full reads, 150000
  // remaining bytes arrive as 65536, 65536 and 18928, and the next read ends the loop. A stream
  // with nothing left is set as zero bytes, which differs from the null of an absent stream.
  datasnap::Bytes bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const int64_t n = v->Read(buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  p[i].Value().SetStream(std::move(bytes));
}

void TDSProxyBase::SetJson(Params& p, std::size_t i, const TJSONValue* v) {
  if (v) p[i].Value().SetJsonValue(*v);
  else p[i].Value().SetNull();
}

void TDSProxyBase::SetJsonString(Params& p, std::size_t i, const TJSONValue* v) {
  // An absent argument passes and is sent as null, but a present value that is JSON null is
  // refused, since it is not a string.
  if (v && !v->is_string()) throw datasnap::DataSnapError(L"A JSON string argument holds another JSON value.");
  SetJson(p, i, v);
}

void TDSProxyBase::SetCallback(Params& p, std::size_t i, const TDBXCallbackPtr& v) { p[i].Value().SetCallback(v); }

void TDSProxyBase::SetObject(Params& p, std::size_t i, const datasnap::Marshallable* v) {
  if (!v) {
    p[i].Value().SetNull();
    return;
  }
  // The marshaller comes from the parameter, not from the object, and the object travels as the
  // JSON value it produces.
  auto marshaller = p[i].Marshaller();
  p[i].Value().SetJsonValue(marshaller->Marshal(*v));
}

std::wstring TDSProxyBase::GetText(Params& p, std::size_t i) { return p[i].Value().GetWideString(); }
std::int32_t TDSProxyBase::GetInt32(Params& p, std::size_t i) { return p[i].Value().GetInt32(); }
std::int64_t TDSProxyBase::GetInt64(Params& p, std::size_t i) { return p[i].Value().GetInt64(); }
bool TDSProxyBase::GetBoolean(Params& p, std::size_t i) { return p[i].Value().GetBoolean(); }
TDateTime TDSProxyBase::GetDateTime(Params& p, std::size_t i) { return p[i].Value().GetDateTime(); }

std::unique_ptr<TStream> TDSProxyBase::GetStream(Params& p, std::size_t i) {
  auto bytes = p[i].Value().GetStream();
  // An absent stream answers nullptr while an empty one answers a stream of length zero, so
  // callers can tell the two apart.
  if (!bytes) return nullptr;
  auto stream = std::make_unique<TMemoryStream>();
  if (!bytes->empty()) stream->WriteBuffer(bytes->data(), static_cast<int64_t>(bytes->size()));
  // Writing leaves the position at the end; without the rewind the caller's first read would find
  // nothing.
  stream->SetPosition(0);
  return stream;
}

std::unique_ptr<TJSONValue> TDSProxyBase::GetJson(Params& p, std::size_t i) {
  auto v = p[i].Value().GetJsonValue();
  // A missing value and a JSON null both become nullptr. GetJsonObject and GetJsonArray rely on
  // this: they let nullptr through and check the kind of real values only.
  if (!v || v->is_null()) return nullptr;
  return std::make_unique<TJSONValue>(std::move(*v));
}

// A reply of another JSON kind than the method declares is refused rather than handed on as
// the declared kind.
std::unique_ptr<TJSONValue> TDSProxyBase::GetJsonObject(Params& p, std::size_t i) {
  auto v = GetJson(p, i);
  if (v && !v->is_object()) throw datasnap::DataSnapError(L"The reply is not a JSON object.");
  return v;
}

std::unique_ptr<TJSONValue> TDSProxyBase::GetJsonArray(Params& p, std::size_t i) {
  auto v = GetJson(p, i);
  if (v && !v->is_array()) throw datasnap::DataSnapError(L"The reply is not a JSON array.");
  return v;
}

std::unique_ptr<TDataSet> TDSProxyBase::GetDataSet(Params& p, std::size_t i) {
  auto reader = p[i].Value().GetTableReader();
  if (!reader) return nullptr;
  // The data set takes over the reader, so rows can be read after this function returns.
  return datasnap::OpenReaderDataSet(std::move(reader));
}

// Entry i of args belongs to parameter i, and out parameters take up an entry too. Take parameters
// in, out, return and one argument: the argument fills parameter 0, the result's ordinal is 2,
// args grows to two entries and entry 1 receives the out value.
int TDSProxyBase::RunDeclared(datasnap::Command& cmd, TRemoteArgs& args) {
  Params& p = cmd.Params();
  int result = -1;
  for (std::size_t i = 0; i < p.Count(); ++i) {
    const int dir = p[i].Meta().direction;
    if (dir == Direction::kReturn) {
      result = static_cast<int>(i);
      continue;
    }
    // The caller's entry for an out parameter is just a placeholder and is not sent.
    if (dir == Direction::kOut) continue;
    auto& value = p[i].Value();
    if (i >= args.size()) {
      value.SetNull();
      continue;
    }
    // The branch follows the type the caller stored, not the declared parameter type. A plain
    // double is sent as a date-time, just like the days of a DateTime. The last branch takes
    // whatever alternative is left, so a type added to Value needs its own branch before it.
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::monostate>) value.SetNull();
          else if constexpr (std::is_same_v<V, std::wstring>) value.SetWideString(v);
          else if constexpr (std::is_same_v<V, std::int32_t>) value.SetInt32(v);
          else if constexpr (std::is_same_v<V, std::int64_t>) value.SetInt64(v);
          else if constexpr (std::is_same_v<V, bool>) value.SetBoolean(v);
          else if constexpr (std::is_same_v<V, double>) value.SetDateTime(v);
          else if constexpr (std::is_same_v<V, datasnap::DateTime>) value.SetDateTime(v.days);
          else if constexpr (std::is_same_v<V, datasnap::Bytes>) value.SetStream(v);
          else if constexpr (std::is_same_v<V, nlohmann::json>) value.SetJsonValue(v);
          else value.SetCallback(v);
        },
        args[i]);
  }
  cmd.ExecuteUpdate();
  // The read-back works on a copy, so args stays unchanged if the command or a later read throws.
  TRemoteArgs back = args;
  // Without a result every parameter gets an entry; with one, those before it do. A longer args is
  // not shortened.
  std::size_t declared = result >= 0 ? static_cast<std::size_t>(result) : p.Count();
  if (back.size() < declared) back.resize(declared);
  for (std::size_t i = 0; i < p.Count(); ++i) {
    const int dir = p[i].Meta().direction;
    if (dir != Direction::kOut && dir != Direction::kInOut) continue;
    // The server's list may put a value-carrying parameter after its result.
    if (back.size() <= i) back.resize(i + 1);
    back[i] = GetAny(p, static_cast<int>(i)).value;
  }
  args = std::move(back);
  return result;
}

TRemoteResult TDSProxyBase::GetAny(Params& p, int ordinal) {
  TRemoteResult r;
  // RunDeclared answers -1 for a method without a result; passing that on gives an empty result,
  // so callers need no check of their own.
  if (ordinal < 0) return r;
  auto& param = p[static_cast<std::size_t>(ordinal)];
  if (param.Meta().type == datasnap::dbx::kTable) {
    r.dataSet = GetDataSet(p, static_cast<std::size_t>(ordinal));
    return r;
  }
  auto& value = param.Value();
  // The getters can answer nothing, as GetStream and GetJson above allow for, so they are
  // dereferenced only once the held kind is known.
  if (std::holds_alternative<datasnap::Bytes>(value.Raw())) r.value = *value.GetStream();
  else if (std::holds_alternative<nlohmann::json>(value.Raw())) r.value = *value.GetJsonValue();
  else r.value = value.Raw();
  return r;
}
