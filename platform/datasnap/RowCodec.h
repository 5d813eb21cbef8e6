#pragma once
// The binary row encoding inside "data" blocks: fields laid end to end, each led by a header
// byte that says what follows. Plain C++; every read is bounds-checked.
#include <cstdint>
#include <string>
#include <string_view>

#include "Value.h"

namespace datasnap {

// Bytes of a string or stream field that fit inline; the rest travels through more_blob.
constexpr std::size_t kMaxInline = 65535;

class RowWriter {
 public:
  void Null();
  void Int(std::int64_t value);
  void Boolean(bool value);
  void Double(double value);
  void Single(float value);
  // Strings and streams longer than kMaxInline keep their first part inline, flagged as
  // incomplete; the rest is returned for the server to fetch with more_blob.
  std::string WideString(std::wstring_view value);
  std::string Stream(std::string_view bytes);
  // Code-page bytes, always with the big header.
  std::string AnsiString(std::string_view bytes);
  void Json(std::string_view utf8);
  void Callback();
  void TimeStamp(DateTime value);
  void Date(DateTime value);
  void Time(DateTime value);

  const std::string& Bytes() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  std::string Chunked(std::string_view encoded, bool alwaysBig);
  std::string out_;
};

// One field as it lies in a row.
struct RawField {
  enum class Kind { Null, Tiny, Callback, Big, Json, BlobHeader, Legacy };
  Kind kind = Kind::Null;
  std::uint8_t header = 0;
  std::string_view data;     // the bytes after the header (and length)
  bool more = false;         // a string or stream whose rest comes through more_blob
  std::uint32_t blobTotal = 0;  // BlobHeader: total length announced
};

class RowReader {
 public:
  explicit RowReader(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return pos_ == bytes_.size(); }
  RawField Next();

 private:
  std::string_view Take(std::size_t n);
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Wide strings: Latin-1 bytes up to the first unit >= U+00FF, then FF and big-endian UTF-16.
std::string EncodeWideString(std::wstring_view s);
std::wstring DecodeWideString(std::string_view bytes);

std::int64_t DecodeInteger(const RawField& f);
bool DecodeBoolean(const RawField& f);
double DecodeDouble(const RawField& f);
float DecodeSingle(const RawField& f);
DateTime DecodeTimeStamp(const RawField& f);
DateTime DecodeDate(const RawField& f);
DateTime DecodeTime(const RawField& f);

// Milliseconds since 1970 (wall clock, no zone) to and from a date-time; 1 ms precision.
std::int64_t DateTimeToUnixMs(DateTime dt);
DateTime UnixMsToDateTime(std::int64_t ms);

// The value of a complete field by its declared type. AnsiString text is in `codePage`. For
// string and stream fields that had more to come, `full` holds all their bytes (the inline part
// and every more_blob chunk). A kind this client cannot use raises UnsupportedValueError.
Value DecodeValue(const RawField& f, int type, int subType, unsigned codePage, const std::string* full = nullptr);

// What a value decoded from this field holds in memory, near enough to bound what a reply may
// make the client hold.
std::size_t HeldSize(const RawField& f, const Value& v);

// Whether the declared type carries string or stream bytes (and so may need more_blob).
bool IsChunkedType(int type);

}  // namespace datasnap
