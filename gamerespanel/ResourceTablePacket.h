#pragma once
// The resource table of "GameInfodb.gz": the platform's client dataset in its binary data-packet
// form (not gzip), written by our own writer. No windows.h, so it builds natively too.
#include <cstdint>
#include <string>
#include <vector>

namespace restable {

struct TResourceRow {
  std::uint8_t fileId[16];
  std::int32_t fileCrc32;
  std::u16string fileName;  // cut at kFileNameChars characters when written
  std::int64_t fileSize;
  std::uint32_t attributes;
  std::uint64_t creationTime;   // FILETIME as stored
  std::uint64_t lastWriteTime;  // FILETIME as stored
  std::int32_t segmentCount;
  std::int32_t segmentSize;
  std::int32_t lastSegmentSize;
  std::string crc32List;  // ANSI text; empty is written as null
};

inline constexpr std::size_t kFileNameChars = 260;

// The whole packet: header, the eleven column descriptions, no packet parameters, the rows.
std::string WriteResourceTable(const std::vector<TResourceRow>& rows);

}  // namespace restable
