#pragma once
// BuildResSnapshot: the folder walk, the checksums and the reuse of a previous snapshot.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "../DiskToolHelper.h"
#include "BlockCache.h"
#include "FileIo.h"
#include "ReadAhead.h"
#include "Search.h"
#include "SnapshotFormat.h"

namespace dth {

KVN_LINKED_BUFFER* BuildResSnapshot(const KVN_RSS_BUILD_PARAMS* params, KVN_RSS_BUILD_RESULT* result,
                                    KVN_RSS_PROGRESS_ROUTINE progress, void* userValue);

// Length of segment i of a file (the last one may be short).
inline uint32_t SegmentLength(uint64_t fileSize, uint32_t i) {
  const uint64_t offset = uint64_t{i} * kSegmentSize;
  if (offset >= fileSize) return 0;
  return fileSize - offset < kSegmentSize ? static_cast<uint32_t>(fileSize - offset) : kSegmentSize;
}

class FileIdIndex {
 public:
  void Build(const std::vector<KVN_RSS_RECORD*>& records);
  // A record carrying id other than `except`, or null.
  KVN_RSS_RECORD* Find(const uint32_t id[4], const KVN_RSS_RECORD* except) const;

 private:
  size_t BucketOf(const uint32_t id[4]) const;
  std::vector<std::vector<KVN_RSS_RECORD*>> buckets_;
};

class Builder {
 public:
  Builder(const KVN_RSS_BUILD_PARAMS* params, KVN_RSS_BUILD_RESULT* result, KVN_RSS_PROGRESS_ROUTINE progress,
          void* user);
  ~Builder();
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;
  KVN_LINKED_BUFFER* Run();

 private:
  DWORD CheckParams();
  DWORD Prepare();
  DWORD LoadPrevious();
  void LoadFilters();
  DWORD Walk(const std::wstring& rel);
  void ResolveCollisions();
  void CountRemoved();
  DWORD ProcessFile(size_t index, KVN_RSS_RECORD* r, KVN_RSS_RECORD* prev);
  DWORD ReadNewFile(size_t index, KVN_RSS_RECORD* r);
  DWORD TakeSegment(size_t index, KVN_RSS_RECORD* r, uint32_t segment);
  DWORD Announce(uint64_t upTo);
  bool WillRead(KVN_RSS_RECORD* r, KVN_RSS_RECORD* prev) const;
  KVN_RSS_RECORD* PreviousOf(KVN_RSS_RECORD* r) const;
  bool SegmentUnchanged(KVN_RSS_RECORD* r, KVN_RSS_RECORD* prev, uint32_t i);
  void InPlaceMatch(KVN_RSS_RECORD* r, KVN_RSS_RECORD* prev, uint32_t i);
  void CompactSubSegmentMap(size_t index);
  DWORD Progress(uint32_t kind, const wchar_t* name, uint32_t index, uint64_t size, uint64_t offset, uint64_t done);

  const KVN_RSS_BUILD_PARAMS* params_;
  KVN_RSS_BUILD_RESULT* result_;
  KVN_RSS_PROGRESS_ROUTINE progress_;
  void* user_;
  uint32_t flags_ = 0;
  SearchContext search_;
  // The files to read, in order, and how far their segments' progress calls have gone.
  struct PlannedRead {
    size_t record;
    uint32_t segments;
    uint64_t doneBefore;  // sizes of the files before this one
    bool mayBeSearched;   // its segment searches may call the progress routine after its reads
  };
  std::vector<PlannedRead> plan_;
  ReadAhead ahead_;
  size_t readOrdinal_ = 0;  // files read so far, in the read-ahead's order
  uint64_t segmentsTaken_ = 0;
  uint64_t announced_ = 0;   // segments whose progress call answered 0
  size_t announceFile_ = 0;  // the planned read holding segment announced_
  uint32_t announceSegment_ = 0;
  KVN_LINKED_BUFFER* previous_ = nullptr;
  std::vector<KVN_RSS_RECORD*> previousRecords_;
  FileIdIndex previousIndex_;
  KVN_LINKED_BUFFER* snapshot_ = nullptr;
  KVN_LINKED_BUFFER* last_ = nullptr;
  std::vector<KVN_RSS_RECORD*> records_;
  std::vector<KVN_LINKED_BUFFER*> nodes_;
  FileIdIndex index_;
  std::vector<std::wstring> patterns_;
  uint64_t processed_ = 0;
};

}  // namespace dth
