/*
 * Runs server commands over a shared link. Prepare fetches a handle and the parameter list; the
 * caller fills the values by ordinal; ExecuteUpdate encodes them into one row, sends it and stores
 * what comes back. While the server works, it may ask for the rest of long values or invoke
 * callbacks, which ExecuteSession answers from the same parameters. The handle belongs to the link
 * generation recorded by Prepare, so later calls pass that generation along.
 */
#include "Command.h"

#include "Connection.h"

#include <map>

#include "CodePage.h"
#include "DsError.h"
#include "Link.h"
#include "MessageWriter.h"
#include "ReplyDecoder.h"
#include "RowCodec.h"
#include "base/Utf.h"

namespace datasnap {

// Ids count up from 1 within one marshaller, so a new marshaller starts again at 1.
nlohmann::json JsonMarshaller::Marshal(const Marshallable& object) {
  return {{"type", base::WideToUtf8(object.ClassName())}, {"id", nextId_++}, {"fields", object.Fields()}};
}

void ParameterValue::SetStream(std::optional<Bytes> v) {
  if (v) value_ = std::move(*v);
  else value_ = std::monostate{};
}

void ParameterValue::SetJsonValue(std::optional<nlohmann::json> v) {
  if (v) value_ = std::move(*v);
  else value_ = std::monostate{};
}

// An empty pointer is stored as null, so IsNull reports it and no empty callback sits in the slot.
void ParameterValue::SetCallback(std::shared_ptr<DbxCallback> v) {
  if (v) value_ = std::move(v);
  else value_ = std::monostate{};
}

// A table result lives in reader_ while value_ stays null, so both must be checked.
bool ParameterValue::IsNull() const { return datasnap::IsNull(value_) && !reader_; }

void ParameterValue::WrongKind(const wchar_t* wanted) const {
  throw DataSnapError(L"Parameter \"" + name_ + L"\" does not hold " + wanted + L".");
}

std::wstring ParameterValue::GetWideString() const {
  if (datasnap::IsNull(value_)) return {};
  if (auto* s = std::get_if<std::wstring>(&value_)) return *s;
  WrongKind(L"a text");
}

std::int32_t ParameterValue::GetInt32() const {
  if (datasnap::IsNull(value_)) return 0;
  if (auto* v = std::get_if<std::int32_t>(&value_)) return *v;
  WrongKind(L"a 32-bit integer");
}

// A 32-bit value is widened here, but GetInt32 refuses a 64-bit one rather than cut it.
std::int64_t ParameterValue::GetInt64() const {
  if (datasnap::IsNull(value_)) return 0;
  if (auto* v = std::get_if<std::int64_t>(&value_)) return *v;
  if (auto* v = std::get_if<std::int32_t>(&value_)) return *v;
  WrongKind(L"a 64-bit integer");
}

bool ParameterValue::GetBoolean() const {
  if (datasnap::IsNull(value_)) return false;
  if (auto* v = std::get_if<bool>(&value_)) return *v;
  WrongKind(L"a boolean");
}

double ParameterValue::GetDateTime() const {
  if (datasnap::IsNull(value_)) return 0;
  if (auto* v = std::get_if<DateTime>(&value_)) return v->days;
  WrongKind(L"a date-time");
}

std::optional<Bytes> ParameterValue::GetStream() {
  if (datasnap::IsNull(value_)) return std::nullopt;
  auto* v = std::get_if<Bytes>(&value_);
  if (!v) WrongKind(L"a stream");
  std::optional<Bytes> out(std::move(*v));
  // Moving out leaves an empty Bytes behind, which is not null. The reset makes IsNull true and a
  // second call return nothing.
  value_ = std::monostate{};
  return out;
}

std::optional<nlohmann::json> ParameterValue::GetJsonValue() {
  if (datasnap::IsNull(value_)) return std::nullopt;
  auto* v = std::get_if<nlohmann::json>(&value_);
  if (!v) WrongKind(L"a JSON value");
  std::optional<nlohmann::json> out(std::move(*v));
  value_ = std::monostate{};
  return out;
}

std::unique_ptr<TableReader> ParameterValue::GetTableReader() { return std::move(reader_); }

Parameter& Parameters::operator[](std::size_t ordinal) {
  if (ordinal >= items_.size())
    throw DataSnapError(L"Parameter index " + std::to_wstring(ordinal) + L" is out of range.");
  return *items_[ordinal];
}

// The server handle is closed only if Prepare succeeded and the link is open. The recorded
// generation goes with the request because the handle has no meaning on another connection.
Command::~Command() {
  freeOnExecute_.clear();
  if (prepared_ && link_->IsOpen())
    link_->TryRunNoReply(generation_, [&](Protocol& p) {
      p.CommandClose(handle_);
      return 0;
    });
}

void Command::Prepare() {
  if (text_.empty()) throw DataSnapError(L"The command has no text.");
  const std::uint64_t generation = link_->OpenGeneration();
  const Protocol::PrepareReply reply =
      link_->Run(generation, [&](Protocol& p) { return p.Prepare(type_, text_); });
  // Reached only when the server accepted the command, so a failed Prepare keeps the old
  // parameters and handle. A successful one replaces every Parameter, so references taken earlier
  // dangle.
  params_.items_.clear();
  for (const ParamMeta& meta : reply.parameters) params_.items_.push_back(std::make_unique<Parameter>(meta));
  handle_ = reply.handle;
  generation_ = generation;
  prepared_ = true;
}

namespace {

bool IsInput(int direction) { return direction == dbx::kIn || direction == dbx::kInOut; }

// Encodes one in-value by its kind; long strings and streams leave their rest in `rest`.
void EncodeValue(RowWriter& w, const Value& v, const ParamMeta& meta, unsigned codePage, std::string& rest) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) w.Null();
        else if constexpr (std::is_same_v<T, std::wstring>) {
          // The parameter's declared type, not the stored value, picks the wire form: the same
          // text goes out in the code page or as wide text.
          if (meta.type == dbx::kAnsiString) rest = w.AnsiString(Utf16ToCodePage(codePage, x));
          else rest = w.WideString(x);
        }
        else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) w.Int(x);
        else if constexpr (std::is_same_v<T, bool>) w.Boolean(x);
        else if constexpr (std::is_same_v<T, double>) {
          if (meta.type == dbx::kSingle) w.Single(static_cast<float>(x));
          else w.Double(x);
        } else if constexpr (std::is_same_v<T, DateTime>) {
          if (meta.type == dbx::kDate) w.Date(x);
          else if (meta.type == dbx::kTime) w.Time(x);
          else w.TimeStamp(x);
        } else if constexpr (std::is_same_v<T, Bytes>) {
          rest = w.Stream(std::string_view(reinterpret_cast<const char*>(x.data()), x.size()));
        } else if constexpr (std::is_same_v<T, nlohmann::json>) {
          // Invalid UTF-8 inside a string is replaced instead of making dump throw.
          w.Json(x.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        } else {
          w.Callback();
        }
      },
      v);
}

}  // namespace

// Answers the server's requests while one execute runs.
class ExecuteSession : public ExecuteListener {
 public:
  static constexpr std::size_t kChunk = 30000;

  explicit ExecuteSession(Command& command) : command_(command) {}
  std::map<int, std::string> pending;  // rest of long in-values by ordinal

  // Failures become error messages for the server rather than exceptions, which would otherwise
  // unwind through the running execute. The ordinal is checked first because indexing outside the
  // list throws, and the pointer is copied so the callback outlives a change to its parameter
  // during the call.
  std::string OnCallback(int ordinal, int argKind, const nlohmann::json& value) override {
    std::shared_ptr<DbxCallback> callback;
    if (ordinal >= 0 && static_cast<std::size_t>(ordinal) < command_.params_.Count()) {
      if (auto* cb = std::get_if<std::shared_ptr<DbxCallback>>(&command_.params_[ordinal].Value().Raw()))
        callback = *cb;
    }
    if (!callback) return msg::Error(L"TDBXError", 3, L"No callback at parameter " + std::to_wstring(ordinal) + L".");
    try {
      const nlohmann::json answer = argKind == 2 ? callback->ExecuteObject(value) : callback->Execute(value);
      const std::string text = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return msg::Data(static_cast<std::int64_t>(text.size()), text);
    } catch (const std::exception& e) {
      return msg::Error(L"Exception", 5, base::Utf8ToWide(e.what()));
    } catch (...) {
      return msg::Error(L"Exception", 5, L"The callback failed.");
    }
  }

  // Hands out the rest of a long value in pieces of at most kChunk bytes; a negative length marks
  // the last. A rest of 70000 bytes goes out as 30000, 30000 and -10000. After that the entry is
  // gone, and a further request gets an error.
  std::string OnMoreBlob(int ordinal) override {
    auto it = pending.find(ordinal);
    if (it == pending.end())
      return msg::Error(L"TDBXError", 3, L"No more data for parameter " + std::to_wstring(ordinal) + L".");
    std::string& rest = it->second;
    const std::size_t n = std::min(rest.size(), kChunk);
    const bool last = n == rest.size();
    std::string m = msg::Data(last ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n), std::string_view(rest).substr(0, n));
    // Only now may the rest change, since the message was built from a view into it.
    if (last) pending.erase(it);
    else rest.erase(0, n);
    return m;
  }

 private:
  Command& command_;
};

void Command::ExecuteUpdate() {
  if (hook_)
    hook_->Execute(text_, [this] { RunExecuteUpdate(); });
  else
    RunExecuteUpdate();
}

void Command::RunExecuteUpdate() {
  if (!prepared_) throw DataSnapError(L"The command \"" + text_ + L"\" is not prepared.");
  freeOnExecute_.clear();
  const unsigned codePage = link_->AnsiCodePage();

  ExecuteSession session(*this);
  RowWriter w;
  std::vector<ParamMeta> metas;
  for (std::size_t i = 0; i < params_.Count(); ++i) {
    Parameter& p = params_[i];
    metas.push_back(p.Meta());
    if (!IsInput(p.Meta().direction)) {
      // Parameters that send nothing still take a place in the row, so positions keep matching
      // ordinals.
      w.Null();
      continue;
    }
    std::string rest;
    EncodeValue(w, p.Value().value_, p.Meta(), codePage, rest);
    // Only a nonempty rest is kept, so OnMoreBlob never has to send an empty piece.
    if (!rest.empty()) session.pending[static_cast<int>(i)] = std::move(rest);
  }
  const std::string row = w.Take();

  // Decoding happens inside the link's run because it still needs the protocol object. The results
  // are only collected here; if anything throws, the parameters keep their values.
  CallOutputs out = link_->Run(generation_, [&](Protocol& p) {
    ExecuteReply reply = p.Execute(handle_, row, session);
    return DecodeOutputs(p, metas, reply, handle_, blobs_, codePage);
  });

  rowsAffected_ = out.rowsAffected;
  for (auto& [i, v] : out.values) params_[i].Value().value_ = std::move(v);
  // A table result this call left nil holds no reader, not the one of an earlier call.
  for (std::size_t i = 0; i < params_.Count(); ++i) {
    // This pass must come before the new readers are installed below, or it would discard them.
    const ParamMeta& meta = params_[i].Meta();
    if (meta.type != dbx::kTable || meta.direction == dbx::kIn) continue;
    params_[i].Value().value_ = std::monostate{};
    params_[i].Value().reader_.reset();
  }
  for (DecodedTable& t : out.tables)
    params_[t.ordinal].Value().reader_.reset(
        new TableReader(link_, generation_, std::move(t.meta), std::move(t.first), codePage));
}

}  // namespace datasnap
