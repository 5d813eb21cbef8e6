/*
 * Decodes, checks and builds binary records held in plain byte buffers. Every number passes
 * through the little-endian readers and writers, so host byte order and alignment do not matter.
 * Snapshot records must pass ValidateOldFormatRecord before ReadRecordInfo, which follows stored
 * offsets largely without checking them. Validation moves front to back, each part having to start
 * at or after the end of the one before, and a broken rule throws. The base-info functions are
 * separate: one builds the record, the other reads two fields back and reports bad lengths with an
 * empty result.
 */
#include "KNetBaseObjectHelp.h"

#include <cstring>

namespace knet {

namespace {
constexpr const char* kUnit = "KNetBaseObjectHelp";
#define KNET_CHECK(cond) KNET_ASSERT(kUnit, cond)
}  // namespace

TAssertionFailure::TAssertionFailure(const char* unit, int line)
    : std::runtime_error(std::string("Assertion failure (") + unit + ", line " + std::to_string(line) + ")") {}

std::uint32_t ReadU32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift, as a promoted int could overflow into the
  // sign bit. Bytes 01 02 00 00 give 513.
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint64_t ReadU64(const std::uint8_t* p) { return ReadU32(p) | std::uint64_t(ReadU32(p + 4)) << 32; }
void WriteU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void WriteU64(std::uint8_t* p, std::uint64_t v) {
  WriteU32(p, static_cast<std::uint32_t>(v));
  WriteU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// The stored length counts its own four bytes, so text starts at offset 4: length 10 holds three
// units, such as "ab" and its NUL. A length beyond available is cut to it, and an odd last byte is
// ignored.
std::u16string NameBlockText(const std::uint8_t* block, std::size_t available) {
  if (available < 4) return {};
  std::size_t length = ReadU32(block);
  if (length > available) length = available;
  std::u16string text;
  for (std::size_t i = 4; i + 1 < length; i += 2) {
    const char16_t c = static_cast<char16_t>(block[i] | block[i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

bool IsReservedId(const std::uint8_t* fileId) {
  // Only the bits of 0x464D are tested in the last word, so 0x0300464D matches as well.
  return ReadU32(fileId) == 0xFFFFFFFFu && ReadU32(fileId + 4) == 0xFFFFFFFFu && ReadU32(fileId + 8) == 0xFFFFFFFFu &&
         (ReadU32(fileId + 12) & 0x464Du) == 0x464Du;
}

std::uint32_t SegmentCount(std::uint64_t size, std::uint32_t segmentSize) {
  // A zero segment size also gives 1, which avoids a division by zero. With segments of 0x100000,
  // a size of 0x100000 gives 1 and 0x100001 gives 2.
  if (size == 0 || segmentSize == 0) return 1;
  return static_cast<std::uint32_t>((size + segmentSize - 1) / segmentSize);
}

bool TableLengthOk(std::uint32_t length, std::uint32_t count, std::uint32_t entrySize) {
  // The 8 bytes are the table's own length and count fields, so 3 entries of 4 bytes need at least
  // 20. The 64-bit product cannot wrap.
  return std::uint64_t(length) >= std::uint64_t(count) * entrySize + 8;
}

namespace {

bool IsBlank(char16_t c) { return c <= u' '; }

// Checks one table at offset: placement, fit, entry count and length. Returns its end.
std::uint64_t CheckTable(const std::uint8_t* record, std::uint32_t length, std::uint32_t offset,
                         std::uint64_t notBefore, std::uint32_t align, std::uint32_t count, std::uint32_t entrySize) {
  // notBefore is the end of the preceding part, which keeps the tables in order and free of
  // overlap.
  KNET_CHECK(offset >= notBefore);
  KNET_CHECK(offset % align == 0);
  // The two header fields must fit before they are read. The sum is 64-bit, so an offset near the
  // 32-bit limit cannot wrap past the test.
  KNET_CHECK(std::uint64_t(offset) + 8 <= length);
  const std::uint32_t tableLength = ReadU32(record + offset);
  KNET_CHECK(std::uint64_t(offset) + tableLength <= length);
  KNET_CHECK(ReadU32(record + offset + 4) == count);
  KNET_CHECK(TableLengthOk(tableLength, count, entrySize));
  return std::uint64_t(offset) + tableLength;
}

}  // namespace

void ValidateOldFormatRecord(const std::uint8_t* record, std::size_t available) {
  // The fixed part must be readable before any field is fetched; the length checked next then
  // bounds every later offset.
  KNET_CHECK(available >= rec::kMinFixedSize);
  const std::uint32_t length = ReadU32(record + rec::kLength);
  KNET_CHECK(length >= rec::kMinFixedSize && length % 8 == 0 && length <= available);
  KNET_CHECK(ReadU32(record + rec::kHeaderSize) >= rec::kMinFixedSize);

  std::uint64_t checkedEnd = rec::kMinFixedSize;
  // Reserved ids skip the name rules, and their tables may start right after the minimum fixed
  // part.
  if (!IsReservedId(record + rec::kFileId)) {
    const std::uint32_t nameP = ReadU32(record + rec::kNameP);
    KNET_CHECK(nameP >= rec::kMinFixedSize);
    KNET_CHECK(std::uint64_t(nameP) + 4 <= length);
    const std::uint32_t blockLength = ReadU32(record + nameP);
    KNET_CHECK(std::uint64_t(nameP) + blockLength <= length);
    KNET_CHECK(blockLength > 3);
    bool hasNul = false;
    for (std::uint32_t i = 4; i + 1 < blockLength && !hasNul; i += 2)
      hasNul = record[nameP + i] == 0 && record[nameP + i + 1] == 0;
    // Checked separately because NameBlockText also accepts text that simply runs to the end of
    // its block.
    KNET_CHECK(hasNul);
    const std::u16string name = NameBlockText(record + nameP, blockLength);
    bool blank = true;
    for (const char16_t c : name) blank = blank && IsBlank(c);
    // Refuses an empty name along with one made only of spaces and control characters.
    KNET_CHECK(!blank);
    checkedEnd = std::uint64_t(nameP) + blockLength;
  }

  if (ReadU32(record + rec::kFlags) & rec::kFolderFlag) {
    // A folder must have no size, segments or tables, so nothing remains to check after this.
    KNET_CHECK(ReadU64(record + rec::kFileSize) == 0 && ReadU32(record + rec::kSegmentSize) == 0 &&
               ReadU32(record + rec::kSubSegmentSize) == 0 && ReadU32(record + rec::kCrc32TableP) == 0 &&
               ReadU32(record + rec::kSegmentMapP) == 0 && ReadU32(record + rec::kEntropyTableP) == 0);
    return;
  }
  KNET_CHECK(ReadU32(record + rec::kSegmentSize) == rec::kSegmentSizeValue);
  KNET_CHECK(ReadU32(record + rec::kSubSegmentSize) == rec::kSubSegmentSizeValue);
  const std::uint64_t size = ReadU64(record + rec::kFileSize);
  // A size of 0x180000 gives 2 segments and 24 sub-segments, so the CRC table needs at least 16
  // bytes and the entropy table 104.
  const std::uint32_t segments = SegmentCount(size, rec::kSegmentSizeValue);
  const std::uint32_t subSegments = SegmentCount(size, rec::kSubSegmentSizeValue);
  std::uint64_t end =
      CheckTable(record, length, ReadU32(record + rec::kCrc32TableP), checkedEnd, 4, segments, 4);
  // Offset 0 means the table is absent, which is allowed here but not for the CRC table. Without a
  // segment map, end stays at the end of the CRC table.
  if (const std::uint32_t p = ReadU32(record + rec::kSegmentMapP)) end = CheckTable(record, length, p, end, 8, segments, 8);
  if (const std::uint32_t p = ReadU32(record + rec::kEntropyTableP)) CheckTable(record, length, p, end, 4, subSegments, 4);
}

TSnapshotRecordInfo ReadRecordInfo(const std::uint8_t* record) {
  TSnapshotRecordInfo info{};
  std::memcpy(info.fileId, record + rec::kFileId, 16);
  const std::uint32_t length = ReadU32(record + rec::kLength);
  const std::uint32_t nameP = ReadU32(record + rec::kNameP);
  // Tested here because validation does not look at the name offset of a reserved record; the name
  // then stays empty.
  if (nameP != 0 && nameP < length) info.name = NameBlockText(record + nameP, length - nameP);
  info.folder = (ReadU32(record + rec::kFlags) & rec::kFolderFlag) != 0;
  info.attributes = ReadU32(record + rec::kAttributes);
  info.creationTime = ReadU64(record + rec::kCreationTime);
  info.lastWriteTime = ReadU64(record + rec::kLastWriteTime);
  info.fileSize = ReadU64(record + rec::kFileSize);
  info.segmentSize = ReadU32(record + rec::kSegmentSize);
  if (!info.folder) {
    const std::uint32_t crcP = ReadU32(record + rec::kCrc32TableP);
    info.crcCount = ReadU32(record + crcP + 4);
    // Points into the record past the table's length and count, without copying, so the record
    // must outlive the returned info.
    info.crcTable = record + crcP + 8;
  }
  return info;
}

std::string BuildBaseInfo(std::u16string_view resName, const std::uint8_t resId[16], std::uint64_t resSize,
                          std::uint32_t fileCount) {
  const std::uint32_t blockSize = NameBlockSize(resName.size());
  // The zero fill supplies the name's terminator and leaves unset fields, the update time among
  // them, at 0. A two-character name needs a 10-byte block, making 146 bytes in all.
  std::string bytes(baseinfo::kFixedSize + blockSize, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
  WriteU32(p + baseinfo::kLength, static_cast<std::uint32_t>(bytes.size()));
  WriteU32(p + baseinfo::kObjVer, baseinfo::kFixedSize);
  std::memcpy(p + baseinfo::kResId, resId, 16);
  WriteU32(p + baseinfo::kResNameP, baseinfo::kFixedSize);
  WriteU64(p + baseinfo::kResSize, resSize);
  WriteU32(p + baseinfo::kFileCount, fileCount);
  std::uint8_t* block = p + baseinfo::kFixedSize;
  WriteU32(block, blockSize);
  for (std::size_t i = 0; i < resName.size(); ++i) {
    block[4 + 2 * i] = static_cast<std::uint8_t>(resName[i]);
    block[5 + 2 * i] = static_cast<std::uint8_t>(resName[i] >> 8);
  }
  return bytes;
}

std::optional<TBaseInfoFields> ParseBaseInfo(std::string_view bytes) {
  if (bytes.size() < baseinfo::kFixedSize) return std::nullopt;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::uint32_t length = ReadU32(p + baseinfo::kLength);
  // Bytes beyond the stored length are tolerated and ignored.
  if (length < baseinfo::kFixedSize || length > bytes.size()) return std::nullopt;
  return TBaseInfoFields{ReadU64(p + baseinfo::kResSize), ReadU64(p + baseinfo::kUpdateTime)};
}

}  // namespace knet
