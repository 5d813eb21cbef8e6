/*
 * Holds rows of typed values in memory behind a forward cursor and converts the current row's
 * values on request. Open runs DoOpen and moves to the first row; from then on EnsureRow pulls
 * rows from FetchRow only as far as a caller needs, and keeps them. A TField stores no value: it
 * is an index into its owner's definitions and current row, so what it returns changes as the
 * cursor moves. Field definitions must be set before rows are added and cannot change while the
 * set is open.
 */
#include "base/DataSet.h"

#include "base/Format.h"

#include <cmath>
#include <cwchar>
#include <limits>
#include <optional>

#include "base/Error.h"
#include "base/Text.h"

namespace {

// Being noreturn lets the conversion methods end with this call instead of a return value.
[[noreturn]] void ConversionError(const TField& field, const wchar_t* target) {
  throw base::Error(L"Field '" + field.FieldName() + L"' cannot be read as " + target);
}


std::optional<double> ParseFloat(std::wstring_view text) {
  const std::wstring s = base::Trim(text);
  if (s.empty()) return std::nullopt;
  wchar_t* end = nullptr;
  const double v = std::wcstod(s.c_str(), &end);
  // The whole trimmed text must be consumed, so "1.5x" is refused and not read as 1.5.
  if (end != s.c_str() + s.size()) return std::nullopt;
  return v;
}

// "yyyy-mm-dd", "yyyy/m/d", optionally followed by " hh:nn", ":ss" and ".zzz".
std::optional<TDateTime> ParseDateTime(std::wstring_view text) {
  const std::wstring s = base::Trim(text);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  wchar_t sep1 = 0, sep2 = 0;
  int used = 0;
  // %n stores the number of characters read and is not counted in the result, so a full date gives
  // 5. For "2024-3-5 10:20" used is 8, and " 10:20" is left for the time.
  if (std::swscanf(s.c_str(), L"%d%lc%d%lc%d%n", &y, &sep1, &mo, &sep2, &d, &used) != 5) return std::nullopt;
  // Both separators must be the same, so "2024-3/5" is refused.
  if (sep1 != sep2 || (sep1 != L'-' && sep1 != L'/')) return std::nullopt;
  std::wstring_view rest = std::wstring_view(s).substr(static_cast<size_t>(used));
  if (!rest.empty()) {
    const std::wstring time(base::Trim(rest));
    int n = 0;
    const int got = std::swscanf(time.c_str(), L"%d:%d%n", &h, &mi, &n);
    // A time needs at least hours and minutes; seconds and milliseconds stay 0 when absent.
    if (got != 2) return std::nullopt;
    std::wstring_view more = std::wstring_view(time).substr(static_cast<size_t>(n));
    if (!more.empty()) {
      const std::wstring tail(more);
      int m = 0;
      if (std::swscanf(tail.c_str(), L":%d%n", &sec, &m) != 1) return std::nullopt;
      if (static_cast<size_t>(m) < tail.size() &&
          (std::swscanf(tail.c_str() + m, L".%d", &ms) != 1)) {
        return std::nullopt;
      }
    }
  }
  TDateTime date, time;
  // The scans accept any integers, so ranges are left to the two encoders; if either one fails,
  // the text is no date.
  if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, sec, ms, time)) return std::nullopt;
  return date + time;
}

}  // namespace

const std::wstring& TField::FieldName() const { return owner_->defs_[static_cast<size_t>(index_)].Name; }

std::wstring TField::DisplayLabel() const {
  const TFieldDef& def = owner_->defs_[static_cast<size_t>(index_)];
  return def.DisplayLabel.empty() ? def.Name : def.DisplayLabel;
}

TFieldType TField::DataType() const { return owner_->defs_[static_cast<size_t>(index_)].DataType; }
int TField::Size() const { return owner_->defs_[static_cast<size_t>(index_)].Size; }

// Throws through CurrentRow when the set is closed or has no record, and so do the As...
// conversions, which all read the value here.
const TFieldValue& TField::Value() const { return owner_->CurrentRow()[static_cast<size_t>(index_)]; }

// Null becomes an empty string, and bytes are decoded as ANSI text.
std::wstring TField::AsString() const {
  struct Visitor {
    std::wstring operator()(std::monostate) const { return {}; }
    std::wstring operator()(bool v) const { return v ? L"True" : L"False"; }
    std::wstring operator()(int32_t v) const { return std::to_wstring(v); }
    std::wstring operator()(int64_t v) const { return std::to_wstring(v); }
    std::wstring operator()(double v) const { return base::FloatToText(v); }
    std::wstring operator()(const TFieldValue::DateTimeValue& v) const { return DateTimeToStr(v.value); }
    std::wstring operator()(const std::wstring& v) const { return v; }
    std::wstring operator()(const TBytes& v) const {
      return base::AnsiToWide(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
    }
  };
  return std::visit(Visitor{}, Value().Get());
}

// Null reads as 0. Date-times, bytes, text that is no integer and doubles out of range fall
// through to the exception.
int64_t TField::AsLargeInt() const {
  const auto& v = Value().Get();
  if (std::holds_alternative<std::monostate>(v)) return 0;
  if (const bool* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const int32_t* i = std::get_if<int32_t>(&v)) return *i;
  if (const int64_t* i = std::get_if<int64_t>(&v)) return *i;
  if (const double* d = std::get_if<double>(&v)) {
    // The bound lies just under 2^63 (about 9.223e18), which keeps llround within its range.
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (std::isfinite(*d) && std::fabs(*d) < 9.2e18) return std::llround(*d);
  }
  if (const std::wstring* s = std::get_if<std::wstring>(&v)) {
    if (const auto n = base::TryStrToInt64(base::Trim(*s))) return *n;
  }
  ConversionError(*this, L"an integer");
}

int32_t TField::AsInteger() const {
  const int64_t v = AsLargeInt();
  // Throws instead of cutting off high bits: 2147483648 is an error, not a negative number.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    ConversionError(*this, L"a 32-bit integer");
  }
  return static_cast<int32_t>(v);
}

bool TField::AsBoolean() const {
  const auto& v = Value().Get();
  if (const std::wstring* s = std::get_if<std::wstring>(&v)) {
    const std::wstring t = base::Trim(*s);
    if (t.empty()) return false;
    const wchar_t c = t[0];
    // Only the first letter decides, so "Yes" and "true" are both true. Other text must be an
    // integer, where nonzero is true.
    if (c == L'T' || c == L't' || c == L'Y' || c == L'y') return true;
    if (c == L'F' || c == L'f' || c == L'N' || c == L'n') return false;
    if (const auto n = base::TryStrToInt64(t)) return *n != 0;
    ConversionError(*this, L"a boolean");
  }
  if (std::holds_alternative<TFieldValue::DateTimeValue>(v) || std::holds_alternative<TBytes>(v)) {
    ConversionError(*this, L"a boolean");
  }
  // Doubles are tested before AsLargeInt can round them: 0.4 is true here but would round to 0.
  if (const double* d = std::get_if<double>(&v)) return *d != 0;
  return AsLargeInt() != 0;
}

double TField::AsFloat() const {
  const auto& v = Value().Get();
  if (const double* d = std::get_if<double>(&v)) return *d;
  if (const auto* dt = std::get_if<TFieldValue::DateTimeValue>(&v)) return dt->value;
  if (const std::wstring* s = std::get_if<std::wstring>(&v)) {
    if (const auto f = ParseFloat(*s)) return *f;
    ConversionError(*this, L"a number");
  }
  if (std::holds_alternative<TBytes>(v)) ConversionError(*this, L"a number");
  // Only null, booleans and integers get this far; null becomes 0. A 64-bit integer beyond 2^53
  // may lose its lowest digits.
  return static_cast<double>(AsLargeInt());
}

// Null gives 0 and a double is taken directly as a date-time value, but integers and booleans
// throw.
TDateTime TField::AsDateTime() const {
  const auto& v = Value().Get();
  if (std::holds_alternative<std::monostate>(v)) return 0;
  if (const auto* dt = std::get_if<TFieldValue::DateTimeValue>(&v)) return dt->value;
  if (const double* d = std::get_if<double>(&v)) return *d;
  if (const std::wstring* s = std::get_if<std::wstring>(&v)) {
    if (const auto parsed = ParseDateTime(*s)) return *parsed;
  }
  ConversionError(*this, L"a date-time");
}

TBytes TField::AsBytes() const {
  const auto& v = Value().Get();
  if (const TBytes* b = std::get_if<TBytes>(&v)) return *b;
  if (std::holds_alternative<std::monostate>(v)) return {};
  // Other types are converted through their text, so the integer 12 becomes the two bytes '1' and
  // '2'.
  const std::string ansi = base::WideToAnsi(AsString());
  return TBytes(ansi.begin(), ansi.end());
}

TDataSet::TDataSet(std::vector<TFieldDef> fields, std::vector<std::vector<TFieldValue>> rows) {
  // The definitions must come first because AppendRow compares each row's width with them.
  SetFieldDefs(std::move(fields));
  for (auto& row : rows) AppendRow(std::move(row));
}

void TDataSet::SetFieldDefs(std::vector<TFieldDef> defs) {
  if (active_) throw base::Error(L"Cannot change the fields of an open data set");
  defs_ = std::move(defs);
  // This destroys the old TField objects, so pointers and references from Fields or FindField must
  // not be kept across a change of definitions.
  fields_.clear();
  for (size_t i = 0; i < defs_.size(); ++i) fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(i)));
}

void TDataSet::AppendRow(std::vector<TFieldValue> row) {
  // Fields index a row without a bounds check, so a row of the wrong width must never be stored.
  if (row.size() != defs_.size()) {
    throw base::Error(L"Row has " + std::to_wstring(row.size()) + L" values for " + std::to_wstring(defs_.size()) +
                      L" fields");
  }
  rows_.push_back(std::move(row));
}

void TDataSet::Open() {
  if (active_) return;
  // DoOpen runs while active_ is still false, so it may set the fields, and if it throws the set
  // stays closed. First needs active_ to be true, hence the order.
  DoOpen();
  active_ = true;
  sourceDone_ = false;
  First();
}

void TDataSet::Close() {
  if (!active_) return;
  DoClose();
  active_ = false;
  eof_ = true;
  current_ = 0;
}

void TDataSet::CheckActive() const {
  if (!active_) throw base::Error(L"Cannot perform this operation on a closed dataset");
}

// Fetches until the row at index exists or the source ends. With 3 rows held, index 3 takes one
// fetch. The end is remembered in sourceDone_, so FetchRow is not called again until the next
// Open.
bool TDataSet::EnsureRow(size_t index) {
  while (rows_.size() <= index && !sourceDone_) {
    std::vector<TFieldValue> row;
    if (!FetchRow(row)) {
      sourceDone_ = true;
      break;
    }
    AppendRow(std::move(row));
  }
  return index < rows_.size();
}

void TDataSet::First() {
  CheckActive();
  current_ = 0;
  eof_ = !EnsureRow(0);
}

void TDataSet::Next() {
  CheckActive();
  if (eof_) return;
  if (EnsureRow(current_ + 1)) {
    ++current_;
  } else {
    // The cursor stays on the last row when the end is reached: with two rows, the second Next
    // leaves current_ at 1, and fields still read that row.
    eof_ = true;
  }
}

bool TDataSet::IsEmpty() {
  CheckActive();
  // May fetch the first row but does not move the cursor.
  return !EnsureRow(0);
}

int TDataSet::RecordCount() {
  CheckActive();
  // Each pass asks for one row beyond those held, so the loop ends only when the source does.
  // Counting therefore loads the whole result into memory; the cursor stays where it is.
  while (EnsureRow(rows_.size())) {
  }
  return static_cast<int>(rows_.size());
}

TField& TDataSet::Fields(int index) {
  if (index < 0 || index >= FieldCount()) throw base::Error(L"Field index out of range");
  return *fields_[static_cast<size_t>(index)];
}

TField* TDataSet::FindField(std::wstring_view name) {
  for (size_t i = 0; i < defs_.size(); ++i) {
    // Definitions and fields share the same index. If a name occurs twice, the first field wins.
    if (base::SameText(defs_[i].Name, name)) return fields_[i].get();
  }
  return nullptr;
}

TField& TDataSet::FieldByName(std::wstring_view name) {
  if (TField* f = FindField(name)) return *f;
  throw base::Error(L"Field '" + std::wstring(name) + L"' not found");
}

const std::vector<TFieldValue>& TDataSet::CurrentRow() const {
  CheckActive();
  // Reached when an open set has no rows, since the cursor is then 0 and nothing is stored there.
  if (current_ >= rows_.size()) throw base::Error(L"No current record");
  return rows_[current_];
}
