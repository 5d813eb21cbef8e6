#pragma once
// Common part of the generated remote-method proxies: the connection they run on, the lazy
// command slots, and the per-kind steps that set arguments and read results by ordinal.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/DataSet.h"
#include "base/DateTime.h"
#include "base/Stream.h"
#include "datasnap/Command.h"
#include "datasnap/Connection.h"

using TJSONValue = nlohmann::json;
using TDBXCallbackPtr = std::shared_ptr<datasnap::DbxCallback>;

// Arguments of a method whose parameters are the ones the service declares: one value per
// declared parameter, by ordinal. Out and in/out entries are replaced by the server's values
// after a successful call; entries past the end count as null.
using TRemoteArgs = std::vector<datasnap::Value>;

// The result of such a method: a plain value, or a data set for a table result.
struct TRemoteResult {
  datasnap::Value value;
  std::unique_ptr<TDataSet> dataSet;
  bool IsNull() const { return datasnap::IsNull(value) && !dataSet; }
};

class TDSProxyBase {
 public:
  TDSProxyBase(const TDSProxyBase&) = delete;
  TDSProxyBase& operator=(const TDSProxyBase&) = delete;
  virtual ~TDSProxyBase() = default;

  datasnap::Connection* DBXConnection() const { return FDBXConnection; }
  bool InstanceOwner() const { return FInstanceOwner; }

 protected:
  // Throws the invalid-operation error when there is no connection.
  TDSProxyBase(datasnap::Connection* connection, bool instanceOwner);

  // The prepared command of one method, created at the method's first call.
  datasnap::Command& Slot(std::unique_ptr<datasnap::Command>& slot, std::wstring_view serverClass,
                          std::wstring_view method);

  using Params = datasnap::Parameters;
  static void SetText(Params& p, std::size_t i, const std::wstring& v);
  static void SetInt32(Params& p, std::size_t i, std::int32_t v);
  static void SetInt64(Params& p, std::size_t i, std::int64_t v);
  static void SetBoolean(Params& p, std::size_t i, bool v);
  static void SetDateTime(Params& p, std::size_t i, TDateTime v);
  static void SetStream(Params& p, std::size_t i, TStream* v);
  static void SetJson(Params& p, std::size_t i, const TJSONValue* v);
  static void SetJsonString(Params& p, std::size_t i, const TJSONValue* v);
  static void SetCallback(Params& p, std::size_t i, const TDBXCallbackPtr& v);
  static void SetObject(Params& p, std::size_t i, const datasnap::Marshallable* v);

  static std::wstring GetText(Params& p, std::size_t i);
  static std::int32_t GetInt32(Params& p, std::size_t i);
  static std::int64_t GetInt64(Params& p, std::size_t i);
  static bool GetBoolean(Params& p, std::size_t i);
  static TDateTime GetDateTime(Params& p, std::size_t i);
  static std::unique_ptr<TStream> GetStream(Params& p, std::size_t i);
  static std::unique_ptr<TJSONValue> GetJson(Params& p, std::size_t i);
  static std::unique_ptr<TJSONValue> GetJsonObject(Params& p, std::size_t i);
  static std::unique_ptr<TJSONValue> GetJsonArray(Params& p, std::size_t i);
  static std::unique_ptr<TDataSet> GetDataSet(Params& p, std::size_t i);

  // Methods whose parameters the service declares: sets the in and in/out values, runs the
  // command, reads out and in/out values back into args. Answers the result's ordinal, or -1
  // when the method has no result.
  static int RunDeclared(datasnap::Command& cmd, TRemoteArgs& args);
  static TRemoteResult GetAny(Params& p, int ordinal);

  datasnap::Connection* FDBXConnection;
  bool FInstanceOwner;
};
