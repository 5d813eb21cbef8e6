// The byte formats of the snapshot pipeline: the base-info record, the exclude filters, the
// folder-move file, record validation and the resource table packet.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "KNetBaseObjectHelp.h"
#include "ResMetadataFiles.h"
#include "ResourceTablePacket.h"

namespace {

// Reads the bytes as unsigned char, since a signed 0xA0 would shift to a negative index; as it
// stands 0xA0 gives digits[10] and digits[0], "a0". A mismatch between two records then prints as
// readable text.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) out += std::string{digits[c >> 4], digits[c & 15]};
  return out;
}

// Drops whatever is not a hex digit before pairing, so the fixtures can be spaced by field or by
// character: "92000000 88000000" gives 8 bytes.
std::string Unhex(const std::string& hex) {
  std::string out;
  std::string digits;
  for (const char c : hex)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  // Pairs are taken from the filtered digits; the bound i + 1 leaves out an odd digit at the end
  // instead of reading past it.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return out;
}

// The record is a fixed part of 136 bytes followed by the name block. For two characters that
// block takes 4 bytes of length, 4 of text and 2 of NUL, 10 in all, so the record has 146 bytes.
// Bytes not replaced below must be zero.
TEST(BaseInfo, TwoCharacterNameGivesTheRecordByteForByte) {
  std::uint8_t id[16];
  for (int i = 0; i < 16; ++i) id[i] = static_cast<std::uint8_t>(0xA0 + i);
  const std::string bytes = knet::BuildBaseInfo(u"游戏", id, 0x0000000500000003ull, 7);
  std::string expected(146, '\0');
  const std::string head = Unhex("92000000 88000000");  // Length 146, ObjVer 136
  expected.replace(0, head.size(), head);
  expected.replace(24, 16, std::string(reinterpret_cast<const char*>(id), 16));
  expected.replace(40, 4, Unhex("88000000"));                  // ResName_p 136
  // A 64-bit value with different halves shows the byte order: the low half 3 comes first, then
  // the high half 5.
  expected.replace(112, 8, Unhex("03000000 05000000"));        // ResSize
  expected.replace(120, 4, Unhex("07000000"));                 // FileCount
  expected.replace(136, 10, Unhex("0a000000 386e 0f62 0000"));  // block: 10, U+6E38 U+620F, NUL
  EXPECT_EQ(Hex(bytes), Hex(expected));

  const auto fields = knet::ParseBaseInfo(bytes);
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->resSize, 0x0000000500000003ull);
  // No time is passed to BuildBaseInfo, so the field reads back as 0.
  EXPECT_EQ(fields->updateTime, 0u);
}

TEST(BaseInfo, ReadChecksSizeAndLengthFirst) {
  std::uint8_t id[16] = {};
  const std::string good = knet::BuildBaseInfo(u"ab", id, 1, 1);
  std::string shortLength = good;
  // The record of "ab" is 146 bytes long, so the upper three bytes of Length are zero and changing
  // the first byte sets the whole value, here to 100. The 200 below works the same way.
  shortLength[0] = 100;  // below the fixed part
  std::string longLength = good;
  longLength[0] = static_cast<char>(200);  // beyond the file
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"empty", ""}, {"fixed part cut", good.substr(0, 135)}, {"Length below 136", shortLength},
               {"Length beyond the file", longLength}};
  for (const auto& c : cases) EXPECT_FALSE(knet::ParseBaseInfo(c.bytes)) << c.name;
  // 136 + 10 is the full record of a two-character name, so this is the counter-check: the
  // undamaged bytes parse, and the failures above come from the damage alone.
  EXPECT_TRUE(knet::ParseBaseInfo(good.substr(0, 136 + 10)));
}

// A path is refused for its form, not for where it would end up: "a/../b" resolves to a folder
// inside and is still refused. One trailing separator is accepted, an empty component in the
// middle is not, and components made of dots and spaces are refused even when they are not exactly
// "..".
TEST(ResImportInfo, FoldersMustStayInsideTheResourceFolder) {
  const struct {
    const wchar_t* path;
    bool safe;
  } cases[] = {{L"old", true},        {L"bin\\data", true},   {L"new game\\", true},  {L"", false},
               {L"..\\outside", false}, {L"a\\..\\..\\b", false}, {L"..", false},      {L"a/../b", false},
               {L"C:\\Windows", false}, {L"\\root", false},      {L"/root", false},    {L"\\\\host\\share", false},
               {L"a:stream", false},    {L". .", false},         {L"...", false},      {L"a\\\\b", false}};
  // The message narrows each wide character to a char, which keeps the text intact because the
  // paths in the table are plain ASCII.
  for (const auto& c : cases) EXPECT_EQ(resmeta::IsSafeRelativeFolder(c.path), c.safe) << std::string(c.path, c.path + wcslen(c.path));
}

TEST(ResImportInfo, ReadsMembersWithOrWithoutBom) {
  // E6 97 A7 is the UTF-8 form of U+65E7, so this also proves that the text is decoded and not
  // widened byte by byte. The unknown member "x" is ignored.
  const auto info = resmeta::ParseResImportInfo("\xEF\xBB\xBF{\"MoveFrom\":\"\xE6\x97\xA7\",\"MoveTo\":\"new\",\"x\":1}");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->moveFrom, L"\u65E7");
  EXPECT_EQ(info->moveTo, L"new");
  // A member of the wrong kind counts as absent and the parse still succeeds; only a root that is
  // no object, or broken JSON, gives no result at all.
  const auto wrongKinds = resmeta::ParseResImportInfo("{\"MoveFrom\":5}");
  ASSERT_TRUE(wrongKinds);
  EXPECT_TRUE(wrongKinds->moveFrom.empty() && wrongKinds->moveTo.empty());
  EXPECT_FALSE(resmeta::ParseResImportInfo("[\"MoveFrom\"]"));
  EXPECT_FALSE(resmeta::ParseResImportInfo("{\"MoveFrom\":"));
}

TEST(ExcludeFilters, WrittenAndReadBackByteForByte) {
  const std::string bytes = resmeta::EncodeExcludeFilters({u"save", u"*.log"});
  // The leading length counts itself: 4 + 8 for "save" + 2 for the separator "|" + 10 for "*.log"
  // + 2 for the NUL is 26, or 0x1a.
  EXPECT_EQ(Hex(bytes), Hex(Unhex("1a000000 7300610076006500 7c00 2a002e006c006f006700 0000")));
  const auto patterns = resmeta::DecodeExcludeFilters(bytes);
  ASSERT_TRUE(patterns);
  EXPECT_EQ(*patterns, (std::vector<std::u16string>{u"save", u"*.log"}));

  std::string noNul = bytes;
  // The last two bytes are the UTF-16 NUL; writing its low byte turns it into the character "x"
  // while the length stays right, so the terminator check alone can refuse it.
  noNul[bytes.size() - 2] = 'x';
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {{"shorter than 6", bytes.substr(0, 5)}, {"shorter than used", bytes.substr(0, bytes.size() - 2)},
                 {"used below 6", Unhex("05000000 0000")}, {"no NUL", noNul}};
  for (const auto& c : damaged) EXPECT_FALSE(resmeta::DecodeExcludeFilters(c.bytes)) << c.name;
  // An empty list must come back as no patterns, not as one empty pattern.
  const auto empty = resmeta::DecodeExcludeFilters(resmeta::EncodeExcludeFilters({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// A file record as the engine writes it: a.txt, 10 bytes, CRC table of one entry.
std::vector<std::uint8_t> FileRecord() {
  // Layout of the 136 bytes: fixed part 0 to 103, name block 104 to 119, CRC table 120 to 131,
  // then 4 bytes of padding up to a multiple of 8. The offsets stored below must agree with these
  // places, since the validation cases each break one of them.
  std::vector<std::uint8_t> r(136, 0);
  knet::WriteU32(&r[0], 136);
  knet::WriteU32(&r[4], 104);
  knet::WriteU32(&r[32], 104);
  knet::WriteU32(&r[36], 0x20);
  knet::WriteU64(&r[56], 10);
  knet::WriteU32(&r[76], 0x100000);
  knet::WriteU32(&r[80], 0x10000);
  knet::WriteU32(&r[84], 120);
  // The name block counts its own length field: 4 + 5 * 2 for "a.txt" + 2 for the NUL is 16, which
  // ends it at 120 where the CRC table starts.
  knet::WriteU32(&r[104], 16);
  const char16_t* name = u"a.txt";
  // Writes the low byte of each UTF-16 unit; the high bytes and the closing NUL are already zero
  // from the fill.
  for (int i = 0; i < 5; ++i) r[108 + 2 * i] = static_cast<std::uint8_t>(name[i]);
  // Again the length includes itself: 4 for the length, 4 for the count and 4 for the single CRC.
  knet::WriteU32(&r[120], 12);
  knet::WriteU32(&r[124], 1);
  knet::WriteU32(&r[128], 0xDEADBEEF);
  return r;
}

// The unchanged record has to pass first; otherwise a throw in the loop would prove nothing about
// the changed field.
TEST(RecordValidation, EachBrokenRuleIsAnAssertionFailure) {
  const auto good = FileRecord();
  EXPECT_NO_THROW(knet::ValidateOldFormatRecord(good.data(), good.size()));
  const auto info = knet::ReadRecordInfo(good.data());
  EXPECT_EQ(info.name, u"a.txt");
  EXPECT_EQ(info.crcCount, 1u);

  // Each value is picked to break its own rule. Length 144 is still a multiple of 8 but exceeds
  // the 136 bytes given; a CRC table at 112 is aligned but lies in the name block; a count of 2
  // would need 16 bytes where the table has 12. The zero at 108 covers four bytes, the first two
  // characters.
  const struct {
    const char* name;
    std::uint32_t offset;
    std::uint32_t value;
  } cases[] = {{"Length not a multiple of 8", 0, 132}, {"Length beyond the view", 0, 144}, {"HeaderSize", 4, 95},
               {"Name_p inside the fixed part", 32, 90}, {"name block too long", 104, 40}, {"name block below 4", 104, 3},
               {"empty name", 108, 0}, {"segment size", 76, 0x200000}, {"sub-segment size", 80, 0x1000},
               {"CRC table over the name", 84, 112}, {"CRC table misaligned", 84, 122}, {"CRC count", 124, 2},
               {"CRC table length", 120, 8}, {"folder with a size", 8, 1}};
  for (const auto& c : cases) {
    // A fresh copy for each case, so that one broken field never adds to the next.
    auto bad = good;
    knet::WriteU32(&bad[c.offset], c.value);
    EXPECT_THROW(knet::ValidateOldFormatRecord(bad.data(), bad.size()), knet::TAssertionFailure) << c.name;
  }
}

TEST(ResourceTable, OneFileRowMatchesTheWorkedExample) {
  restable::TResourceRow row{};
  for (int i = 0; i < 16; ++i) row.fileId[i] = static_cast<std::uint8_t>(i);
  row.fileName = u"a.txt";
  row.fileSize = 5;
  row.attributes = 0x20;
  row.creationTime = row.lastWriteTime = 0x01DA3C457689C000ull;
  row.segmentCount = 1;
  row.segmentSize = 1048576;
  row.lastSegmentSize = 5;
  row.crc32List = "907060870\r\n";
  // The row data follows the column descriptions. In it the name has a 16-bit byte count, 0a 00
  // for five characters, while the CRC list has a 32-bit one, 0b 00 00 00 for the 11 bytes of
  // "907060870\r\n". Numbers are stored low byte first.
  const std::string expected = Unhex(
      "96 19 e0 bd 01 00 00 00 18 00 00 00 0b 00 01 00 00 00 03 00 00 00 0f 01"
      "06 46696c654964 10 00 0b 00 00 00 00 00"
      "09 46696c654372633332 04 00 01 00 00 00 00 00"
      "08 46696c654e616d65 02 00 4a 00 00 00 01 00"
      "05 5749445448 02 00 02 00 08 02"
      "08 46696c6553697a65 08 00 01 00 00 00 00 00"
      "0a 41747472696275746573 04 00 01 00 00 00 00 00"
      "0c 4372656174696f6e54696d65 08 00 0b 00 00 00 00 00"
      "0d 4c6173745772697465 54696d65 08 00 0b 00 00 00 00 00"
      "0c 5365676d656e74436f756e74 04 00 01 00 00 00 00 00"
      "0b 5365676d656e7453697a65 04 00 01 00 00 00 00 00"
      "0f 4c6173745365676d656e7453697a65 04 00 01 00 00 00 00 00"
      "09 4352433332 4c697374 04 00 4b 00 00 00 01 00"
      "07 53554254595045 02 00 49 00 07 00 42696e61727900"
      "00 00"
      "00 00 00 00"
      "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"
      "00 00 00 00"
      "0a 00 61 00 2e 00 74 00 78 00 74 00"
      "05 00 00 00 00 00 00 00 20 00 00 00"
      "00 c0 89 76 45 3c da 01 00 c0 89 76 45 3c da 01"
      "01 00 00 00 00 00 10 00 05 00 00 00"
      "0b 00 00 00 393037303630383730 0d 0a");
  // Checks the typed fixture itself, so a lost digit shows here and not as a wrong packet.
  ASSERT_EQ(expected.size(), 362u);
  EXPECT_EQ(Hex(restable::WriteResourceTable({row})), Hex(expected));
}

TEST(ResourceTable, FolderRowHasNullCrcListAndNoValueForIt) {
  restable::TResourceRow folder{};
  folder.fileName = u"dir";
  const std::string packet = restable::WriteResourceTable({folder});
  // Bytes 22 and 23 hold the offset of the row data, low byte first. In the worked example they
  // are 0f 01, so the data starts at 271.
  const std::size_t data = static_cast<unsigned char>(packet[22]) | static_cast<unsigned char>(packet[23]) << 8;
  // The row of the worked example starts with four zero bytes; here the last of them is 10 because
  // the CRC list is null.
  EXPECT_EQ(Hex(packet.substr(data, 4)), "00000010");
  // status + flags, 16 + 4 + (2 + 6) + 8 + 4 + 8 + 8 + 4 * 3 value bytes, nothing after.
  EXPECT_EQ(packet.size(), data + 4 + 16 + 4 + 8 + 8 + 4 + 8 + 8 + 12);
}

TEST(ResourceTable, LongNamesAreCutAt260Characters) {
  restable::TResourceRow row{};
  row.fileName = std::u16string(300, u'x');
  row.crc32List = "0\r\n";
  const std::string packet = restable::WriteResourceTable({row});
  const std::size_t data = static_cast<unsigned char>(packet[22]) | static_cast<unsigned char>(packet[23]) << 8;
  // The name follows 4 bytes of status and flags, 16 of identifier and 4 of file CRC, and begins
  // with its 16-bit byte count.
  const std::size_t nameAt = data + 4 + 16 + 4;
  // The count is in bytes: 260 characters of 2 bytes are 520, where the uncut name would give 600.
  EXPECT_EQ(static_cast<unsigned char>(packet[nameAt]) | static_cast<unsigned char>(packet[nameAt + 1]) << 8, 520);
}

}  // namespace
