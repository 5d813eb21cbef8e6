#pragma once
// Byte layout of snapshot records and the validation rules of snapshot files. Pure code, no windows.h.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "../DiskToolHelper.h"

namespace dth {

constexpr uint32_t kSegmentSize = 0x100000;
constexpr uint32_t kSubSegmentSize = 0x10000;
constexpr uint32_t kRecordHeaderSize = 104;
constexpr uint32_t kReservedIdMark = 0x0000464D;

// Segment or sub-segment count of a file: at least 1.
inline uint64_t UnitCount(uint64_t size, uint32_t unit) { return size == 0 ? 1 : size / unit + (size % unit != 0); }
bool IsReservedId(const uint32_t id[4]);

struct RecordLayout {
  uint32_t nameBlock;                                // name block length, 0 without a name
  uint32_t crc, segmentMap, entropy, subSegmentMap;  // table offsets, 0 when absent
  uint32_t length;
  uint32_t segments, subSegments;
};
// false when the record would not fit a sane size (the caller reports 87).
bool ComputeRecordLayout(uint32_t flags, bool reserved, size_t nameChars, uint64_t size, RecordLayout* layout);
// Fills a zeroed buffer of layout.length bytes with the record (times and attributes left to the caller).
void FillRecord(uint8_t* out, const RecordLayout& layout, uint32_t flags, const uint32_t id[4], const wchar_t* name,
                size_t nameChars, uint64_t size);

// The one set of record rules, used by the loader and by every routine handed a record from outside.
// Record at p with `available` readable bytes.
bool ValidateRecord(const uint8_t* p, size_t available);
// `count` contiguous bytes of a snapshot image at `offset`, or null; asked for at rising offsets.
using SnapshotBytes = std::function<const uint8_t*(uint64_t offset, uint32_t count)>;
// The header and every counted record of an image of `size` bytes; expectedTotal all-ones accepts any
// file total. Bytes after the counted records are not looked at.
bool ValidateSnapshot(uint64_t size, uint64_t expectedTotal, const SnapshotBytes& bytes);

// Typed views of a record's tables.
inline uint8_t* RecordAt(KVN_RSS_RECORD* r, uint32_t offset) { return reinterpret_cast<uint8_t*>(r) + offset; }
inline KVN_RSS_TABLE* TableAt(KVN_RSS_RECORD* r, uint32_t offset) {
  return offset ? reinterpret_cast<KVN_RSS_TABLE*>(RecordAt(r, offset)) : nullptr;
}
inline uint32_t* Crc32Entries(KVN_RSS_RECORD* r) {
  return r->Crc32Table_p ? reinterpret_cast<uint32_t*>(RecordAt(r, r->Crc32Table_p + 8)) : nullptr;
}
inline uint32_t* EntropyEntries(KVN_RSS_RECORD* r) {
  return r->EntropyTable_p ? reinterpret_cast<uint32_t*>(RecordAt(r, r->EntropyTable_p + 8)) : nullptr;
}
inline uint64_t* SegmentMapEntries(KVN_RSS_RECORD* r) {
  return r->SegmentMap_p ? reinterpret_cast<uint64_t*>(RecordAt(r, r->SegmentMap_p + 8)) : nullptr;
}
inline uint64_t* SubSegmentMapEntries(KVN_RSS_RECORD* r) {
  return r->HeaderSize >= 100 && r->SubSegmentMap_p ? reinterpret_cast<uint64_t*>(RecordAt(r, r->SubSegmentMap_p + 8))
                                                    : nullptr;
}
// The record's name (without the terminating NUL), or empty for a nameless record.
const wchar_t* RecordName(KVN_RSS_RECORD* r, uint32_t* chars);

}  // namespace dth
