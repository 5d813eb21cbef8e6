// Row codec, tokenizer and filter against the byte examples of the wire notes.
#include <gtest/gtest.h>

#include "MemoryChannel.h"
#include "base/DateTime.h"
#include "datasnap/CodePage.h"
#include "datasnap/DsError.h"
#include "datasnap/FilterChannel.h"
#include "datasnap/RowCodec.h"
#include "datasnap/Tokenizer.h"

using namespace datasnap;

namespace {

// Runs write on a fresh RowWriter and returns the bytes as spaced hex, so that a failed comparison
// can be read byte by byte.
template <typename F>
std::string Field(F write) {
  RowWriter w;
  write(w);
  return Hex(w.Bytes());
}

// Decodes bytes that must hold exactly one field. They are copied into a static so that they
// outlive the call in case the field refers to them; the next call overwrites them, so use one
// field before asking for another.
RawField One(const std::string& bytes) {
  static std::string keep;
  keep = bytes;
  RowReader r(keep);
  RawField f = r.Next();
  EXPECT_TRUE(r.AtEnd());
  return f;
}

// 2024-03-15 10:20:30.123 as days since 1899-12-30.
constexpr double kStamp = 45366.0 + (10 * 3600 + 20 * 60 + 30.123) / 86400.0;

}  // namespace

// The high digit of the header gives the sign, 6 for zero and above and 2 for negative, and the
// low digit the number of magnitude bytes, high byte first without leading zeros. So 300 is 62 01
// 2C, and zero is the header alone. INT64_MIN has the magnitude 2^63, which needs all eight bytes.
TEST(RowCodec, IntegersMatchTheNotes) {
  const struct { std::int64_t v; const char* hex; } cases[] = {
      {5, "61 05"}, {-5, "21 05"}, {0, "60"}, {300, "62 01 2C"},
      {-2147483648LL, "24 80 00 00 00"}, {4294967296LL, "65 01 00 00 00 00"},
      {INT64_MIN, "28 80 00 00 00 00 00 00 00"}, {INT64_MAX, "68 7F FF FF FF FF FF FF FF"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Field([&](RowWriter& w) { w.Int(c.v); }), c.hex) << c.v;
    EXPECT_EQ(DecodeInteger(One(Unhex(c.hex))), c.v) << c.v;
  }
}

// A double travels as its IEEE bytes, high byte first, with trailing zero bytes dropped: 1.0 is 3F
// F0 00 00 00 00 00 00 and shrinks to two bytes, while 0.1 needs all eight. The header carries the
// sign, yet the bytes keep their own sign bit, as C0 04 for -2.5 shows.
TEST(RowCodec, DoublesBooleansAndSingles) {
  const struct { double v; const char* hex; } cases[] = {
      {1.0, "62 3F F0"}, {-2.5, "22 C0 04"}, {0.1, "68 3F B9 99 99 99 99 99 9A"}, {0.0, "60"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Field([&](RowWriter& w) { w.Double(c.v); }), c.hex);
    EXPECT_EQ(DecodeDouble(One(Unhex(c.hex))), c.v);
  }
  // A boolean is a header with no data, where the sign digit alone tells true from false.
  EXPECT_EQ(Field([](RowWriter& w) { w.Boolean(true); }), "60");
  EXPECT_EQ(Field([](RowWriter& w) { w.Boolean(false); }), "20");
  EXPECT_FALSE(DecodeBoolean(One(Unhex("20"))));
  // Only the round trip is checked for a single, not its bytes.
  EXPECT_EQ(DecodeSingle(One(Unhex(Field([](RowWriter& w) { w.Single(-1.5f); })))), -1.5f);
}

TEST(RowCodec, WideStringsMatchTheNotes) {
  const struct { std::wstring v; const char* hex; } cases[] = {
      {L"Hi", "22 48 69"}, {L"\u00e9", "21 E9"}, {L"\u20ac", "23 FF 20 AC"},
      {L"a\u0416b", "26 61 FF 04 16 00 62"}, {L"", "20"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Field([&](RowWriter& w) { w.WideString(c.v); }), c.hex);
    EXPECT_EQ(std::get<std::wstring>(DecodeValue(One(Unhex(c.hex)), dbx::kWideString, 0, kDefaultAnsiCodePage)), c.v);
  }
  const std::wstring forty(40, L'x');
  // Forty bytes do not fit the short header, so 10 is followed by a two-byte length, 00 28. The
  // first eight characters of the hex are those three bytes.
  EXPECT_EQ(Field([&](RowWriter& w) { w.WideString(forty); }).substr(0, 8), "10 00 28");
  // Chinese text and a character outside the BMP survive the FF scheme.
  const std::wstring cjk = L"\u661f\u6d77\u7f51\u5496 ok \U0001F600";
  EXPECT_EQ(DecodeWideString(EncodeWideString(cjk)), cjk);
  // After the FF only half a unit is left, which must fail rather than be dropped.
  EXPECT_THROW(DecodeWideString(Unhex("61 FF 04")), ProtocolError);
}

TEST(RowCodec, LongValuesSplitForMoreBlob) {
  RowWriter w;
  const std::string big(kMaxInline + 10, 'z');
  // Stream writes the first kMaxInline bytes and returns the rest, which the caller has to send
  // separately.
  const std::string rest = w.Stream(big);
  EXPECT_EQ(rest.size(), 10u);
  RawField f = One(w.Bytes());
  // 50 is the long header 10 with the bit 40 added to say that more follows.
  EXPECT_EQ(f.header, 0x50);
  EXPECT_TRUE(f.more);
  EXPECT_EQ(f.data.size(), kMaxInline);
  // Stream uses the long header even for three bytes; only an empty value falls back to 20.
  EXPECT_EQ(Field([](RowWriter& w) { w.Stream(std::string("\xAA\xBB\xCC", 3)); }), "10 00 03 AA BB CC");
  EXPECT_EQ(Field([](RowWriter& w) { w.Stream({}); }), "20");
}

TEST(RowCodec, DatesAndTimesMatchTheNotes) {
  // 2B announces 11 bytes: the integer field 66 with six bytes, 1710498030000 ms since 1970 for
  // the whole second, then four bytes of nanoseconds, 07 54 D4 C0 = 123000000. Without a fraction
  // the nanoseconds are left out and the header is 27.
  EXPECT_EQ(Field([](RowWriter& w) { w.TimeStamp(DateTime{kStamp}); }), "2B 66 01 8E 41 A0 A1 B0 07 54 D4 C0");
  EXPECT_EQ(Field([](RowWriter& w) { w.TimeStamp(DateTime{45366.0 + (10 * 3600 + 20 * 60 + 30) / 86400.0}); }),
            "27 66 01 8E 41 A0 A1 B0");
  EXPECT_NEAR(DecodeTimeStamp(One(Unhex("2B 66 01 8E 41 A0 A1 B0 07 54 D4 C0"))).days, kStamp, 1e-9);
  // 0F D0 6F is 1036399 = 2024 * 512 + 3 * 32 + 15. The half day in 45366.5 is lost, so decoding
  // gives 45366.
  EXPECT_EQ(Field([](RowWriter& w) { w.Date(DateTime{45366.5}); }), "63 0F D0 6F");
  EXPECT_EQ(DecodeDate(One(Unhex("63 0F D0 6F"))).days, 45366.0);
  const double time = (13 * 3600 + 45 * 60 + 30.25) / 86400.0;
  // A time is its milliseconds since midnight: 13:45:30.25 is 49530250, or 02 F3 C5 8A.
  EXPECT_EQ(Field([&](RowWriter& w) { w.Time(DateTime{time}); }), "64 02 F3 C5 8A");
  EXPECT_NEAR(DecodeTime(One(Unhex("64 02 F3 C5 8A"))).days, time, 1e-9);
  // Before 1899-12-30 the fraction still counts forward within its day.
  for (double d : {-1.25, -700000.75, 0.0, 2.999999}) {
    RowWriter w;
    w.TimeStamp(DateTime{d});
    // 1e-8 of a day is a little under one millisecond.
    EXPECT_NEAR(DecodeTimeStamp(One(w.Bytes())).days, d, 1e-8) << d;
  }
}

TEST(RowCodec, DatesTheMonthLacksFail) {
  // A packed date is year * 512 + month * 32 + day; an impossible day must not roll into the next month.
  const struct { int y, m, d; bool ok; } cases[] = {
      {2024, 2, 29, true},  {2000, 2, 29, true},  {2024, 12, 31, true}, {1, 1, 1, true},
      {2023, 2, 29, false}, {1900, 2, 29, false}, {2024, 2, 30, false}, {2024, 2, 31, false},
      {2024, 4, 31, false}, {2024, 13, 1, false}, {2024, 0, 1, false},  {2024, 1, 0, false},
  };
  for (const auto& c : cases) {
    RowWriter w;
    // Packs the parts by hand with Int, because the encoder starts from a day number and could not
    // name an impossible date. 30 February 2024 becomes 1036382.
    w.Int(c.y * 512 + c.m * 32 + c.d);
    const RawField f = One(w.Bytes());
    if (c.ok) {
      EXPECT_EQ(DecodeDate(f).days, EncodeDate(c.y, c.m, c.d)) << c.y << "-" << c.m << "-" << c.d;
    } else {
      EXPECT_THROW(DecodeDate(f), ProtocolError) << c.y << "-" << c.m << "-" << c.d;
    }
  }
}

TEST(RowCodec, JsonValueAndCallback) {
  // JSON has the header 40 and a four-byte length, here 7 for the seven characters of the text.
  EXPECT_EQ(Field([](RowWriter& w) { w.Json(R"({"a":1})"); }), "40 00 00 00 07 7B 22 61 22 3A 31 7D");
  const Value v = DecodeValue(One(Unhex("40 00 00 00 07 7B 22 61 22 3A 31 7D")), dbx::kJsonValue, 0, kDefaultAnsiCodePage);
  EXPECT_EQ(std::get<nlohmann::json>(v)["a"], 1);
  // A callback sends no data, only the header that marks its place.
  EXPECT_EQ(Field([](RowWriter& w) { w.Callback(); }), "02");
  // Nesting is capped as in the message stream, so copying or writing the value cannot
  // exhaust the stack.
  for (const auto& [depth, ok] : {std::pair{64, true}, std::pair{65, false}, std::pair{10000, false}}) {
    RowWriter w;
    // Builds nothing but nested arrays, so the number of brackets is the depth; 64 is the deepest
    // that passes.
    w.Json(std::string(depth, '[') + std::string(depth, ']'));
    if (ok) EXPECT_NO_THROW(DecodeValue(One(w.Bytes()), dbx::kJsonValue, 0, kDefaultAnsiCodePage)) << depth;
    else EXPECT_THROW(DecodeValue(One(w.Bytes()), dbx::kJsonValue, 0, kDefaultAnsiCodePage), ProtocolError) << depth;
  }
  // C0 is null whatever the column type, and differs from the empty string, which is 20.
  EXPECT_TRUE(IsNull(DecodeValue(One(Unhex("C0")), dbx::kWideString, 0, kDefaultAnsiCodePage)));
}

TEST(RowCodec, HostileFieldsFail) {
  const struct { const char* hex; int type; } cases[] = {
      {"10 FF FF 41", dbx::kWideString},        // big length past the row
      {"40 7F FF FF FF 7B", dbx::kJsonValue},    // JSON length past the row
      {"25 01 02", dbx::kInt32},                  // tiny length past the row
      {"69 01 02 03 04 05 06 07 08 09", dbx::kInt64},  // nine magnitude bytes
      {"65 01 00 00 00 00", dbx::kInt32},         // does not fit 32 bits
      {"40 00 00 00 02 7B 7B", dbx::kJsonValue},  // not JSON
      {"04", dbx::kWideString},                   // unknown header
      {"00 41 42", dbx::kWideString},             // unterminated legacy string
      // milliseconds at the top of Int64 plus 999 ms of nanoseconds: out of range, no overflow
      {"2D 68 7F FF FF FF FF FF FF FF 3B 9A C9 FF", dbx::kTimeStamp},
      {"2D 28 80 00 00 00 00 00 00 00 3B 9A C9 FF", dbx::kDateTime},
  };
  for (const auto& c : cases) {
    const std::string bytes = Unhex(c.hex);
    // Reading and decoding share the block because a bad length may fail in the reader and a bad
    // value only in DecodeValue. Either way it must be a ProtocolError.
    EXPECT_THROW(
        {
          RowReader r(bytes);
          DecodeValue(r.Next(), c.type, 0, kDefaultAnsiCodePage);
        },
        ProtocolError)
        << c.hex;
  }
}

TEST(RowCodec, AnsiStringsAreCodePageBytes) {
  // "中文ab" in code page 936, always with the big header.
  RowWriter w;
  // In code page 936 the two Chinese characters take two bytes each, D6 D0 and CE C4, so the
  // length is 6 although the text has four characters.
  w.AnsiString(Utf16ToCodePage(936, L"\u4e2d\u6587ab"));
  EXPECT_EQ(Hex(w.Bytes()), "10 00 06 D6 D0 CE C4 61 62");
  EXPECT_EQ(std::get<std::wstring>(DecodeValue(One(w.Bytes()), dbx::kAnsiString, 0, 936)), L"\u4e2d\u6587ab");
  // The code page is the connection's: the same bytes in 1252.
  EXPECT_EQ(std::get<std::wstring>(DecodeValue(One(Unhex("22 E9 41")), dbx::kAnsiString, 0, 1252)), L"\u00e9A");
  // A time stamp with offset travels as its text.
  const std::string offset = Unhex("10 00 1A") + "2024-03-15 10:20:30 +08:00";
  EXPECT_EQ(std::get<std::wstring>(DecodeValue(One(offset), dbx::kTimeStampOffset, 0, 936)),
            L"2024-03-15 10:20:30 +08:00");
}

// The field itself is complete, so only its value is refused. TableReader::Next depends on this
// distinction: on UnsupportedValueError it closes its own reader and keeps the connection.
TEST(RowCodec, UnsupportedKindOfKnownLengthKeepsTheStreamInStep) {
  for (int type : {int(dbx::kVariant), 99}) {
    try {
      DecodeValue(One(Unhex("22 48 69")), type, 0, 936);
      FAIL() << type;
    } catch (const ProtocolError&) {
      FAIL() << "closes the connection for type " << type;
    } catch (const UnsupportedValueError& e) {
      EXPECT_NE(e.Message().find(std::to_wstring(type)), std::wstring::npos);
    }
  }
}

TEST(Tokenizer, ReadsStringsNumbersAndBlocks) {
  // A step of 1 gives one byte per read, so every token and block is split at every place it can
  // be. The first block holds a quote, a brace and a bracket to prove that its bytes are not
  // scanned as tokens.
  MemoryChannel in(std::string("{\"a\\u20AC\xe9\":[-12 ,true,null],\"data\":[3   ,\"}]],[0],[0,],[-2,\x01\x02]}"), 1);
  Tokenizer t(in);
  t.Expect(Tok::LBrace);
  EXPECT_EQ(t.ExpectString(), L"a\u20ac\u00e9");
  t.Expect(Tok::Colon);
  t.Expect(Tok::LBracket);
  EXPECT_EQ(t.ExpectNumber(), -12);
  t.Expect(Tok::Comma);
  EXPECT_TRUE(t.ExpectBoolean());
  t.Expect(Tok::Comma);
  t.Expect(Tok::Null);
  t.Expect(Tok::RBracket);
  t.Expect(Tok::Comma);
  t.ExpectKey(L"data");
  Block b = t.ReadBlock();
  EXPECT_EQ(b.count, 3);
  EXPECT_EQ(b.bytes, "\"}]");
  t.Expect(Tok::Comma);
  EXPECT_TRUE(t.ReadBlock().Last());
  t.Expect(Tok::Comma);
  EXPECT_TRUE(t.ReadBlock().bytes.empty());
  t.Expect(Tok::Comma);
  b = t.ReadBlock();
  // The negative count marks the last block, and its two bytes must still be delivered.
  EXPECT_TRUE(b.Last());
  EXPECT_EQ(b.bytes, "\x01\x02");
  t.Expect(Tok::RBrace);
}

TEST(Tokenizer, RejectsHostileInput) {
  const std::string cases[] = {
      "99999999999999999999",            // number overflow
      "[40000000000,x]",                 // block count beyond the limit
      "[5,ab",                           // block cut short
      "[2ab]",                           // no comma after the count
      "\"\\q\"",                         // bad escape
      "\"\\u12G4\"",                     // bad hex
      "tru",                             // literal cut short
      "@",                               // stray byte
  };
  for (const auto& c : cases) {
    // When the text runs out the channel throws ProtocolError, which is how the inputs cut short
    // fail.
    MemoryChannel in(c);
    Tokenizer t(in);
    EXPECT_THROW(
        {
          if (c[0] == '[') t.ReadBlock();
          else t.Next();
        },
        ProtocolError)
        << c;
  }
}

// A frame begins with a flag byte: 2 for stored and 1 for compressed data. Five bytes are below
// the threshold of 1024 and stay stored, while 5000 are compressed. The limit given to the decoder
// applies to the unpacked size, so 100 fails even though the packed frame is short.
TEST(Filter, ZlibFrameRoundTripAndLimits) {
  const std::string small = "short";
  EXPECT_EQ(ZlibFilterEncode(small, 1024), "\x02short");
  const std::string big(5000, 'q');
  const std::string packed = ZlibFilterEncode(big, 1024);
  EXPECT_EQ(packed[0], 1);
  EXPECT_LT(packed.size(), big.size());
  EXPECT_EQ(ZlibFilterDecode(packed, 1 << 20), big);
  EXPECT_THROW(ZlibFilterDecode(packed, 100), ProtocolError);                      // oversized
  EXPECT_THROW(ZlibFilterDecode(packed.substr(0, packed.size() / 2), 1 << 20), ProtocolError);  // cut
  EXPECT_THROW(ZlibFilterDecode("\x07xyz", 1 << 20), ProtocolError);               // unknown flag
  // Stored frames keep to the limit as well.
  const std::string stored = "\x02" + std::string(100, 's');
  // The flag byte does not count towards the limit: 100 data bytes pass at 100 and fail at 99.
  EXPECT_EQ(ZlibFilterDecode(stored, 100).size(), 100u);
  EXPECT_THROW(ZlibFilterDecode(stored, 99), ProtocolError);
}

TEST(Filter, HandshakeTransparentZlibAndUnknown) {
  {
    // The length 7 is given because the literal holds zero bytes and would otherwise end at the
    // first. The handshake takes five bytes, and the {} after them must reach the reader
    // unchanged.
    MemoryChannel raw(std::string("\x06\x00\x00\x00\x00{}", 7));
    FilterChannel f(raw);
    f.Handshake();
    EXPECT_EQ(raw.written, std::string(5, '\x05'));
    std::uint8_t b;
    f.Read(&b, 1);
    EXPECT_EQ(b, '{');
  }
  {
    const std::string params = R"({"ZLibCompression":{"CompressMoreThan":"1024"}})";
    const std::string frame = ZlibFilterEncode("{\"result\":[]}", 1024);
    // A frame header is 0D and a length whose last byte is appended here, which works because both
    // payloads are shorter than 128 bytes. The first frame carries the filter parameters and the
    // second the data.
    std::string reply = std::string("\x0D\x00\x00\x00", 4) + static_cast<char>(params.size()) + params;
    reply += std::string("\x0D\x00\x00\x00", 4) + static_cast<char>(frame.size()) + frame;
    MemoryChannel raw(reply);
    FilterChannel f(raw);
    f.Handshake();
    EXPECT_TRUE(f.Compressed());
    std::string got(13, '\0');
    ReadExact(f, reinterpret_cast<std::uint8_t*>(got.data()), got.size());
    EXPECT_EQ(got, "{\"result\":[]}");
    f.Write("abc");
    // The length 4 covers the flag 02 and the three bytes of data. The literal is split before abc
    // because those letters are hex digits and would join the \x02 escape.
    EXPECT_EQ(raw.written.substr(raw.written.size() - 9), std::string("\x0D\x00\x00\x00\x04\x02" "abc", 9));
  }
  {
    // A filter the client does not support must end the handshake with an error that names it.
    const std::string params = R"({"PC1":{"Key":"k"}})";
    MemoryChannel raw(std::string("\x0D\x00\x00\x00", 4) + static_cast<char>(params.size()) + params);
    FilterChannel f(raw);
    try {
      f.Handshake();
      FAIL();
    } catch (const ProtocolError& e) {
      EXPECT_NE(e.Message().find(L"\"PC1\""), std::wstring::npos);
    }
  }
}
