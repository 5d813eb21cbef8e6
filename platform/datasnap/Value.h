#pragma once
// Values that cross a remote call, and the DBX type codes and directions that describe them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace datasnap {

// DBX data type codes as they appear in parameter and column metadata.
namespace dbx {
enum Type : int {
  kAnsiString = 1, kDate = 2, kBlob = 3, kBoolean = 4, kInt16 = 5, kInt32 = 6, kDouble = 7,
  kBcd = 8, kBytes = 9, kTime = 10, kDateTime = 11, kUInt16 = 12, kUInt32 = 13, kVarBytes = 15,
  kInt64 = 18, kUInt64 = 19, kTable = 23, kTimeStamp = 24, kCurrency = 25, kWideString = 26,
  kSingle = 27, kInt8 = 28, kUInt8 = 29, kBinaryBlob = 33, kVariant = 35, kTimeStampOffset = 36,
  kJsonValue = 37, kCallback = 38,
};
enum SubType : int { kWideMemo = 32, kSingleSub = 27 };
enum Direction : int { kIn = 1, kOut = 2, kInOut = 3, kReturn = 4 };
}  // namespace dbx

using Bytes = std::vector<std::uint8_t>;

// A date-time as days since 30 December 1899 (the fraction is the time of day).
struct DateTime {
  double days = 0;
  bool operator==(const DateTime&) const = default;
};

// The object through which a server calls back into the caller while a call runs. argKind 1
// passes plain JSON, 2 an object in its marshalled JSON form.
class DbxCallback {
 public:
  virtual ~DbxCallback() = default;
  virtual nlohmann::json Execute(const nlohmann::json& arg) = 0;
  virtual nlohmann::json ExecuteObject(const nlohmann::json& marshalled) { return Execute(marshalled); }
};

// One value of a parameter or a column. monostate is null.
using Value = std::variant<std::monostate, std::wstring, std::int32_t, std::int64_t, bool, double,
                           DateTime, Bytes, nlohmann::json, std::shared_ptr<DbxCallback>>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace datasnap
