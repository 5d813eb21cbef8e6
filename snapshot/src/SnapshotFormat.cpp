/*
 * Works out where the parts of a snapshot record go, writes new records into a buffer and checks
 * existing ones. ComputeRecordLayout turns a name length and file size into offsets, which
 * FillRecord copies into the header before starting the tables. ValidateSnapshot walks an image
 * and hands each record to ValidateRecord, which sends its tables through TableOk. Both directions
 * use one order: header, name, CRC table, segment map, entropy table, sub-segment map.
 */
#include "SnapshotFormat.h"

#include <cstring>

namespace dth {
namespace {

uint32_t Read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint64_t Read64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
constexpr uint64_t Up(uint64_t v, uint64_t unit) { return (v + unit - 1) / unit * unit; }

// Checks one table: offset rules, it fits the record, its count and length agree with the entries.
bool TableOk(const uint8_t* rec, uint64_t length, uint32_t offset, uint64_t minOffset, uint32_t align,
             uint32_t entrySize, uint64_t count, bool countAtMost, uint64_t* end) {
  // The first eight bytes hold the length and count read next, so they must lie inside the record.
  // The sum is widened to 64 bits because an offset near 4 GiB would wrap in 32.
  if (offset < minOffset || offset % align != 0 || uint64_t{offset} + 8 > length) return false;
  const uint32_t tableLength = Read32(rec + offset);
  const uint32_t tableCount = Read32(rec + offset + 4);
  if (uint64_t{offset} + tableLength > length) return false;
  if (countAtMost ? tableCount > count : tableCount != count) return false;
  if (tableLength < uint64_t{entrySize} * tableCount + 8) return false;
  *end = uint64_t{offset} + tableLength;
  return true;
}

}  // namespace

bool IsReservedId(const uint32_t id[4]) {
  return id[0] == 0xFFFFFFFFu && id[1] == 0xFFFFFFFFu && id[2] == 0xFFFFFFFFu &&
         (id[3] & kReservedIdMark) == kReservedIdMark;
}

bool ComputeRecordLayout(uint32_t flags, bool reserved, size_t nameChars, uint64_t size, RecordLayout* l) {
  *l = {};
  // Keeps 2 * nameChars + 6 within 32 bits: four bytes of block length, the characters and a
  // two-byte NUL.
  if (!reserved && nameChars > 0x7FFF0000u / 2) return false;
  l->nameBlock = reserved ? 0 : static_cast<uint32_t>(2 * nameChars + 6);
  uint64_t end = kRecordHeaderSize + uint64_t{l->nameBlock};
  if (flags & KVN_RECORD_FOLDER) {
    l->length = static_cast<uint32_t>(Up(end, 8));
    return true;
  }
  // For 5 characters, 0x100001 bytes and all three optional tables, the name block is 16 and ends
  // at 120, s is 2 and t is 17. The CRC table sits at 120, the segment map at 136, the entropy
  // table at 160 and the sub-segment map at 240 (236 rounded up), giving a length of 384.
  const uint64_t s = UnitCount(size, kSegmentSize), t = UnitCount(size, kSubSegmentSize);
  uint64_t crc = Up(end, 4);
  end = crc + 4 * s + 8;
  uint64_t segmentMap = 0, entropy = 0, subMap = 0;
  if (flags & KVN_RECORD_SEGMENT_MAP) {
    segmentMap = Up(end, 8);
    end = segmentMap + 8 * s + 8;
  }
  if (flags & KVN_RECORD_ENTROPY_TABLE) {
    entropy = end;
    end = entropy + 4 * t + 8;
  }
  if (flags & KVN_RECORD_SUBSEGMENT_MAP) {
    subMap = Up(end, 8);
    end = subMap + 8 * t + 8;
  }
  // Records live in single allocator blocks; a file too large for one is refused rather than wrapped.
  if (Up(end, 8) > 0x40000000u) return false;
  l->crc = static_cast<uint32_t>(crc);
  l->segmentMap = static_cast<uint32_t>(segmentMap);
  l->entropy = static_cast<uint32_t>(entropy);
  l->subSegmentMap = static_cast<uint32_t>(subMap);
  l->length = static_cast<uint32_t>(Up(end, 8));
  l->segments = static_cast<uint32_t>(s);
  l->subSegments = static_cast<uint32_t>(t);
  return true;
}

void FillRecord(uint8_t* out, const RecordLayout& l, uint32_t flags, const uint32_t id[4], const wchar_t* name,
                size_t nameChars, uint64_t size) {
  auto* r = reinterpret_cast<KVN_RSS_RECORD*>(out);
  r->Length = l.length;
  r->HeaderSize = kRecordHeaderSize;
  // The table bits aren't stored; a nonzero table offset is what tells a reader that the table
  // exists.
  r->Flags = flags & KVN_RECORD_FOLDER;
  std::memcpy(r->FileId, id, 16);
  if (l.nameBlock) {
    r->Name_p = kRecordHeaderSize;
    std::memcpy(out + kRecordHeaderSize, &l.nameBlock, 4);
    // The NUL isn't written here: it comes from the zeroed buffer.
    std::memcpy(out + kRecordHeaderSize + 4, name, nameChars * 2);
  }
  r->Attributes = (flags & KVN_RECORD_FOLDER) ? 16 : 128;
  if (flags & KVN_RECORD_FOLDER) return;
  r->FileSize = size;
  r->SegmentSize = kSegmentSize;
  r->SubSegmentSize = kSubSegmentSize;
  auto table = [out](uint32_t offset, uint32_t entrySize, uint32_t count, bool allOnes) {
    const uint32_t head[2] = {entrySize * count + 8, count};
    std::memcpy(out + offset, head, 8);
    if (allOnes) std::memset(out + offset + 8, 0xFF, uint64_t{entrySize} * count);
  };
  r->Crc32Table_p = l.crc;
  table(l.crc, 4, l.segments, false);
  if (l.segmentMap) {
    r->SegmentMap_p = l.segmentMap;
    table(l.segmentMap, 8, l.segments, true);
  }
  if (l.entropy) {
    r->EntropyTable_p = l.entropy;
    table(l.entropy, 4, l.subSegments, false);
  }
  if (l.subSegmentMap) {
    r->SubSegmentMap_p = l.subSegmentMap;
    table(l.subSegmentMap, 8, l.subSegments, true);
  }
}

bool ValidateRecord(const uint8_t* p, size_t available) {
  if (available < 96) return false;
  const uint32_t length = Read32(p);
  const uint32_t headerSize = Read32(p + 4);
  if (length < 96 || length % 8 != 0 || headerSize < 96 || length > available) return false;
  uint32_t id[4];
  std::memcpy(id, p + 16, 16);
  uint64_t checkedEnd = 96;
  // Only a reserved identifier may go without a name; a name offset that is present is checked
  // whatever the identifier, and must keep the wide characters aligned.
  const uint32_t nameP = Read32(p + 32);
  if (nameP != 0 || !IsReservedId(id)) {
    if (nameP < 96 || nameP % 2 != 0 || length < uint64_t{nameP} + 6) return false;
    const uint32_t block = Read32(p + nameP);
    if (uint64_t{nameP} + block > length || block <= 5) return false;
    bool nul = false;
    for (uint64_t k = uint64_t{nameP} + 4; k + 2 <= uint64_t{nameP} + block; k += 2) {
      if (p[k] == 0 && p[k + 1] == 0) {
        nul = true;
        break;
      }
    }
    if (!nul) return false;
    checkedEnd = uint64_t{nameP} + block;
  }
  if (Read32(p + 8) & KVN_RECORD_FOLDER) return true;
  if (Read32(p + 76) != kSegmentSize || Read32(p + 80) != kSubSegmentSize) return false;
  const uint64_t fileSize = Read64(p + 56);
  const uint64_t s = UnitCount(fileSize, kSegmentSize), t = UnitCount(fileSize, kSubSegmentSize);
  uint64_t end = 0;
  // The CRC table is required: an offset of 0 falls below checkedEnd and fails. Each accepted
  // table moves end forward, so the next one can't overlap it or come earlier.
  if (!TableOk(p, length, Read32(p + 84), checkedEnd, 4, 4, s, false, &end)) return false;
  if (const uint32_t segmentMap = Read32(p + 88)) {
    if (!TableOk(p, length, segmentMap, end, 8, 8, s, false, &end)) return false;
  }
  const uint32_t entropy = Read32(p + 92);
  if (entropy && !TableOk(p, length, entropy, end, 4, 4, t, false, &end)) return false;
  // The sub-segment map offset occupies bytes 96 to 99, so a shorter header doesn't have the
  // field.
  if (headerSize < 100) return true;
  const uint32_t subMap = Read32(p + 96);
  if (!subMap) return true;
  // This map needs an entropy table beside it and may list fewer than t entries, unlike the other
  // tables.
  return entropy && TableOk(p, length, subMap, end, 8, 8, t, true, &end);
}

bool ValidateSnapshot(uint64_t size, uint64_t expectedTotal, const SnapshotBytes& bytes) {
  const uint8_t* header = size >= 8 ? bytes(0, 8) : nullptr;
  if (!header || Read32(header) > size) return false;
  const uint32_t count = Read32(header + 4);
  uint64_t at = 8, total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The subtraction can't wrap: at starts at 8, which size covers, and grows by a length already
    // checked against size - at.
    if (size - at < 96) return false;
    const uint8_t* head = bytes(at, 4);
    if (!head) return false;
    const uint32_t length = Read32(head);
    if (length < 96 || length > size - at) return false;
    // The first request fetched just the length; this one covers the whole record. head isn't used
    // after it, so bytes may reuse its buffer.
    const uint8_t* record = bytes(at, length);
    if (!record || !ValidateRecord(record, length)) return false;
    if (!(Read32(record + 8) & KVN_RECORD_FOLDER)) total += Read64(record + 56);
    at += length;
  }
  return expectedTotal == UINT64_MAX || total == expectedTotal;
}

const wchar_t* RecordName(KVN_RSS_RECORD* r, uint32_t* chars) {
  if (!r->Name_p) {
    *chars = 0;
    return L"";
  }
  // A block of 16 gives (16 - 6) / 2 = 5 characters. The pointer returned leads into the record
  // and lasts no longer than it does.
  uint32_t block;
  std::memcpy(&block, RecordAt(r, r->Name_p), 4);
  *chars = block >= 6 ? (block - 6) / 2 : 0;
  return reinterpret_cast<const wchar_t*>(RecordAt(r, r->Name_p + 4));
}

}  // namespace dth
