/*
 * Presents the rows of a table reader through the TDataSet interface. The constructor turns the
 * reader's columns into field definitions, and each later FetchRow call advances the reader by one
 * row and converts its values in column order. FieldType picks a field's kind from column metadata
 * while ToField converts by the value's own type, so a change to one mapping has to be matched in
 * the other.
 */
#include "ReaderDataSet.h"

#include "DsError.h"
#include "base/Utf.h"

namespace datasnap {

namespace {

// kUInt32 takes the 64-bit kind because values above 2147483647 do not fit a signed 32-bit
// integer.
TFieldType FieldType(const Column& c) {
  switch (c.type) {
    case dbx::kBoolean: return TFieldType::ftBoolean;
    case dbx::kInt8: case dbx::kInt16: case dbx::kInt32: case dbx::kUInt8: case dbx::kUInt16:
      return TFieldType::ftInteger;
    case dbx::kInt64: case dbx::kUInt32: case dbx::kUInt64: return TFieldType::ftLargeint;
    case dbx::kDouble: case dbx::kSingle: case dbx::kBcd: case dbx::kCurrency: return TFieldType::ftFloat;
    case dbx::kDate: case dbx::kTime: case dbx::kDateTime: case dbx::kTimeStamp: return TFieldType::ftDateTime;
    case dbx::kBytes: case dbx::kVarBytes: case dbx::kBinaryBlob: return TFieldType::ftBytes;
    case dbx::kBlob: return c.subType == dbx::kWideMemo ? TFieldType::ftString : TFieldType::ftBytes;
    default: return TFieldType::ftString;
  }
}

TFieldValue ToField(const Value& v) {
  return std::visit(
      [](const auto& x) -> TFieldValue {
        using T = std::decay_t<decltype(x)>;
        // A callback has no field representation, so it shows as null, just like a missing value.
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, std::shared_ptr<DbxCallback>>)
          return TFieldValue::Null();
        else if constexpr (std::is_same_v<T, DateTime>) return TFieldValue::DateTime(x.days);
        else if constexpr (std::is_same_v<T, nlohmann::json>)
          return TFieldValue(base::Utf8ToWide(x.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
        else return TFieldValue(x);
      },
      v);
}

}  // namespace

ReaderDataSet::ReaderDataSet(std::unique_ptr<TableReader> reader) : reader_(std::move(reader)) {
  if (!reader_) throw DataSnapError(L"No table reader to open a data set on.");
  std::vector<TFieldDef> defs;
  for (const Column& c : reader_->Columns()) {
    TFieldDef d;
    d.Name = c.name;
    d.DataType = FieldType(c);
    d.Size = d.DataType == TFieldType::ftString ? static_cast<int>(c.size) : 0;
    defs.push_back(std::move(d));
  }
  SetFieldDefs(std::move(defs));
}

// At the end of the reader `row` is left as it was; otherwise its old contents are replaced.
bool ReaderDataSet::FetchRow(std::vector<TFieldValue>& row) {
  if (!reader_->Next()) return false;
  row.clear();
  for (std::size_t i = 0; i < reader_->ColumnCount(); ++i) row.push_back(ToField(reader_->Get(i)));
  return true;
}

std::unique_ptr<ReaderDataSet> OpenReaderDataSet(std::unique_ptr<TableReader> reader) {
  auto ds = std::make_unique<ReaderDataSet>(std::move(reader));
  ds->Open();
  return ds;
}

}  // namespace datasnap
