/*
 * Converts values to and from the binary fields of a row. RowWriter appends to one buffer, so its
 * calls must come in the order the fields are to lie in. RowReader walks such a buffer and cuts
 * out each RawField without interpreting it, because a header alone does not tell a number from a
 * short string. DecodeValue then picks the decoder from the declared type. Bytes that break the
 * format raise ProtocolError, while an unknown type raises UnsupportedValueError after its field
 * has been consumed. When writing, dates and times first become milliseconds since 1970.
 */
#include "RowCodec.h"

#include <cmath>
#include <cstring>

#include "CodePage.h"
#include "DsError.h"
#include "base/DateTime.h"
#include "base/Json.h"
#include "base/Utf.h"

namespace datasnap {

namespace {

[[noreturn]] void BadField(const std::wstring& what) {
  throw ProtocolError(L"Malformed value in a row: " + what + L".");
}

constexpr std::uint8_t kNull = 0xC0;
// A tiny field keeps its length in the low five header bits, so it carries at most 31 bytes; a big
// field has a two-byte length after the header.
constexpr std::uint8_t kTiny = 0x20;
constexpr std::uint8_t kBig = 0x10;
constexpr std::uint8_t kPositive = 0x40;  // numbers: non-negative; strings: incomplete
constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kUnixEpochDays = 25569;

std::uint64_t BigEndian(std::string_view bytes) {
  std::uint64_t v = 0;
  for (unsigned char c : bytes) v = (v << 8) | c;
  return v;
}

void AppendBigEndian(std::string& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Sign and magnitude: the header holds the sign flag and the byte count, then come the significant
// bytes, high byte first. 300 becomes 62 01 2C, -5 becomes 21 05, and 0 is the single byte 60.
std::string PackedInt(std::int64_t value) {
  const bool nonNegative = value >= 0;
  // Negating in unsigned arithmetic keeps INT64_MIN defined; its magnitude, 2^63, does not fit a
  // signed 64-bit integer.
  std::uint64_t magnitude = nonNegative ? static_cast<std::uint64_t>(value) : 0 - static_cast<std::uint64_t>(value);
  int n = 0;
  for (std::uint64_t m = magnitude; m != 0; m >>= 8) ++n;
  std::string out;
  out.push_back(static_cast<char>(kTiny | (nonNegative ? kPositive : 0) | n));
  AppendBigEndian(out, magnitude, n);
  return out;
}

// Rounds toward negative infinity where C++ division rounds toward zero: -1 by 1000 gives -1, not
// 0. The remainder taken from it is therefore never negative for a positive divisor, which the
// code for moments before 1970 relies on.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

void RowWriter::Null() { out_.push_back(static_cast<char>(kNull)); }

void RowWriter::Int(std::int64_t value) { out_ += PackedInt(value); }

// The value lies wholly in the header: a tiny field of length zero whose kPositive bit is the
// boolean.
void RowWriter::Boolean(bool value) { out_.push_back(static_cast<char>(value ? 0x60 : 0x20)); }

// Sends the IEEE bits high byte first without their trailing zero bytes, which DecodeDouble puts
// back. 1.0 is 3FF0000000000000 and becomes 62 3F F0; 0.0 becomes the single byte 60.
void RowWriter::Double(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  std::string be;
  AppendBigEndian(be, bits, 8);
  while (!be.empty() && be.back() == 0) be.pop_back();
  const bool signClear = (bits >> 63) == 0;
  out_.push_back(static_cast<char>(kTiny | (signClear ? kPositive : 0) | be.size()));
  out_ += be;
}

void RowWriter::Single(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  std::string be;
  AppendBigEndian(be, bits, 4);
  while (!be.empty() && be.back() == 0) be.pop_back();
  const bool signClear = (bits >> 31) == 0;
  out_.push_back(static_cast<char>(kTiny | (signClear ? kPositive : 0) | be.size()));
  out_ += be;
}

// Writes the inline part and returns what did not fit, empty if all did. With 70000 bytes the
// header is 50, the length FF FF, and the last 4465 bytes are returned. An empty value takes the
// tiny form even when alwaysBig is set.
std::string RowWriter::Chunked(std::string_view encoded, bool alwaysBig) {
  if (encoded.empty()) {
    out_.push_back(static_cast<char>(kTiny));
    return {};
  }
  if (!alwaysBig && encoded.size() <= 31) {
    out_.push_back(static_cast<char>(kTiny | encoded.size()));
    out_ += encoded;
    return {};
  }
  const std::size_t inlineSize = std::min(encoded.size(), kMaxInline);
  const bool more = inlineSize < encoded.size();
  out_.push_back(static_cast<char>(kBig | (more ? kPositive : 0)));
  AppendBigEndian(out_, inlineSize, 2);
  out_ += encoded.substr(0, inlineSize);
  return std::string(encoded.substr(inlineSize));
}

std::string RowWriter::WideString(std::wstring_view value) { return Chunked(EncodeWideString(value), false); }

std::string RowWriter::Stream(std::string_view bytes) { return Chunked(bytes, true); }

std::string RowWriter::AnsiString(std::string_view bytes) { return Chunked(bytes, true); }

void RowWriter::Json(std::string_view utf8) {
  if (utf8.size() > 0x7FFFFFFF) throw DataSnapError(L"JSON value too large.");
  out_.push_back(static_cast<char>(0x40));
  AppendBigEndian(out_, utf8.size(), 4);
  out_ += utf8;
}

void RowWriter::Callback() { out_.push_back(0x02); }

// A field within a field: the packed whole seconds in milliseconds, then four bytes of nanoseconds
// if there is a fraction. 1500 ms gives 27, then 62 03 E8, then 1D CD 65 00. Flooring keeps the
// fraction non-negative, so -1 ms is sent as -1000 plus 999.
void RowWriter::TimeStamp(DateTime value) {
  const std::int64_t ms = DateTimeToUnixMs(value);
  const std::int64_t millis = ms - FloorDiv(ms, 1000) * 1000;
  std::string inner = PackedInt(ms - millis);
  if (millis != 0) AppendBigEndian(inner, static_cast<std::uint64_t>(millis) * 1000000u, 4);
  out_.push_back(static_cast<char>(kTiny | inner.size()));
  out_ += inner;
}

void RowWriter::Date(DateTime value) {
  // year*512 + month*32 + day of the civil date.
  const std::int64_t days = FloorDiv(DateTimeToUnixMs(value), kMsPerDay);
  // Days since 1970-01-01 to a civil date (proleptic Gregorian).
  const std::int64_t z = days + 719468;
  // An era is 400 years, or 146097 days. Years here start on 1 March, which puts the leap day last
  // and keeps the month lengths regular. For 1970-01-01, z is 719468, era 4, yoe 369 and doy 306.
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
  // next civil year; hence the added 1 in y.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  // 15 March 2024 is sent as 2024 * 512 + 3 * 32 + 15 = 1036399.
  Int(y * 512 + m * 32 + d);
}

// Drops the day and sends milliseconds since midnight, always 0 to 86399999, also for dates before
// 1970.
void RowWriter::Time(DateTime value) {
  const std::int64_t ms = DateTimeToUnixMs(value);
  Int(ms - FloorDiv(ms, kMsPerDay) * kMsPerDay);
}

std::string_view RowReader::Take(std::size_t n) {
  // pos_ never passes the end, so this subtraction cannot wrap, whereas pos_ + n could for a huge
  // n.
  if (bytes_.size() - pos_ < n) BadField(L"field runs past the end of its row");
  const std::string_view v = bytes_.substr(pos_, n);
  pos_ += n;
  return v;
}

// The order of the tests matters. A tiny field's length can set the kBig bit, as in 30 for 16
// bytes, so kTiny must be tested before kBig and the exact header values. The returned data is a
// view into the row's bytes, which must outlive the RawField.
RawField RowReader::Next() {
  RawField f;
  f.header = static_cast<std::uint8_t>(Take(1)[0]);
  const std::uint8_t h = f.header;
  if (h & 0x80) {
    f.kind = RawField::Kind::Null;
  } else if (h & kTiny) {
    f.kind = RawField::Kind::Tiny;
    // For a number this same bit is the sign, so `more` means an incomplete value only when the
    // declared type is a string or stream.
    f.more = (h & kPositive) != 0;
    f.data = Take(h & 0x1F);
  } else if (h == 0x02) {
    f.kind = RawField::Kind::Callback;
  } else if (h & kBig) {
    f.kind = RawField::Kind::Big;
    f.more = (h & kPositive) != 0;
    f.data = Take(BigEndian(Take(2)));
  } else if (h == 0x40) {
    f.kind = RawField::Kind::Json;
    const std::uint64_t n = BigEndian(Take(4));
    // Clamping to one more than the whole buffer makes Take refuse an oversized length, and keeps
    // the cast from cutting it to a small one where size_t has 32 bits.
    f.data = Take(static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes_.size() + 1)));
  } else if (h == 0x08) {
    f.kind = RawField::Kind::BlobHeader;
    // A blob header carries no inline bytes, only the total, so all of its content has to be
    // fetched with more_blob.
    f.more = true;
    f.blobTotal = static_cast<std::uint32_t>(BigEndian(Take(4)));
  } else if (h == 0x00) {
    f.kind = RawField::Kind::Legacy;
    const std::size_t end = bytes_.find('\0', pos_);
    if (end == std::string_view::npos) BadField(L"unterminated string");
    f.data = Take(end - pos_);
    Take(1);
  } else {
    BadField(L"unknown field header " + std::to_wstring(h));
  }
  return f;
}

// The text "A" followed by U+20AC becomes 41 FF 20 AC. Once the marker is written, the remaining
// units all take two bytes, even those that would fit in one.
std::string EncodeWideString(std::wstring_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    const unsigned c = static_cast<unsigned>(s[i]) & 0xFFFF;
    // U+00FF itself must go to the wide part, since its single byte would read as the marker.
    if (c >= 0xFF) break;
    out.push_back(static_cast<char>(c));
  }
  if (i < s.size()) {
    out.push_back(static_cast<char>(0xFF));
    for (; i < s.size(); ++i) AppendBigEndian(out, static_cast<unsigned>(s[i]) & 0xFFFF, 2);
  }
  return out;
}

std::wstring DecodeWideString(std::string_view bytes) {
  std::wstring s;
  s.reserve(bytes.size());
  std::size_t i = 0;
  for (; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0xFF) break;
    s.push_back(static_cast<wchar_t>(c));
  }
  if (i < bytes.size()) {
    ++i;
    if ((bytes.size() - i) % 2 != 0) BadField(L"odd number of bytes after the wide-string marker");
    for (; i < bytes.size(); i += 2)
      s.push_back(static_cast<wchar_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                       static_cast<unsigned char>(bytes[i + 1])));
  }
  return s;
}

std::int64_t DecodeInteger(const RawField& f) {
  if (f.kind != RawField::Kind::Tiny || f.data.size() > 8) BadField(L"bad integer");
  const std::uint64_t magnitude = BigEndian(f.data);
  if (f.header & kPositive) {
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) BadField(L"integer out of range");
    return static_cast<std::int64_t>(magnitude);
  }
  // The negative side reaches one further than the positive: a magnitude of 2^63 is INT64_MIN.
  if (magnitude > (std::uint64_t{1} << 63)) BadField(L"integer out of range");
  return static_cast<std::int64_t>(0 - magnitude);
}

// Only the sign bit counts; payload bytes, if there are any, are ignored.
bool DecodeBoolean(const RawField& f) {
  if (f.kind != RawField::Kind::Tiny) BadField(L"bad boolean");
  return (f.header & kPositive) != 0;
}

double DecodeDouble(const RawField& f) {
  if (f.kind != RawField::Kind::Tiny || f.data.size() > 8) BadField(L"bad floating-point value");
  // Moves the bytes that were sent back to the top, so the dropped zero bytes reappear below them:
  // 3F F0 is shifted left by 48 bits.
  const std::uint64_t bits = f.data.empty() ? 0 : BigEndian(f.data) << (8 * (8 - f.data.size()) % 64);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

float DecodeSingle(const RawField& f) {
  if (f.kind != RawField::Kind::Tiny || f.data.size() > 4) BadField(L"bad floating-point value");
  std::uint32_t bits = f.data.empty() ? 0 : static_cast<std::uint32_t>(BigEndian(f.data) << (8 * (4 - f.data.size())));
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

std::int64_t DateTimeToUnixMs(DateTime dt) {
  // NaN, infinities and far-off dates stop here, before the conversions to integer below, which
  // could not represent them.
  if (!std::isfinite(dt.days) || std::fabs(dt.days) > 3e6) throw DataSnapError(L"Date-time value out of range.");
  // The integer part is the day; the fraction is the time of day, also for dates before 1899.
  const double whole = std::trunc(dt.days);
  std::int64_t days = static_cast<std::int64_t>(whole);
  std::int64_t msOfDay = std::llround(std::fabs(dt.days - whole) * kMsPerDay);
  if (msOfDay >= kMsPerDay) {
    msOfDay -= kMsPerDay;
    days += dt.days < 0 ? -1 : 1;
  }
  return (days - kUnixEpochDays) * kMsPerDay + msOfDay;
}

DateTime UnixMsToDateTime(std::int64_t ms) {
  const std::int64_t unixDays = FloorDiv(ms, kMsPerDay);
  const std::int64_t msOfDay = ms - unixDays * kMsPerDay;
  const std::int64_t days = unixDays + kUnixEpochDays;
  const double frac = static_cast<double>(msOfDay) / kMsPerDay;
  // The fraction is a time of day that counts away from zero, so it is subtracted on negative
  // days: 06:00 on day -1 is -1.25, not -0.75.
  return DateTime{days < 0 ? static_cast<double>(days) - frac : static_cast<double>(days) + frac};
}

DateTime DecodeTimeStamp(const RawField& f) {
  if (f.kind != RawField::Kind::Tiny) BadField(L"bad time stamp");
  RowReader inner(f.data);
  std::int64_t ms = DecodeInteger(inner.Next());
  // Checked before the nanoseconds are added: near the ends of Int64 the sum would overflow.
  constexpr std::int64_t kLimit = kMsPerDay * 4000000;
  if (ms > kLimit || ms < -kLimit) BadField(L"time stamp out of range");
  // What follows the packed milliseconds is the optional 4-byte nanosecond part.
  const std::size_t used = 1 + (static_cast<std::uint8_t>(f.data[0]) & 0x1F);
  if (f.data.size() == used + 4) {
    const std::uint64_t nanos = BigEndian(f.data.substr(used, 4));
    if (nanos >= 1000000000u) BadField(L"bad time stamp");
    // Anything finer than a millisecond is cut off, not rounded.
    ms += static_cast<std::int64_t>(nanos / 1000000u);
  } else if (f.data.size() != used) {
    BadField(L"bad time stamp");
  }
  return UnixMsToDateTime(ms);
}

DateTime DecodeDate(const RawField& f) {
  const std::int64_t packed = DecodeInteger(f);
  // A day the month does not have (31 February) is refused, not carried into the next month.
  if (packed < 0 || packed / 512 > 9999) BadField(L"bad date");
  // Undoes the packing of RowWriter::Date: 1036399 gives year 2024, month 3 and day 15.
  const int year = static_cast<int>(packed / 512);
  const int month = static_cast<int>(packed / 32 % 16);
  const int day = static_cast<int>(packed % 32);
  TDateTime days = 0;
  if (!TryEncodeDate(year, month, day, days)) BadField(L"bad date");
  return DateTime{days};
}

DateTime DecodeTime(const RawField& f) {
  const std::int64_t ms = DecodeInteger(f);
  if (ms < 0 || ms >= kMsPerDay) BadField(L"bad time");
  return DateTime{static_cast<double>(ms) / kMsPerDay};
}

// DecodeField asks for more_blob only when this returns true. Without the test, a non-negative
// number, whose sign bit also sets `more`, would trigger a fetch.
bool IsChunkedType(int type) {
  switch (type) {
    case dbx::kAnsiString: case dbx::kWideString: case dbx::kBlob: case dbx::kBytes:
    case dbx::kVarBytes: case dbx::kBinaryBlob:
      return true;
    default:
      return false;
  }
}

Value DecodeValue(const RawField& f, int type, int subType, unsigned codePage, const std::string* full) {
  if (f.kind == RawField::Kind::Null) return std::monostate{};
  // Text and byte types read through this; the integer, floating-point, date and time decoders
  // take the field itself, because their `more` bit is a sign. Bytes in `full` replace the inline
  // part, and a value still flagged incomplete without them is refused.
  auto payload = [&]() -> std::string_view {
    if (full) return *full;
    if (f.more) BadField(L"incomplete value");
    if (f.kind != RawField::Kind::Tiny && f.kind != RawField::Kind::Big && f.kind != RawField::Kind::Legacy)
      BadField(L"value of the wrong shape for its type");
    return f.data;
  };
  switch (type) {
    case dbx::kWideString:
      return DecodeWideString(payload());
    case dbx::kAnsiString:
      // Code-page bytes; data-set columns of string, fixed-char and GUID kinds arrive this way.
      return CodePageToUtf16(codePage, payload());
    case dbx::kTimeStampOffset:
      // Sent as its formatted text.
      return DecodeWideString(payload());
    case dbx::kBlob:
      if (subType == dbx::kWideMemo) return DecodeWideString(payload());
      [[fallthrough]];
    case dbx::kBytes: case dbx::kVarBytes: case dbx::kBinaryBlob: {
      const std::string_view p = payload();
      return Bytes(p.begin(), p.end());
    }
    case dbx::kBoolean:
      return DecodeBoolean(f);
    case dbx::kInt8: case dbx::kInt16: case dbx::kInt32: case dbx::kUInt8: case dbx::kUInt16: {
      const std::int64_t v = DecodeInteger(f);
      if (v < INT32_MIN || v > INT32_MAX) BadField(L"integer out of range");
      return static_cast<std::int32_t>(v);
    }
    case dbx::kInt64: case dbx::kUInt32: case dbx::kUInt64:
      return DecodeInteger(f);
    case dbx::kDouble:
      if (subType == dbx::kSingleSub) return static_cast<double>(DecodeSingle(f));
      return DecodeDouble(f);
    case dbx::kSingle:
      return static_cast<double>(DecodeSingle(f));
    case dbx::kBcd: case dbx::kCurrency: {
      // US-format decimal text.
      const std::wstring text = DecodeWideString(payload());
      std::string narrow(text.begin(), text.end());
      char* end = nullptr;
      const double v = std::strtod(narrow.c_str(), &end);
      // strtod has to consume the whole text. Empty text needs its own test, since there the end
      // pointer equals the start and the comparison alone would pass.
      if (narrow.empty() || end != narrow.c_str() + narrow.size()) BadField(L"bad decimal text");
      return v;
    }
    case dbx::kDate:
      return DecodeDate(f);
    case dbx::kTime:
      return DecodeTime(f);
    case dbx::kDateTime: case dbx::kTimeStamp:
      return DecodeTimeStamp(f);
    case dbx::kJsonValue: {
      if (f.kind != RawField::Kind::Json) BadField(L"bad JSON value");
      auto j = base::TryParseJson(f.data);
      if (!j) BadField(L"bad or too deeply nested JSON text");
      return std::move(*j);
    }
    case dbx::kTable:
      // The reader travels separately; its handle here is of no use.
      return std::monostate{};
    case dbx::kCallback:
      return std::monostate{};
    default:
      // The field was read whole, so the stream is still in step: only this call fails.
      throw UnsupportedValueError(L"The server sent a value of type " + std::to_wstring(type) +
                                  L", which this client cannot read.");
  }
}

// DecodeField charges this amount to the request. Strings and byte values are measured on the
// decoded value, so parts fetched with more_blob count too; JSON is estimated from its text, 800
// bytes for 100.
std::size_t HeldSize(const RawField& f, const Value& v) {
  std::size_t payload = 0;
  if (auto* s = std::get_if<std::wstring>(&v)) payload = s->size() * sizeof(wchar_t);
  else if (auto* b = std::get_if<Bytes>(&v)) payload = b->size();
  // A parsed JSON value takes a node (16 bytes or more) for as little as two bytes of text.
  else if (std::holds_alternative<nlohmann::json>(v)) payload = f.data.size() * 8;
  return sizeof(Value) + payload;
}

}  // namespace datasnap
