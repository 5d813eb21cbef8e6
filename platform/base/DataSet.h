#pragma once
// A read-only in-memory table after the platform's data set: column definitions, rows of typed
// values, a cursor, and fields found by name without regard to case. A reader of remote tables
// derives from TDataSet and hands over rows as they arrive through FetchRow.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/DateTime.h"

using TBytes = std::vector<uint8_t>;

enum class TFieldType { ftUnknown, ftBoolean, ftInteger, ftLargeint, ftFloat, ftDateTime, ftString, ftBytes };

// One cell: null or a value of one kind.
class TFieldValue {
 public:
  struct DateTimeValue {
    TDateTime value;
    bool operator==(const DateTimeValue&) const = default;
  };
  using Storage = std::variant<std::monostate, bool, int32_t, int64_t, double, DateTimeValue, std::wstring, TBytes>;

  TFieldValue() = default;
  TFieldValue(bool v) : v_(v) {}
  TFieldValue(int32_t v) : v_(v) {}
  TFieldValue(int64_t v) : v_(v) {}
  TFieldValue(double v) : v_(v) {}
  TFieldValue(std::wstring v) : v_(std::move(v)) {}
  TFieldValue(const wchar_t* v) : v_(std::wstring(v)) {}
  TFieldValue(TBytes v) : v_(std::move(v)) {}
  static TFieldValue Null() { return {}; }
  static TFieldValue DateTime(TDateTime v) {
    TFieldValue r;
    r.v_ = DateTimeValue{v};
    return r;
  }

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  const Storage& Get() const { return v_; }
  bool operator==(const TFieldValue&) const = default;

 private:
  Storage v_;
};

struct TFieldDef {
  std::wstring Name;
  TFieldType DataType = TFieldType::ftString;
  int Size = 0;                // text length for strings, else 0
  std::wstring DisplayLabel;  // empty means the name
};

class TDataSet;

// A column of the current row. Conversions follow the platform: null reads as empty text, 0 or
// false; text converts to numbers when it is a number and raises otherwise.
class TField {
 public:
  TField(TDataSet& owner, int index) : owner_(&owner), index_(index) {}

  const std::wstring& FieldName() const;
  std::wstring DisplayLabel() const;
  TFieldType DataType() const;
  int Size() const;
  int Index() const { return index_; }

  const TFieldValue& Value() const;
  bool IsNull() const { return Value().IsNull(); }
  std::wstring AsString() const;
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  int64_t AsInt64() const { return AsLargeInt(); }
  bool AsBoolean() const;
  double AsFloat() const;
  TDateTime AsDateTime() const;
  TBytes AsBytes() const;

 private:
  TDataSet* owner_;
  int index_;
};

class TDataSet {
 public:
  TDataSet() = default;
  // A table built from its columns and rows; every row holds one value per column.
  TDataSet(std::vector<TFieldDef> fields, std::vector<std::vector<TFieldValue>> rows);
  virtual ~TDataSet() = default;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  void Open();
  void Close();
  bool Active() const { return active_; }

  void First();
  void Next();
  bool Eof() const { return eof_; }
  bool IsEmpty();
  // All rows (a remote table is read to its end to count them).
  int RecordCount();
  // 1-based number of the current row, 0 when there is none.
  int RecNo() const { return active_ && current_ < rows_.size() ? static_cast<int>(current_) + 1 : 0; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index);
  TField& FieldByName(std::wstring_view name);  // throws base::Error for an unknown name
  TField* FindField(std::wstring_view name);
  const std::vector<TFieldDef>& FieldDefs() const { return defs_; }

  const std::vector<TFieldValue>& CurrentRow() const;

 protected:
  // Sets the columns (before Open).
  void SetFieldDefs(std::vector<TFieldDef> defs);
  // Appends a row fetched beforehand.
  void AppendRow(std::vector<TFieldValue> row);
  // A subclass returns the next row of its source here, false at the end; called when the cursor
  // moves past the rows already held.
  virtual bool FetchRow(std::vector<TFieldValue>& row) { return false; }
  // Called by Open before the first row is fetched, and by Close.
  virtual void DoOpen() {}
  virtual void DoClose() {}

 private:
  friend class TField;
  bool EnsureRow(size_t index);
  void CheckActive() const;

  std::vector<TFieldDef> defs_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<std::vector<TFieldValue>> rows_;
  size_t current_ = 0;
  bool active_ = false;
  bool eof_ = true;
  bool sourceDone_ = false;
};
