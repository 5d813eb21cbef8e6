#pragma once
// Reading snapshot records and the resource base-info record from raw bytes. No windows.h and no
// engine header, so the readers of outside files build natively for fuzzing too. Text is kept as
// UTF-16 code units (std::u16string) whatever the width of wchar_t.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace knet {

// A broken structural rule: names the unit and the line of the rule, and ends the caller's work.
class TAssertionFailure : public std::runtime_error {
 public:
  TAssertionFailure(const char* unit, int line);
};
#define KNET_ASSERT(unit, cond) \
  do {                          \
    if (!(cond)) throw ::knet::TAssertionFailure(unit, __LINE__); \
  } while (0)

std::uint32_t ReadU32(const std::uint8_t* p);
std::uint64_t ReadU64(const std::uint8_t* p);
void WriteU32(std::uint8_t* p, std::uint32_t v);
void WriteU64(std::uint8_t* p, std::uint64_t v);

// Record layout (fixed part) of the snapshot format.
namespace rec {
constexpr std::uint32_t kLength = 0, kHeaderSize = 4, kFlags = 8, kFileId = 16, kNameP = 32, kAttributes = 36,
                        kCreationTime = 40, kLastWriteTime = 48, kFileSize = 56, kSegmentSize = 76,
                        kSubSegmentSize = 80, kCrc32TableP = 84, kSegmentMapP = 88, kEntropyTableP = 92;
constexpr std::uint32_t kMinFixedSize = 96;
constexpr std::uint32_t kFolderFlag = 1;
constexpr std::uint32_t kSegmentSizeValue = 0x100000;
constexpr std::uint32_t kSubSegmentSizeValue = 0x10000;
}  // namespace rec

// The text of a u32-length-prefixed UTF-16 block, up to its first NUL; empty for block length 0.
// available bounds what may be read from block.
std::u16string NameBlockText(const std::uint8_t* block, std::size_t available);
// Bytes of a name block for a text of chars characters.
constexpr std::uint32_t NameBlockSize(std::size_t chars) { return static_cast<std::uint32_t>(2 * chars + 6); }
// Words 0-2 all ones and word 3 carrying every bit of 0x464D.
bool IsReservedId(const std::uint8_t* fileId);
// ceil(size / segmentSize), 1 for size 0.
std::uint32_t SegmentCount(std::uint64_t size, std::uint32_t segmentSize);
bool TableLengthOk(std::uint32_t length, std::uint32_t count, std::uint32_t entrySize);

// Checks one record of a loaded snapshot for the old-format writer; raises TAssertionFailure
// (unit KNetBaseObjectHelp) on the first broken rule, an empty name included. available is how
// many bytes of the record may be read.
void ValidateOldFormatRecord(const std::uint8_t* record, std::size_t available);

// One row's worth of a validated record.
struct TSnapshotRecordInfo {
  std::uint8_t fileId[16];
  std::u16string name;
  bool folder;
  std::uint32_t attributes;
  std::uint64_t creationTime;
  std::uint64_t lastWriteTime;
  std::uint64_t fileSize;
  std::uint32_t segmentSize;
  const std::uint8_t* crcTable;  // entries, crcCount of them (null for folders)
  std::uint32_t crcCount;
};
TSnapshotRecordInfo ReadRecordInfo(const std::uint8_t* record);

// The resource base-info record: 136-byte fixed part, then its name block.
namespace baseinfo {
constexpr std::uint32_t kFixedSize = 136;
constexpr std::uint32_t kLength = 0, kObjVer = 4, kResId = 24, kResNameP = 40, kUpdateTime = 96, kResSize = 112,
                        kFileCount = 120;
}  // namespace baseinfo

// The record the local snapshot writes: name block at 136, ResId, ResSize and FileCount set.
std::string BuildBaseInfo(std::u16string_view resName, const std::uint8_t resId[16], std::uint64_t resSize,
                          std::uint32_t fileCount);

struct TBaseInfoFields {
  std::uint64_t resSize;
  std::uint64_t updateTime;
};
// The fields the old-format writer needs; empty when the file is shorter than the fixed part or
// than its Length field, or Length is below the fixed part.
std::optional<TBaseInfoFields> ParseBaseInfo(std::string_view bytes);

}  // namespace knet
