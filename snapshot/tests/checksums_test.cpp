// Checksums, identifiers and record layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Checksums.h"
#include "FileId.h"
#include "SnapshotFormat.h"

namespace dth {
namespace {

// Gives two lower-case digits for each byte, so 0x0A 0xFF becomes "0aff". The buffer b holds those
// two digits and the terminator.
std::string Hex(const uint8_t* d, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    s += b;
  }
  return s;
}

std::string Md5Hex(const std::string& text) {
  uint8_t d[16];
  Md5(text.data(), text.size(), d);
  return Hex(d, 16);
}

TEST(Checksums, Md5KnownVectors) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  // These 80 bytes exceed MD5's 64-byte block, so the state must carry over from one block to the
  // next. The three shorter inputs fit in a single block together with their padding.
  EXPECT_EQ(Md5Hex(std::string("1234567890") + "1234567890" + "1234567890" + "1234567890" + "1234567890" +
                   "1234567890" + "1234567890" + "1234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(Checksums, Crc32KnownValuesAndPieces) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  // With no input, the inversion at the start and the one at the end cancel out, which leaves 0.
  EXPECT_EQ(Crc32("", 0), 0u);
  std::vector<uint8_t> data(100000);
  // On its own, i * 7 repeats every 256 bytes. The shifted term adds one more for every 512 bytes,
  // so byte 0 is 0 and byte 512 is 1, and a block read from the wrong place changes the CRC.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  // Pieces of every length around the 16-byte step give the CRC of the whole.
  for (size_t cut : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{65535}}) {
    uint32_t s = Crc32Init();
    s = Crc32Update(s, data.data(), cut);
    // The state passed on is the raw one; only Crc32Final turns it into a CRC. After a cut at
    // 65535, this second piece has 34465 bytes and starts at an odd offset.
    s = Crc32Update(s, data.data() + cut, data.size() - cut);
    EXPECT_EQ(Crc32Final(s), Crc32(data.data(), data.size())) << cut;
  }
}

// Whichever path the processor selects, every length and alignment gives the table's CRC.
TEST(Checksums, Crc32FastPathMatchesTables) {
  // The 64 spare bytes keep the longest read, 0x100000 bytes from offset 7, inside the buffer.
  std::vector<uint8_t> data(0x100000 + 64);
  uint32_t x = 12345;
  for (uint8_t& b : data) {
    // A fixed seed makes any failure repeatable. The byte comes from bits 23 to 30 because the low
    // bits of such a generator repeat after short periods.
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 23);
  }
  for (size_t offset : {size_t{0}, size_t{1}, size_t{7}}) {
    // Sizes 0 to 299 cover inputs too short for a wide step as well as many steps followed by each
    // possible tail. Both routines start from the same arbitrary state, so an update has to honour
    // the state it is given.
    for (size_t size = 0; size < 300; ++size)
      ASSERT_EQ(Crc32Update(0x12345678u, data.data() + offset, size),
                Crc32UpdateTable(0x12345678u, data.data() + offset, size))
          << offset << " " << size;
    EXPECT_EQ(Crc32(data.data() + offset, 0x100000),
              Crc32Final(Crc32UpdateTable(Crc32Init(), data.data() + offset, 0x100000)));
  }
}

TEST(Checksums, ByteWeights) {
  // 0x55 and 0xAA both have four bits set but weigh 1365 and 1450, so a weight depends on which
  // bits are set and not just on how many.
  const std::pair<int, uint32_t> cases[] = {{0x00, 0},    {0x01, 257}, {0x03, 771},  {0x0F, 1807},
                                            {0x55, 1365}, {0x81, 897}, {0xAA, 1450}, {0xFF, 4095}};
  for (auto [b, w] : cases) EXPECT_EQ(kByteWeight[b], w) << b;
}

TEST(Checksums, EntropySums) {
  EXPECT_EQ(EntropySum("abc", 3), 3110u);
  std::vector<uint8_t> ff(0x10000, 0xFF), zero(0x10000, 0);
  // 0x10000 bytes at 4095 (0xFFF) each give 0xFFF0000, which still fits in 32 bits.
  EXPECT_EQ(EntropySum(ff.data(), ff.size()), 0xFFF0000u);
  EXPECT_EQ(EntropySum(zero.data(), zero.size()), 0u);
  // Odd lengths exercise the tail after the 32-byte steps.
  EXPECT_EQ(EntropySum(ff.data(), 33), 33u * 4095);
}

std::string FileIdHex(const wchar_t* path) {
  uint8_t id[16];
  MakeFileId(id, path);
  return Hex(id, 16);
}

TEST(FileId, CaseRulesAndCodePage) {
  EXPECT_EQ(FileIdHex(L"Bin\\Game.exe"), FileIdHex(L"BIN\\GAME.EXE"));
  // Separators are hashed as they stand, so callers must settle on one form before asking for an
  // id.
  EXPECT_NE(FileIdHex(L"bin\\game.exe"), FileIdHex(L"bin/game.exe"));
  // The id is the MD5 of the upper-cased path without its terminator, three bytes here.
  EXPECT_EQ(FileIdHex(L"abc"), Md5Hex("ABC"));
  EXPECT_EQ(FileIdHex(L"Abc"), Md5Hex("ABC"));
  EXPECT_EQ(FileIdHex(L""), Md5Hex(""));
  // Code page 936 spells 存档\a.ini as B4 E6 B5 B5 5C 41 2E 49 4E 49.
  EXPECT_EQ(FileIdHex(L"\u5b58\u6863\\a.ini"), Md5Hex("\xB4\xE6\xB5\xB5\\A.INI"));
  // Only ASCII letters change: a full-width letter keeps its case.
  EXPECT_NE(FileIdHex(L"\uff41"), FileIdHex(L"\uff21"));
}

// The length passed is 2, yet six bytes are hashed: two upper-cased UTF-16 units and a two-byte
// zero. MakeFileId leaves the terminator out, so the two ids of one path differ.
TEST(FileId, AlternateIdHashesUtf16WithTerminator) {
  uint8_t id[16];
  MakeAlternateFileId(id, L"ab", 2);
  const char bytes[] = {'A', 0, 'B', 0, 0, 0};
  uint8_t expected[16];
  Md5(bytes, sizeof bytes, expected);
  EXPECT_EQ(Hex(id, 16), Hex(expected, 16));
}

TEST(RecordLayout, Examples) {
  struct Case {
    uint32_t flags;
    size_t chars;
    uint64_t size;
    uint32_t crc, segmentMap, entropy, subMap, length, segments, subSegments;
  };
  // An offset of 0 means the table is absent. Flag 2 adds the segment map, 4 the entropy table and
  // 8 the sub-segment map, each placed after the one before. The counts fit 1 MiB segments and 64
  // KiB sub-segments, rounded up: 0x100001 bytes give 2 and 17.
  const Case cases[] = {
      {0, 5, 10, 120, 0, 0, 0, 136, 1, 1},                // a.txt
      {0, 5, 0, 120, 0, 0, 0, 136, 1, 1},                 // empty file: one entry
      {0, 5, 0x100000, 120, 0, 0, 0, 136, 1, 16},         // 1 MiB
      {0, 5, 0x100001, 120, 0, 0, 0, 136, 2, 17},         // 1 MiB + 1
      {2, 5, 0x100001, 120, 136, 0, 0, 160, 2, 17},       // with segment map
      {6, 5, 0x100001, 120, 136, 160, 0, 240, 2, 17},     // and entropy table
      {14, 5, 0x100001, 120, 136, 160, 240, 384, 2, 17},  // and sub-segment map
      {1, 1, 0, 0, 0, 0, 0, 112, 0, 0},                   // folder: no tables
  };
  for (const Case& c : cases) {
    RecordLayout l;
    ASSERT_TRUE(ComputeRecordLayout(c.flags, false, c.chars, c.size, &l));
    EXPECT_EQ(l.crc, c.crc) << c.flags << " " << c.size;
    EXPECT_EQ(l.segmentMap, c.segmentMap);
    EXPECT_EQ(l.entropy, c.entropy);
    EXPECT_EQ(l.subSegmentMap, c.subMap);
    EXPECT_EQ(l.length, c.length) << c.flags << " " << c.size;
    EXPECT_EQ(l.segments, c.segments);
    EXPECT_EQ(l.subSegments, c.subSegments);
  }
  RecordLayout l;
  // At 64 KiB each, this size needs 2^48 sub-segments, far beyond 32 bits, so the call has to fail
  // instead of returning a shortened layout.
  EXPECT_FALSE(ComputeRecordLayout(4, false, 1, UINT64_MAX, &l));  // would wrap
}

}  // namespace
}  // namespace dth
