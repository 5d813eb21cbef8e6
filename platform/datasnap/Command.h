#pragma once
// A command on a DataSnap connection ("DataSnap.ServerMethod" commands in practice): prepare
// fetches the parameter list, ExecuteUpdate runs it once, parameters are reached by ordinal.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Protocol.h"
#include "ReplyDecoder.h"
#include "TableReader.h"
#include "Value.h"

namespace datasnap {

namespace detail {
class Link;
}
class CommandHook;

// An object that can be sent as a JSON value in the platform's marshalled form.
class Marshallable {
 public:
  virtual ~Marshallable() = default;
  virtual std::wstring ClassName() const = 0;
  virtual nlohmann::json Fields() const = 0;
};

// Converts an object into its marshalled JSON form: {"type":..., "id":..., "fields":{...}}.
class JsonMarshaller {
 public:
  nlohmann::json Marshal(const Marshallable& object);

 private:
  int nextId_ = 1;
};

// The value slot of one parameter. Getters of a null value give the type's empty value (or
// nothing for streams, JSON values and readers); a getter of another kind raises an error.
class ParameterValue {
 public:
  void SetNull() { value_ = std::monostate{}; }
  void SetWideString(std::wstring v) { value_ = std::move(v); }
  void SetInt32(std::int32_t v) { value_ = v; }
  void SetInt64(std::int64_t v) { value_ = v; }
  void SetBoolean(bool v) { value_ = v; }
  void SetDateTime(double days) { value_ = DateTime{days}; }
  void SetStream(std::optional<Bytes> v);
  void SetJsonValue(std::optional<nlohmann::json> v);
  void SetCallback(std::shared_ptr<DbxCallback> v);

  bool IsNull() const;
  std::wstring GetWideString() const;
  std::int32_t GetInt32() const;
  std::int64_t GetInt64() const;
  bool GetBoolean() const;
  double GetDateTime() const;
  // Results are handed over, not copied: these take the value out of the parameter.
  std::optional<Bytes> GetStream();
  std::optional<nlohmann::json> GetJsonValue();
  std::unique_ptr<TableReader> GetTableReader();

  const Value& Raw() const { return value_; }

 private:
  friend class Command;
  friend class Parameter;
  [[noreturn]] void WrongKind(const wchar_t* wanted) const;
  Value value_;
  std::unique_ptr<TableReader> reader_;
  std::wstring name_;
};

class Parameter {
 public:
  explicit Parameter(ParamMeta meta) : meta_(std::move(meta)) { value_.name_ = meta_.name; }
  const ParamMeta& Meta() const { return meta_; }
  const std::wstring& Name() const { return meta_.name; }
  ParameterValue& Value() { return value_; }
  std::unique_ptr<JsonMarshaller> Marshaller() const { return std::make_unique<JsonMarshaller>(); }

 private:
  ParamMeta meta_;
  ParameterValue value_;
};

class Parameters {
 public:
  std::size_t Count() const { return items_.size(); }
  // The parameter with this ordinal; an ordinal outside the list raises an error.
  Parameter& operator[](std::size_t ordinal);

 private:
  friend class Command;
  std::vector<std::unique_ptr<Parameter>> items_;
};

class Command {
 public:
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  void SetCommandType(std::wstring type) { type_ = std::move(type); }
  void SetText(std::wstring text) { text_ = std::move(text); }
  const std::wstring& Text() const { return text_; }

  void Prepare();
  bool Prepared() const { return prepared_; }
  Parameters& Params() { return params_; }
  // Runs the command without a result set; out, in/out and return parameters then hold the
  // server's values, and table parameters their readers. On failure they keep their values.
  void ExecuteUpdate();
  std::int64_t RowsAffected() const { return rowsAffected_; }

  // Keeps an object alive until this command runs again or is freed.
  template <typename T>
  T* FreeOnExecute(std::unique_ptr<T> object) {
    T* raw = object.get();
    freeOnExecute_.push_back(std::shared_ptr<void>(std::move(object)));
    return raw;
  }

 private:
  friend class Connection;
  friend class ExecuteSession;
  Command(std::shared_ptr<detail::Link> link, std::shared_ptr<CommandHook> hook)
      : link_(std::move(link)), hook_(std::move(hook)) {}
  void RunExecuteUpdate();

  std::shared_ptr<detail::Link> link_;
  std::shared_ptr<CommandHook> hook_;
  std::wstring type_ = L"DataSnap.ServerMethod";
  std::wstring text_;
  bool prepared_ = false;
  std::uint64_t generation_ = 0;
  std::int32_t handle_ = 0;
  BlobCounter blobs_;
  std::int64_t rowsAffected_ = -1;
  Parameters params_;
  std::vector<std::shared_ptr<void>> freeOnExecute_;
};

}  // namespace datasnap
