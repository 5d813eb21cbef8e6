#include "ResourceTablePacket.h"

#include <algorithm>
#include <stdexcept>

namespace restable {

namespace {

// Every choice the packet format leaves open, in one place. The file's reader is outside this
// system, so a change here shows only in the field.
struct TPacketChoices {
  std::uint16_t majorVersion = 1;           // 2 only with type codes above 11
  std::uint16_t minorVersion = 0;
  std::uint32_t properties = 3;             // metadata included + data offset valid
  std::uint16_t columnAttributes = 0;       // no column declared required
  std::uint16_t packetParameters = 0;       // local dataset, change logging off
  std::uint8_t rowStatus = 0;               // change logging off
  const char* blobSubtype = "Binary";       // CRC32List is a blob holding ANSI text
  std::uint8_t emptyBlobFlag = 1;           // an empty blob is stored as null
  std::uint8_t fileCrc32Flag = 0;           // FileCrc32 is written as the value 0
};
constexpr TPacketChoices kChoices;

constexpr std::uint32_t kMagic = 0xBDE01996u;
constexpr std::uint32_t kHeaderSize = 24;

// Type words: bits 0-15 size, 16-21 type code, bit 22 varying.
constexpr std::uint32_t kVarying = 1u << 22;
constexpr std::uint32_t TypeWord(std::uint32_t code, std::uint32_t size, bool varying = false) {
  return code << 16 | size | (varying ? kVarying : 0);
}
constexpr std::uint32_t kInt = 1, kUInt = 2, kZString = 9, kUnicode = 10, kBytes = 11;

enum Column { cFileId, cFileCrc32, cFileName, cFileSize, cAttributes, cCreationTime, cLastWriteTime,
              cSegmentCount, cSegmentSize, cLastSegmentSize, cCrc32List, kColumnCount };

class TWriter {
 public:
  void U8(std::uint32_t v) { out.push_back(static_cast<char>(v)); }
  void U16(std::uint32_t v) { U8(v & 0xFF), U8(v >> 8 & 0xFF); }
  void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void U64(std::uint64_t v) { U32(static_cast<std::uint32_t>(v)), U32(static_cast<std::uint32_t>(v >> 32)); }
  void Bytes(const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
  void Name(const char* s) {
    const std::string name(s);
    U8(static_cast<std::uint32_t>(name.size()));
    out += name;
  }
  std::string out;
};

void ColumnDesc(TWriter& w, const char* name, std::uint32_t type, std::uint16_t parameters) {
  w.Name(name);
  w.U32(type);
  w.U16(kChoices.columnAttributes);
  w.U16(parameters);
}

}  // namespace

std::string WriteResourceTable(const std::vector<TResourceRow>& rows) {
  TWriter w;
  w.U32(kMagic);
  w.U16(kChoices.majorVersion);
  w.U16(kChoices.minorVersion);
  w.U32(kHeaderSize);
  w.U16(kColumnCount);
  w.U32(static_cast<std::uint32_t>(rows.size()));
  w.U32(kChoices.properties);
  w.U16(0);  // data offset, filled in below

  constexpr std::uint32_t kFileNameWidth = 2 * kFileNameChars;  // in bytes
  ColumnDesc(w, "FileId", TypeWord(kBytes, 16), 0);
  ColumnDesc(w, "FileCrc32", TypeWord(kInt, 4), 0);
  // A string column of width + 2 >= 255 bytes carries a 2-byte length prefix.
  ColumnDesc(w, "FileName", TypeWord(kUnicode, kFileNameWidth + 2 < 255 ? 1 : 2, true), 1);
  w.Name("WIDTH");
  w.U32(TypeWord(kUInt, 2));
  w.U16(kFileNameWidth);
  ColumnDesc(w, "FileSize", TypeWord(kInt, 8), 0);
  ColumnDesc(w, "Attributes", TypeWord(kInt, 4), 0);
  ColumnDesc(w, "CreationTime", TypeWord(kBytes, 8), 0);
  ColumnDesc(w, "LastWriteTime", TypeWord(kBytes, 8), 0);
  ColumnDesc(w, "SegmentCount", TypeWord(kInt, 4), 0);
  ColumnDesc(w, "SegmentSize", TypeWord(kInt, 4), 0);
  ColumnDesc(w, "LastSegmentSize", TypeWord(kInt, 4), 0);
  ColumnDesc(w, "CRC32List", TypeWord(kBytes, 4, true), 1);
  w.Name("SUBTYPE");
  w.U32(TypeWord(kZString, 2, true));
  const std::string subtype(kChoices.blobSubtype);
  w.U16(static_cast<std::uint32_t>(subtype.size() + 1));
  w.Bytes(subtype.c_str(), subtype.size() + 1);
  w.U16(kChoices.packetParameters);

  if (w.out.size() > 0xFFFF) throw std::length_error("resource table: column descriptions too long");
  const auto dataOffset = static_cast<std::uint16_t>(w.out.size());
  w.out[22] = static_cast<char>(dataOffset & 0xFF);
  w.out[23] = static_cast<char>(dataOffset >> 8);

  for (const TResourceRow& row : rows) {
    const bool crcNull = row.crc32List.empty();
    w.U8(kChoices.rowStatus);
    // Two bits per column, four columns per byte: 0 value, 1 null, 2 not changed.
    std::uint8_t flags[3] = {};
    flags[cFileCrc32 / 4] |= kChoices.fileCrc32Flag << 2 * (cFileCrc32 % 4);
    if (crcNull) flags[cCrc32List / 4] |= kChoices.emptyBlobFlag << 2 * (cCrc32List % 4);
    w.Bytes(flags, sizeof flags);

    w.Bytes(row.fileId, 16);
    if (kChoices.fileCrc32Flag == 0) w.U32(static_cast<std::uint32_t>(row.fileCrc32));
    const std::size_t chars = std::min(row.fileName.size(), kFileNameChars);
    w.U16(static_cast<std::uint32_t>(2 * chars));
    for (std::size_t i = 0; i < chars; ++i) w.U16(row.fileName[i]);
    w.U64(static_cast<std::uint64_t>(row.fileSize));
    w.U32(row.attributes);
    w.U64(row.creationTime);
    w.U64(row.lastWriteTime);
    w.U32(static_cast<std::uint32_t>(row.segmentCount));
    w.U32(static_cast<std::uint32_t>(row.segmentSize));
    w.U32(static_cast<std::uint32_t>(row.lastSegmentSize));
    if (!crcNull) {
      w.U32(static_cast<std::uint32_t>(row.crc32List.size()));
      w.out += row.crc32List;
    }
  }
  return std::move(w.out);
}

}  // namespace restable
