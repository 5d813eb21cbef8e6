/*
 * Converts a folder's snapshot into the three old-format files. The snapshot is loaded as a
 * linked-buffer chain, walked record by record into table rows, and written out under staged
 * names. Only when everything is written are the files moved into place, the table first. Failures
 * of the table end the conversion, while failures of the two side files are only traced.
 */
#include "CreateOldSnapshot.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

#include "DiskToolHelperBinding.h"
#include "KNetBaseObjectHelp.h"
#include "LogDebug.h"
#include "ResMetadata.h"
#include "ResMetadataFiles.h"
#include "ResourceTablePacket.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

constexpr const char* kUnit = "untCreateOldSnapshot";
#define OLD_SNAPSHOT_CHECK(cond) KNET_ASSERT(kUnit, cond)

constexpr const wchar_t* kOldFiles[] = {L"GameInfodb.gz", L"dirsz.sz", L"Gamever.ver"};
// Bytes peeked before a record's length is known, and also the smallest length and name offset
// ReadRows accepts.
constexpr std::uint32_t kRecordFixedView = 96;

// A new file written under "$ResMetadata$" (which the snapshot skips) and moved over the old one
// only when complete, so a failed conversion leaves the previous files in place.
class TStagedFile {
 public:
  // resFolder must end with a backslash, because the file name is appended to it directly.
  TStagedFile(const std::wstring& resFolder, const wchar_t* name)
      : staged_(ResMetadataFolder(resFolder) + name + L".new"), final_(resFolder + name) {}
  // Runs on early returns and exceptions too, so an uncommitted staged file does not stay behind.
  ~TStagedFile() {
    if (!committed_) DeleteFileW(staged_.c_str());
  }
  TStagedFile(const TStagedFile&) = delete;
  TStagedFile& operator=(const TStagedFile&) = delete;
  const std::wstring& Staged() const { return staged_; }
  const std::wstring& Final() const { return final_; }
  // 0 or the system error of the move.
  std::uint32_t Commit() {
    // The move replaces an existing target. If it fails without setting an error code, a write
    // fault is returned, since 0 would read as success.
    if (!MoveFileExW(staged_.c_str(), final_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    committed_ = true;
    return 0;
  }

 private:
  std::wstring staged_;
  std::wstring final_;
  bool committed_ = false;
};

std::uint64_t NowFileTime() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return std::uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

// Copies unit by unit, which keeps surrogate pairs intact because wchar_t is 16 bits on Windows.
std::wstring FromUtf16(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

restable::TResourceRow MakeRow(const knet::TSnapshotRecordInfo& info) {
  restable::TResourceRow row{};
  std::memcpy(row.fileId, info.fileId, 16);
  row.fileName = info.name;
  row.fileSize = static_cast<std::int64_t>(info.fileSize);
  row.attributes = info.attributes;
  row.creationTime = info.creationTime;
  row.lastWriteTime = info.lastWriteTime;
  row.segmentSize = static_cast<std::int32_t>(info.segmentSize);
  // Size of the final segment: with segments of 4, a file of 3 gives 3, one of 10 gives 2, and one
  // of 8 gives 4, because a remainder of zero means the last segment is full. An empty file gives
  // 0.
  if (info.fileSize <= info.segmentSize)
    row.lastSegmentSize = static_cast<std::int32_t>(info.fileSize);
  else if (const std::uint64_t rest = info.fileSize % info.segmentSize)
    row.lastSegmentSize = static_cast<std::int32_t>(rest);
  else
    row.lastSegmentSize = static_cast<std::int32_t>(info.segmentSize);
  // Folders keep zero segments and an empty list. For files each checksum is written in decimal
  // and ends with a line break, the last one included.
  if (!info.folder) {
    row.segmentCount = static_cast<std::int32_t>(info.crcCount);
    for (std::uint32_t i = 0; i < info.crcCount; ++i)
      row.crc32List += std::to_string(knet::ReadU32(info.crcTable + 4 * i)) + "\r\n";
  }
  return row;
}

// Rows of the loaded snapshot, each record validated first; adds file sizes to total.
std::vector<restable::TResourceRow> ReadRows(KVN_LINKED_BUFFER* snapshot, std::uint32_t& recordCount,
                                             std::uint64_t& total) {
  const KVN_TOOLHELP_ROUTINES& th = ToolHelp();
  // The length is tested before the cursor is opened, so a chain too short for the header is
  // rejected first.
  OLD_SNAPSHOT_CHECK(th.GetLinkedBufferLength(snapshot, nullptr) >= sizeof(KVN_RSS_HEADER));
  TBufferCursor cursor;
  OLD_SNAPSHOT_CHECK(cursor.Open(snapshot, 0));
  const auto* header = static_cast<const std::uint8_t*>(th.PeekBufferCursor(cursor.get(), sizeof(KVN_RSS_HEADER)));
  OLD_SNAPSHOT_CHECK(header != nullptr);
  recordCount = knet::ReadU32(header + 4);
  OLD_SNAPSHOT_CHECK(th.AdvanceBufferCursor(cursor.get(), sizeof(KVN_RSS_HEADER)));

  Trace(L"CreateSnapshotTable begin");
  std::vector<restable::TResourceRow> rows;
  for (std::uint32_t i = 0; i < recordCount; ++i) {
    // Two peeks are needed: the first shows only the fixed part, from which the length is read,
    // and the second makes the whole record contiguous. Everything kept is copied into the row
    // before the cursor advances, as the peeked view belongs to the cursor.
    const auto* fixed = static_cast<const std::uint8_t*>(th.PeekBufferCursor(cursor.get(), kRecordFixedView));
    OLD_SNAPSHOT_CHECK(fixed != nullptr);
    const std::uint32_t length = knet::ReadU32(fixed);
    OLD_SNAPSHOT_CHECK(length >= kRecordFixedView);
    const auto* record = static_cast<const std::uint8_t*>(th.PeekBufferCursor(cursor.get(), length));
    OLD_SNAPSHOT_CHECK(record != nullptr);
    const std::uint32_t nameP = knet::ReadU32(record + knet::rec::kNameP);
    // This runs ahead of the validation so that a blank name is traced even if the record is then
    // rejected. The name offset is therefore checked here by hand: it must lie behind the fixed
    // part and inside the record.
    if (!knet::IsReservedId(record + knet::rec::kFileId) && nameP >= kRecordFixedView && nameP < length) {
      const std::wstring name = FromUtf16(knet::NameBlockText(record + nameP, length - nameP));
      if (base::Trim(name).empty()) Trace(L"FileName:" + name);
    }
    // Throws TAssertionFailure on a bad record; ReadRecordInfo and MakeRow rely on the offsets and
    // counts checked here.
    knet::ValidateOldFormatRecord(record, length);
    const knet::TSnapshotRecordInfo info = knet::ReadRecordInfo(record);
    rows.push_back(MakeRow(info));
    if (!info.folder) total += info.fileSize;
    // The last record is not stepped over, so a refusal to move to the very end of the chain
    // cannot fail a complete snapshot.
    OLD_SNAPSHOT_CHECK(i + 1 == recordCount || th.AdvanceBufferCursor(cursor.get(), length));
  }
  return rows;
}

void SetLastWriteTime(const std::wstring& path, std::uint64_t time) {
  // Access to attributes is enough for setting times; the file's content is not opened for
  // writing.
  base::UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  base::ThrowLastErrorIf(!file, L"CreateFileW", path);
  FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  base::ThrowLastErrorIf(!SetFileTime(file.get(), nullptr, nullptr, &ft), L"SetFileTime", path);
}

}  // namespace

// Inputs are checked, rows read and all files staged before the first old file is replaced. The
// engine must already be started by the caller, because ToolHelp is used without taking a
// reference here.
std::uint32_t MakeOldSnapshotFileFromNewResEx(const std::wstring& resFolderIn, std::uint64_t updateTime) {
  Trace(L"MakeOldSnapshotFileFromNewResEx begin");
  const std::wstring resFolder = base::IncludeTrailingBackslash(resFolderIn);
  const std::wstring meta = ResMetadataFolder(resFolder);
  for (const wchar_t* name : {resmeta::kBaseInfoFile, resmeta::kSnapshotFile, resmeta::kRssFileInfoFile})
    if (!base::FileExists(meta + name)) return ERROR_FILE_NOT_FOUND;

  const std::optional<knet::TBaseInfoFields> baseInfo = LoadResBaseInfo(meta + resmeta::kBaseInfoFile);
  // An empty result can mean a bad record or a file that has vanished since the check above, so
  // existence is tested again to pick the error code.
  if (!baseInfo) return base::FileExists(meta + resmeta::kBaseInfoFile) ? ERROR_FILE_CORRUPT : ERROR_FILE_NOT_FOUND;
  // The caller's time wins, then the one in the base info, then the current time.
  if (updateTime == 0) updateTime = baseInfo->updateTime != 0 ? baseInfo->updateTime : NowFileTime();

  const std::unique_ptr<KVN_LINKED_BUFFER, TChainDeleter> snapshot(
      ToolHelp().LoadResSnapshot((meta + resmeta::kSnapshotFile).c_str(), static_cast<std::uint32_t>(baseInfo->resSize),
                                 static_cast<std::uint32_t>(baseInfo->resSize >> 32)));
  OLD_SNAPSHOT_CHECK(snapshot != nullptr);

  std::uint32_t recordCount = 0;
  std::uint64_t total = 0;
  const std::vector<restable::TResourceRow> rows = ReadRows(snapshot.get(), recordCount, total);
  Trace(L"read crc end");

  TStagedFile table(resFolder, kOldFiles[0]);
  // This write is outside the try block: an exception here reaches the caller with the old files
  // untouched.
  WriteFileBytes(table.Staged(), restable::WriteResourceTable(rows), true);
  Trace(L"save crc end");

  TStagedFile dirsz(resFolder, kOldFiles[1]);
  TStagedFile version(resFolder, kOldFiles[2]);
  bool sideFiles = false;
  Trace(L"save file: " + dirsz.Final());
  try {
    // Whole units of 1024 bytes, rounded down: a total of 1536 is written as 1, and 1023 as 0.
    WriteFileBytes(dirsz.Staged(), std::to_string(total / 1024), true);
    WriteFileBytes(version.Staged(), "1", true);
    // The time is set on the staged file because a move keeps the last write time.
    SetLastWriteTime(version.Staged(), updateTime);
    sideFiles = true;
  } catch (const std::exception& e) {
    Trace(L"Error on saveing dirsz:" + base::ExceptionMessage(e));
  }

  // A mismatch is only logged and the conversion goes on. A recorded size with all bits set is
  // exempt from the size comparison.
  if (rows.size() != recordCount || (total != baseInfo->resSize && baseInfo->resSize != ~std::uint64_t(0)))
    Trace2File(L"err:TotalResSize %d, ResSize %d, FileCount %d, FileList.Count %d", static_cast<std::int64_t>(total),
               static_cast<std::int64_t>(baseInfo->resSize), static_cast<std::int64_t>(rows.size()),
               static_cast<std::int64_t>(recordCount));

  // The table goes first: if its move fails, the function returns before the old side files are
  // touched, so the old set stays together.
  if (const std::uint32_t error = table.Commit()) return error;
  if (sideFiles) {
    if (const std::uint32_t error = dirsz.Commit()) Trace(L"Error on saveing dirsz:" + base::SystemErrorMessage(error));
    if (const std::uint32_t error = version.Commit()) Trace(L"Error on saveing dirsz:" + base::SystemErrorMessage(error));
  } else {
    // The side files no longer describe the new table.
    DeleteFileW(dirsz.Final().c_str());
    DeleteFileW(version.Final().c_str());
  }
  Trace(L"MakeOldSnapshotFileFromNewResEx end");
  return 0;
}
