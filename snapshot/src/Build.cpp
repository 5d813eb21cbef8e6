/*
 * Builds a folder's snapshot as a chain of buffers, one record per file or folder, and compares it
 * with an earlier snapshot if one is given. Run walks the tree, makes the identifiers unique,
 * plans which files must be read, and then processes the files in record order. Reader threads
 * checksum segments ahead of that loop, but each waits for the progress routine to have answered
 * for it. The read plan and ProcessFile must pick the same files in the same order, or the
 * segments taken will not match. The first error ends the build, and the destructor frees what was
 * made.
 */
#include "Build.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Allocator.h"
#include "Checksums.h"
#include "ExcludeFilter.h"
#include "FileId.h"
#include "FileIo.h"
#include "LinkedBuffer.h"
#include "Log.h"
#include "Search.h"
#include "Snapshot.h"
#include "SnapshotFormat.h"

namespace dth {
namespace {

// Marks a sub-segment map entry that CompactSubSegmentMap drops; also passed to the snapshot
// loader.
constexpr uint64_t kAllOnes = ~uint64_t{0};

bool IsFolder(const KVN_RSS_RECORD* r) { return (r->Flags & KVN_RECORD_FOLDER) != 0; }

// Lets relative names be appended directly. An empty path stays empty, since a lone backslash
// would name the root of the current drive.
std::wstring WithBackslash(const wchar_t* path) {
  std::wstring s = path;
  if (!s.empty() && s.back() != L'\\') s += L'\\';
  return s;
}

// The first name is matched anywhere in the entry's name, the others as a whole, without regard to
// ASCII case. Walk asks this at the top level alone, so equal names in subfolders are recorded.
bool IsRootSkipped(const std::wstring& name) {
  const std::wstring lower = LowerAscii(name);
  return lower.find(L"$resmetadata$") != std::wstring::npos || lower == L"dirsz.sz" || lower == L"gameinfodb.gz" ||
         lower == L"gamever.ver" || lower == L"knettaskstatus.tmp";
}

std::wstring NameOf(KVN_RSS_RECORD* r) {
  uint32_t chars = 0;
  const wchar_t* name = RecordName(r, &chars);
  return std::wstring(name, chars);
}

}  // namespace

// Records of a snapshot bucketed by the XOR of their identifier words.
void FileIdIndex::Build(const std::vector<KVN_RSS_RECORD*>& records) {
  const size_t n = records.size();
  // Aims at about 32 records per bucket: 6400 records give 200 buckets. The cap 0x40000 equals
  // 0x800000 / 32, so the count does not jump at the limit.
  const size_t count = n < 64 ? 1 : (n < 0x800000 ? n / 32 : 0x40000);
  buckets_.assign(count, {});
  for (KVN_RSS_RECORD* r : records) buckets_[BucketOf(r->FileId)].push_back(r);
}

// Equal identifiers give the same bucket, but so can different ones, so Find compares all 16
// bytes. The index must have been built, or the modulus is zero.
size_t FileIdIndex::BucketOf(const uint32_t id[4]) const { return (id[0] ^ id[1] ^ id[2] ^ id[3]) % buckets_.size(); }

// The exception lets a record look for others with its own identifier without finding itself. An
// index that was never built finds nothing.
KVN_RSS_RECORD* FileIdIndex::Find(const uint32_t id[4], const KVN_RSS_RECORD* except) const {
  if (buckets_.empty()) return nullptr;
  for (KVN_RSS_RECORD* r : buckets_[BucketOf(id)])
    if (r != except && std::memcmp(r->FileId, id, 16) == 0) return r;
  return nullptr;
}

Builder::Builder(const KVN_RSS_BUILD_PARAMS* params, KVN_RSS_BUILD_RESULT* result, KVN_RSS_PROGRESS_ROUTINE progress,
                 void* user)
    : params_(params), result_(result), progress_(progress), user_(user) {}

// After a successful Run snapshot_ is null because the caller owns the chain; after a failure the
// partial chain is freed here.
Builder::~Builder() {
  FreeLinkedBuffer(snapshot_);
  FreeLinkedBuffer(previous_);
  if (search_.jobsDone) CloseHandle(search_.jobsDone);
}

// Size is tested before the other fields are read, since a shorter structure may not contain them.
// Window must be 0 or lie between 16 MiB and 1 GiB.
DWORD Builder::CheckParams() {
  const KVN_RSS_BUILD_PARAMS* p = params_;
  if (!p || p->Size < sizeof(KVN_RSS_BUILD_PARAMS)) return ERROR_INSUFFICIENT_BUFFER;
  if (!p->RootPath) return ERROR_INVALID_PARAMETER;
  if (p->BasePath && !p->ExistingSnapshotPath) return ERROR_INVALID_PARAMETER;
  if (p->Mode != 0 && !p->BasePath) return ERROR_INVALID_PARAMETER;
  if (p->Mode >= 2 && !(p->Flags & KVN_BUILD_ENTROPY)) return ERROR_INVALID_PARAMETER;
  if (p->Window != 0 && p->Window < 0x1000000) return ERROR_INVALID_PARAMETER;
  if (p->Window > 0x40000000) return ERROR_NOT_SUPPORTED;
  if (!result_) return ERROR_INVALID_PARAMETER;
  if (result_->Size < sizeof(KVN_RSS_BUILD_RESULT)) {
    // Tells the caller which size to use for another call.
    result_->Size = sizeof(KVN_RSS_BUILD_RESULT);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  return 0;
}

// A nonzero answer from the progress routine is passed on as an error and stops the build. 64-bit
// values travel as low and high halves: 5 GiB becomes 0x40000000 and 1. Folder calls have no
// numbers, so those arguments are all ones.
DWORD Builder::Progress(uint32_t kind, const wchar_t* name, uint32_t index, uint64_t size, uint64_t offset,
                        uint64_t done) {
  if (!progress_) return 0;
  if (kind == KVN_PROGRESS_FOLDER) return progress_(user_, kind, name, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, result_);
  return progress_(user_, kind, name, index, static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32),
                   static_cast<uint32_t>(offset), static_cast<uint32_t>(offset >> 32), static_cast<uint32_t>(done),
                   static_cast<uint32_t>(done >> 32), result_);
}

DWORD Builder::Prepare() {
  // Clears as many bytes as the caller declared, which may exceed this structure. That wipes Size
  // as well, so it is set again below.
  std::memset(result_, 0, result_->Size);
  result_->Size = sizeof(KVN_RSS_BUILD_RESULT);
  flags_ = params_->Flags;
  search_.result = result_;
  search_.mode = params_->Mode;
  search_.window = params_->Window;
  search_.root = WithBackslash(params_->RootPath);
  if (params_->BasePath) search_.base = WithBackslash(params_->BasePath);
  if (search_.mode >= 3) {
    search_.cache = std::make_unique<BlockCache>();
    if (!search_.cache->Create(search_.window) || !search_.windowBuffer.Allocate(17 * kSubSegmentSize))
      return GetLastError();
  }
  search_.rootSector = SectorSizeOf(search_.root);
  if (!search_.base.empty()) search_.baseSector = SectorSizeOf(search_.base);
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const uint32_t n = si.dwNumberOfProcessors;
  // Uses three quarters of the processors, at most 16: 4 give 3, 8 give 6, and 24 would give 18
  // and are cut to 16.
  search_.workerCount = n <= 1 ? 1 : (n == 2 ? 2 : (3 * n / 4 > 16 ? 16 : 3 * n / 4));
  if (search_.mode >= 4) {
    search_.jobsDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!search_.jobsDone) return GetLastError();
  }
  return 0;
}

// Leaves previous_ null when no snapshot was given or the given one is damaged; each file then
// counts as new. Other load errors end the build.
DWORD Builder::LoadPrevious() {
  if (!params_->ExistingSnapshotPath) return 0;
  previous_ = LoadResSnapshot(params_->ExistingSnapshotPath, kAllOnes);
  if (!previous_) {
    const DWORD e = GetLastError();
    Trace(L"[WARNING] Failed to load existing RSS file '%ls', error=%0#x.\n", params_->ExistingSnapshotPath, e);
    // A damaged snapshot would otherwise fail every later build of the folder: build in full instead.
    if (e == KVN_ERROR_BAD_RES_SNAPSHOT) return 0;
    return e;
  }
  // Exactly the validated records: a one-node snapshot keeps whatever bytes follow them in the file.
  uint32_t left = reinterpret_cast<const KVN_RSS_HEADER*>(previous_->Data)->RecordCount;
  for (KVN_LINKED_BUFFER* node = previous_; node && left; node = node->Next) {
    // The first node starts with the 8-byte snapshot header, later nodes directly with a record.
    uint32_t at = node == previous_ ? 8 : 0;
    for (; left && at < node->Length; --left) {
      auto* r = reinterpret_cast<KVN_RSS_RECORD*>(node->Data + at);
      // These pointers lead into the previous_ chain, which must therefore live as long as the
      // index.
      previousRecords_.push_back(r);
      at += r->Length;
    }
  }
  previousIndex_.Build(previousRecords_);
  return 0;
}

// Failing to load filters does not fail the build: a missing, unreadable or rejected file just
// means that nothing is excluded. It needs the root path from Prepare and must run before Walk.
void Builder::LoadFilters() {
  if (!(flags_ & KVN_BUILD_EXCLUDE_FILTERS)) return;
  const std::wstring path = search_.root + L"$ResMetadata$\\ExcludeUpdateFilters.dat";
  uint8_t* block = nullptr;
  uint32_t size = 0;
  if (ReadFileToBlock(path, &block, &size) != 0) return;
  std::wstring text;
  const FilterFileStatus status = ParseFilterFile(block, size, &text, &patterns_);
  MemFree(block);
  switch (status) {
    case FilterFileStatus::Corrupt:
      Trace(L"[ERROR] '%ls' was corrupt.\n", path.c_str());
      SetLastError(ERROR_FILE_CORRUPT);
      // The parser may have stored some patterns before it gave up, and a partial list must not be
      // applied.
      patterns_.clear();
      return;
    case FilterFileStatus::Unverified:
      Trace(L"[ERROR] Failed to verify '%ls'.\n", path.c_str());
      SetLastError(ERROR_FILE_CORRUPT);
      patterns_.clear();
      return;
    case FilterFileStatus::Empty:
      patterns_.clear();
      return;
    case FilterFileStatus::Ok:
      Trace(L"ExcludeUpdateFilters: %ls.\n", text.c_str());
      return;
  }
}

// Appends the records depth first, so a folder's record comes before those of its contents. rel is
// empty for the root and otherwise ends with a backslash. The search handle stays open during the
// recursion, and Closer closes it on each way out.
DWORD Builder::Walk(const std::wstring& rel) {
  if (const DWORD e = Progress(KVN_PROGRESS_FOLDER, rel.c_str(), 0, 0, 0, 0)) return e;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileExW((search_.root + rel + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return GetLastError();
  struct Closer {
    HANDLE h;
    ~Closer() { FindClose(h); }
  } closer{find};
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (rel.empty() && IsRootSkipped(name)) continue;
    // Junctions and symbolic links may lead out of the game folder: neither followed nor recorded.
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(fd.dwReserved0)) continue;
    const std::wstring relName = rel + name;
    if (!patterns_.empty()) {
      const std::wstring lower = LowerAscii(relName);
      if (MatchExcludeFilter(patterns_, lower)) {
        Trace(L"[TRACE] Skips parse '%ls', which was declared as reserved.\n", lower.c_str());
        continue;
      }
    }
    const bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const uint64_t size = folder ? 0 : (uint64_t{fd.nFileSizeHigh} << 32) | fd.nFileSizeLow;
    // The flags decide which tables the record gets, and later code tests for a table rather than
    // the mode. With mode 4 and entropy, a file of exactly 1 MiB gets both maps and the entropy
    // table; one byte less leaves the entropy table alone.
    uint32_t flags = KVN_RECORD_FOLDER;
    if (!folder) {
      flags = 0;
      if (search_.mode != 0 && size >= kMiB) flags |= KVN_RECORD_SEGMENT_MAP;
      if (search_.mode >= 4 && size >= kMiB) flags |= KVN_RECORD_SUBSEGMENT_MAP;
      if (flags_ & KVN_BUILD_ENTROPY) flags |= KVN_RECORD_ENTROPY_TABLE;
    }
    uint32_t id[4];
    MakeFileId(reinterpret_cast<uint8_t*>(id), relName.c_str());
    KVN_LINKED_BUFFER* node = NewSnapshotRecord(flags, id, relName.c_str(), size);
    if (!node) return GetLastError();
    // Linked before anything else can fail, so the destructor frees the node with the chain.
    last_->Next = node;
    last_ = node;
    auto* r = reinterpret_cast<KVN_RSS_RECORD*>(node->Data);
    // Keeps the read-only, hidden, system, directory, archive and normal bits. A compressed
    // archive file with 0x820 is stored as 0x20.
    r->Attributes = fd.dwFileAttributes & 0xB7;
    r->CreationTime = (uint64_t{fd.ftCreationTime.dwHighDateTime} << 32) | fd.ftCreationTime.dwLowDateTime;
    r->LastWriteTime = (uint64_t{fd.ftLastWriteTime.dwHighDateTime} << 32) | fd.ftLastWriteTime.dwLowDateTime;
    auto* header = reinterpret_cast<KVN_RSS_HEADER*>(snapshot_->Data);
    // The format's total is 32 bits; a snapshot past 4 GiB cannot be represented.
    if (uint64_t{header->TotalLength} + r->Length > UINT32_MAX) return ERROR_ARITHMETIC_OVERFLOW;
    ++header->RecordCount;
    header->TotalLength += r->Length;
    // records_ and nodes_ grow together, so one index names a record and the buffer that holds it.
    records_.push_back(r);
    nodes_.push_back(node);
    if (folder) {
      ++result_->FolderCount;
      if (const DWORD e = Walk(relName + L"\\")) return e;
    } else {
      result_->TotalBytes += size;
      ++result_->FileCount;
    }
  } while (FindNextFileW(find, &fd));
  // Read before Closer runs, as FindClose could change it. Running out of entries is the normal
  // end.
  const DWORD e = GetLastError();
  return e == ERROR_NO_MORE_FILES ? 0 : e;
}

// Gives a record its alternate identifier when another record shares the first one. Lookups
// compare the live identifiers, so of two equal records the first in order changes and the second,
// finding no partner any more, keeps its own.
void Builder::ResolveCollisions() {
  index_.Build(records_);
  bool changed = false;
  for (KVN_RSS_RECORD* r : records_) {
    KVN_RSS_RECORD* other = index_.Find(r->FileId, r);
    if (!other) continue;
    uint32_t current[4];
    std::memcpy(current, r->FileId, 16);
    uint32_t chars = 0;
    const wchar_t* name = RecordName(r, &chars);
    MakeAlternateFileId(reinterpret_cast<uint8_t*>(r->FileId), name, chars);
    changed = true;
    Trace(L"[WARNING] File ID collision found on '%ls' with '%ls'.\n", NameOf(r).c_str(), NameOf(other).c_str());
    const auto* c = reinterpret_cast<const uint8_t*>(current);
    const auto* a = reinterpret_cast<const uint8_t*>(r->FileId);
    // Prints the 16 bytes in the usual GUID grouping; the second word holds two 16-bit fields, low
    // half first.
    Trace(
        L"[WARNING] Current={%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}, "
        L"Alternate={%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        current[0], current[1] & 0xFFFF, current[1] >> 16, c[8], c[9], c[10], c[11], c[12], c[13], c[14], c[15],
        r->FileId[0], r->FileId[1] & 0xFFFF, r->FileId[1] >> 16, a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15]);
  }
  // Changed records still sit in the buckets of their old identifiers, and CountRemoved searches
  // this index next.
  if (changed) index_.Build(records_);
}

// Counts old records with no counterpart of the same kind, so a file replaced by a folder of the
// same name is a removed file. Needs the final identifiers.
void Builder::CountRemoved() {
  for (KVN_RSS_RECORD* old : previousRecords_) {
    KVN_RSS_RECORD* now = index_.Find(old->FileId, nullptr);
    if (now && IsFolder(now) == IsFolder(old)) continue;
    if (IsFolder(old)) {
      ++result_->RemovedFolders;
    } else {
      result_->RemovedBytes += old->FileSize;
      ++result_->RemovedFiles;
    }
  }
}

// Squeezes the dropped entries out of a file's sub-segment map and cuts the record short. This
// works because the map is the record's last table. It must wait until the file's search has
// filled the map.
void Builder::CompactSubSegmentMap(size_t index) {
  KVN_RSS_RECORD* r = records_[index];
  uint64_t* entries = SubSegmentMapEntries(r);
  if (!entries) return;
  KVN_RSS_TABLE* table = TableAt(r, r->SubSegmentMap_p);
  uint32_t kept = 0;
  for (uint32_t k = 0; k < table->Count; ++k)
    if (entries[k] != kAllOnes) entries[kept++] = entries[k];
  const uint32_t oldLength = r->Length;
  uint32_t newLength;
  if (kept == 0) {
    // With no entry left the table header goes too, and the record ends where the map began.
    newLength = r->SubSegmentMap_p;
    std::memset(table, 0, 8);
    r->SubSegmentMap_p = 0;
  } else {
    table->Count = kept;
    table->Length = 8 * kept + 8;
    newLength = r->SubSegmentMap_p + table->Length;
  }
  // The record, its node and the snapshot total must shrink by the same amount, since readers step
  // by the first and the file is written by the last. Cutting 160 entries to 3 removes 157 * 8 =
  // 1256 bytes.
  const uint32_t shrink = oldLength - newLength;
  r->Length = newLength;
  nodes_[index]->Length -= shrink;
  reinterpret_cast<KVN_RSS_HEADER*>(snapshot_->Data)->TotalLength -= shrink;
}

// Calls the progress routine for the segments to read, in order, up to segment `upTo` of the sequence,
// permitting each read once its call has answered. Later files are announced before the current one
// is done (so that their reads overlap its checksums) only while no search of a file in between can
// still call the progress routine.
DWORD Builder::Announce(uint64_t upTo) {
  while (announced_ < upTo && announceFile_ < plan_.size()) {
    const PlannedRead& f = plan_[announceFile_];
    // Holds back the start of a later file while the one before it may still be searched. When
    // that file is reached, readOrdinal_ has caught up and the test no longer applies.
    if (announceFile_ > readOrdinal_ && announceSegment_ == 0 && plan_[announceFile_ - 1].mayBeSearched) break;
    KVN_RSS_RECORD* r = records_[f.record];
    const uint64_t offset = uint64_t{announceSegment_} * kMiB;
    if (const DWORD e = Progress(KVN_PROGRESS_READ_SEGMENT, NameOf(r).c_str(), static_cast<uint32_t>(f.record),
                                 r->FileSize, offset, f.doneBefore + offset))
      return e;
    // The count is a running total over all planned files, raised after the progress routine
    // agreed, so a refused segment is not read.
    ahead_.Permit(++announced_);
    if (++announceSegment_ == f.segments) {
      ++announceFile_;
      announceSegment_ = 0;
    }
  }
  return 0;
}

// Takes a file's segments in order and stores their checksums in the record. Empty files have no
// segments and are not in the plan either.
DWORD Builder::ReadNewFile(size_t index, KVN_RSS_RECORD* r) {
  if (r->FileSize == 0) return 0;
  const uint32_t segments = TableAt(r, r->Crc32Table_p)->Count;
  for (uint32_t i = 0; i < segments; ++i) {
    // At least this segment's own call, and as far ahead as the lanes can hold.
    if (const DWORD e = Announce(segmentsTaken_ + ahead_.Depth())) return e;
    // Without its permit the segment would not be read, so this stops before asking for it.
    if (announced_ <= segmentsTaken_) return ERROR_INTERNAL_ERROR;
    if (const DWORD e = TakeSegment(index, r, i)) return e;
    ++segmentsTaken_;
  }
  // Moves to the next planned file, which allows Announce to begin that file.
  ++readOrdinal_;
  return 0;
}

// Checks that the read-ahead delivers exactly the segment expected here, so that checksums cannot
// end up in another record if plan and processing drift apart.
DWORD Builder::TakeSegment(size_t index, KVN_RSS_RECORD* r, uint32_t i) {
  const ReadAhead::Segment segment = ahead_.Next(segmentsTaken_);
  if (segment.record != index || segment.index != i || segment.length != SegmentLength(r->FileSize, i))
    return ERROR_INTERNAL_ERROR;
  if (segment.error) return segment.error;
  Crc32Entries(r)[i] = segment.crc;
  if (uint32_t* entropy = EntropyEntries(r)) {
    // A segment has 16 entropy slots, and a short last segment fills fewer: 160 KiB fills three,
    // the third covering 32 KiB.
    for (uint32_t k = 0; k * kSubSegmentSize < segment.length; ++k) entropy[16 * i + k] = segment.entropy[k];
  }
  return 0;
}

// A folder that had this identifier counts as no previous file, so the file is treated as new.
KVN_RSS_RECORD* Builder::PreviousOf(KVN_RSS_RECORD* r) const {
  KVN_RSS_RECORD* prev = previous_ ? previousIndex_.Find(r->FileId, nullptr) : nullptr;
  return prev && IsFolder(prev) ? nullptr : prev;
}

// Whether ProcessFile will read the file: the read-ahead must ask for exactly these, in order.
bool Builder::WillRead(KVN_RSS_RECORD* r, KVN_RSS_RECORD* prev) const {
  // These tests mirror the branches of ProcessFile and must change with them; otherwise
  // TakeSegment meets the wrong segment and the build fails.
  if (r->FileSize == 0) return false;
  if ((flags_ & KVN_BUILD_HASH_ALL) || !prev) return true;
  const bool same = r->FileSize == prev->FileSize && r->LastWriteTime == prev->LastWriteTime;
  // An unchanged file is still read when its entropy is wanted and the old record has none to
  // copy.
  return !same || (EntropyEntries(r) && !EntropyEntries(prev));
}

// Counts the bytes of a changed segment whose 64 KiB pieces have the same entropy as the old
// pieces at the same offsets. It updates the result alone and leaves the record as it is.
void Builder::InPlaceMatch(KVN_RSS_RECORD* r, KVN_RSS_RECORD* prev, uint32_t i) {
  const uint32_t* n = EntropyEntries(r);
  const uint32_t* o = EntropyEntries(prev);
  if (!n || !o) return;
  const uint32_t newLength = SegmentLength(r->FileSize, i);
  // Zero when the old file ends before this segment, which leaves no pieces to compare.
  const uint32_t oldLength = uint64_t{i} * kMiB < prev->FileSize ? SegmentLength(prev->FileSize, i) : 0;
  const uint32_t shorter = newLength < oldLength ? newLength : oldLength;
  const uint32_t count = (shorter + kSubSegmentSize - 1) / kSubSegmentSize;
  const uint32_t newCount = TableAt(r, r->EntropyTable_p)->Count, oldCount = TableAt(prev, prev->EntropyTable_p)->Count;
  uint64_t m = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t from = k * kSubSegmentSize;
    const uint32_t length = shorter - from < kSubSegmentSize ? shorter - from : kSubSegmentSize;
    // A short piece is comparable if both segments end at the same point. With 1 MiB new and 160
    // KiB old, two full pieces are compared and the last 32 KiB are skipped, because the new sum
    // there covers 64 KiB.
    if (length < kSubSegmentSize && newLength != oldLength) continue;
    const uint32_t at = 16 * i + k;
    if (at >= newCount || at >= oldCount) continue;
    if (n[at] == o[at] && n[at] != 0xFFFFFFFFu) m += length;
  }
  // Partial matches alone are counted; a segment with no matching piece or with all its bytes
  // matched adds nothing.
  if (m != 0 && m < newLength) {
    result_->InPlaceMatchBytes += m;
    ++result_->InPlaceMatchSegments;
    result_->InPlaceMatchSubSegments += static_cast<uint32_t>((m + kSubSegmentSize - 1) / kSubSegmentSize);
  }
}

// Equal means the same length and CRC at the same position, plus equal entropy sums where both
// records have them.
bool Builder::SegmentUnchanged(KVN_RSS_RECORD* r, KVN_RSS_RECORD* prev, uint32_t i) {
  const uint32_t prevSegments = TableAt(prev, prev->Crc32Table_p)->Count;
  // Segments beyond the old file's end have no counterpart; this must come before the old tables
  // are indexed.
  if (i >= prevSegments || uint64_t{i} * kMiB >= prev->FileSize) return false;
  if (Crc32Entries(r)[i] != Crc32Entries(prev)[i]) return false;
  const uint32_t length = SegmentLength(r->FileSize, i);
  if (length != SegmentLength(prev->FileSize, i)) return false;
  const uint32_t* n = EntropyEntries(r);
  const uint32_t* o = EntropyEntries(prev);
  if (n && o) {
    const uint32_t subs = (length + kSubSegmentSize - 1) / kSubSegmentSize;
    for (uint32_t k = 0; k < subs; ++k)
      if (n[16 * i + k] != o[16 * i + k]) return false;
  }
  return true;
}

// Fills in a file's checksums and counts its changes. They come from the old record if size and
// write time match and no read is forced, and from the read-ahead otherwise. A file without a
// previous record counts as changed in full.
DWORD Builder::ProcessFile(size_t index, KVN_RSS_RECORD* r, KVN_RSS_RECORD* prev) {
  const bool hashAll = (flags_ & KVN_BUILD_HASH_ALL) != 0;
  if (hashAll || !prev) {
    if (const DWORD e = ReadNewFile(index, r)) return e;
  }
  if (!prev) {
    ++result_->ChangedFiles;
    if (r->FileSize) {
      result_->ChangedBytes += r->FileSize;
      result_->ChangedSegments += TableAt(r, r->Crc32Table_p)->Count;
    }
    return 0;
  }
  if (!hashAll && r->FileSize == prev->FileSize && r->LastWriteTime == prev->LastWriteTime) {
    const bool needEntropy = EntropyEntries(r) && !EntropyEntries(prev);
    if (!needEntropy) {
      // Equal sizes give equally long tables, so the new record's count fits both.
      std::memcpy(Crc32Entries(r), Crc32Entries(prev), 4ull * TableAt(r, r->Crc32Table_p)->Count);
      if (EntropyEntries(r))
        std::memcpy(EntropyEntries(r), EntropyEntries(prev), 4ull * TableAt(r, r->EntropyTable_p)->Count);
      return 0;
    }
  }
  // Reached by changed files and by unchanged ones whose old record lacks entropy; with hashAll
  // the reading was done above.
  if (!hashAll) {
    if (const DWORD e = ReadNewFile(index, r)) return e;
  }
  if (r->FileSize == 0) {
    // A file that became empty counts as changed but adds no changed bytes or segments.
    if (prev->FileSize != 0) ++result_->ChangedFiles;
    return 0;
  }
  // Cache slots are keyed by piece number alone, so pieces of the last file's old version would
  // pass for this one's.
  if (search_.mode >= 3) search_.cache->Clear();
  const std::wstring name = NameOf(r);
  SearchState state(
      search_,
      [&](uint32_t segment) {
        return Progress(KVN_PROGRESS_SEARCH_SEGMENT, name.c_str(), static_cast<uint32_t>(index), r->FileSize,
                        uint64_t{segment} * kSegmentSize, processed_ + r->FileSize);
      },
      r, prev);
  uint64_t changed = 0;
  const uint32_t segments = TableAt(r, r->Crc32Table_p)->Count;
  for (uint32_t i = 0; i < segments; ++i) {
    if (SegmentUnchanged(r, prev, i)) {
      // Points at the first 64 KiB piece after this segment: after segment 4 it is 80.
      state.hint = 16 * (i + 1);
      continue;
    }
    const uint32_t length = SegmentLength(r->FileSize, i);
    // Counted before the search, so a segment found elsewhere in the old file still counts as
    // changed.
    changed += length;
    ++result_->ChangedSegments;
    // A search needs a full segment and an old file of at least 17 pieces of 64 KiB, one more than
    // a segment holds.
    if (search_.mode != 0 && length == kMiB && prev->FileSize >= 0x110000) {
      if (search_.mode >= 4 && !search_.readBuffer.data() && !search_.readBuffer.Allocate(kMiB)) return GetLastError();
      bool found = false;
      if (const DWORD e = state.Search(i, &found)) return e;
      if (found) continue;
    }
    // From mode 4 on, full segments are left out of the in-place count; a short last segment still
    // gets it.
    if (search_.mode >= 4 && length == kMiB) continue;
    InPlaceMatch(r, prev, i);
  }
  if (changed) {
    result_->ChangedBytes += changed;
    ++result_->ChangedFiles;
  }
  state.AddTotals(result_);
  return 0;
}

// Runs the stages in order, each one skipped once an error is set. It returns the chain, which the
// caller then owns, or null with the last error set. The lists and counters are not reset, so a
// Builder serves one run.
KVN_LINKED_BUFFER* Builder::Run() {
  if (const DWORD e = CheckParams()) {
    SetLastError(e);
    return nullptr;
  }
  DWORD e = Prepare();
  if (!e) e = LoadPrevious();
  if (!e) {
    LoadFilters();
    snapshot_ = AllocLinkedBuffer(8);
    if (!snapshot_) e = GetLastError();
  }
  if (!e) {
    auto* header = reinterpret_cast<KVN_RSS_HEADER*>(snapshot_->Data);
    // The total includes the header's own 8 bytes; Walk adds each record to it.
    header->TotalLength = 8;
    header->RecordCount = 0;
    last_ = snapshot_;
    e = Walk(L"");
  }
  if (!e) {
    // Must come before any lookup in the previous snapshot, as it may change the identifiers the
    // lookups use.
    ResolveCollisions();
    if (previous_) CountRemoved();
    std::vector<ReadAhead::File> reads;
    uint64_t before = 0;
    for (size_t i = 0; i < records_.size(); ++i) {
      KVN_RSS_RECORD* r = records_[i];
      if (IsFolder(r)) continue;
      KVN_RSS_RECORD* prev = PreviousOf(r);
      if (WillRead(r, prev)) {
        reads.push_back({search_.root + NameOf(r), r->FileSize, i, EntropyEntries(r) != nullptr});
        // Added in step with reads, so both lists number the files alike.
        plan_.push_back({i, TableAt(r, r->Crc32Table_p)->Count, before, search_.mode != 0 && prev != nullptr});
      }
      // Includes files that are not read, which keeps the progress figure in line with the whole
      // folder.
      before += r->FileSize;
    }
    // As many reading threads as the build has workers: each reads and checksums its segments.
    if (!reads.empty()) e = ahead_.Start(std::move(reads), search_.rootSector, search_.workerCount);
    for (size_t i = 0; i < records_.size() && !e; ++i) {
      KVN_RSS_RECORD* r = records_[i];
      if (IsFolder(r)) continue;
      e = ProcessFile(i, r, PreviousOf(r));
      if (!e) {
        // Runs once the file's search is finished and before the chain is written.
        CompactSubSegmentMap(i);
        processed_ += r->FileSize;
      }
    }
  }
  // Runs after failures too, so the readers are stopped before the result is written or handed
  // back.
  ahead_.Stop();
  // If writing fails the build fails as well, and the finished chain is not returned.
  if (!e && params_->OutputPath) {
    e = WriteChainToFile(params_->OutputPath, snapshot_,
                         reinterpret_cast<KVN_RSS_HEADER*>(snapshot_->Data)->TotalLength);
  }
  if (e) {
    SetLastError(e);
    return nullptr;
  }
  KVN_LINKED_BUFFER* out = snapshot_;
  snapshot_ = nullptr;
  return out;
}

// The Builder lives for this call alone, so params and result are not used after it returns; its
// destructor frees the previous snapshot.
KVN_LINKED_BUFFER* BuildResSnapshot(const KVN_RSS_BUILD_PARAMS* params, KVN_RSS_BUILD_RESULT* result,
                                    KVN_RSS_PROGRESS_ROUTINE progress, void* userValue) {
  Builder builder(params, result, progress, userValue);
  return builder.Run();
}

}  // namespace dth
