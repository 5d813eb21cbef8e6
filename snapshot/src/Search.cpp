/*
 * Looks for the content of a changed segment elsewhere in the previous version of its file, trying
 * costlier methods as the mode allows: equal CRC, equal entropy signature at 64 KiB steps, byte
 * shifts of the whole segment, then byte shifts of its sixteen pieces. A SearchState serves one
 * pair of records, and its hint carries the place after a whole-segment match into the next
 * search, which favours ascending segment order. Entropy sums pick candidates cheaply; a CRC or
 * byte comparison confirms them. Matches go into the record's maps, and AddTotals adds the byte
 * counts to the build result.
 */
#include "Search.h"

#include <cstring>

#include <atomic>

#include "Allocator.h"
#include "BlockCache.h"
#include "Build.h"
#include "WorkerPool.h"
#include "Checksums.h"
#include "SnapshotFormat.h"

namespace dth {
namespace {

constexpr uint32_t kNoEntropy = 0xFFFFFFFFu;

// The candidate walk shared by the rolling and the sub-segment searches: with a hint, the first
// candidate it names is verified first; then every candidate from start to end, skipping only the
// one the hint step verified. first(from) gives the next candidate at or after from, or -1.
template <typename First, typename Verify>
DWORD ScanCandidates(bool useHint, uint64_t hint, uint64_t start, uint64_t end, First first, Verify verify,
                     const bool* found) {
  int64_t checked = -1;
  if (useHint) {
    checked = first(hint);
    if (checked >= 0) {
      if (const DWORD e = verify(static_cast<uint64_t>(checked))) return e;
    }
  }
  for (uint64_t b = start; !*found && b <= end;) {
    const int64_t c = first(b);
    if (c < 0) break;
    if (c != checked) {
      if (const DWORD e = verify(static_cast<uint64_t>(c))) return e;
    }
    b = static_cast<uint64_t>(c) + 1;
  }
  return 0;
}

}  // namespace

SearchState::SearchState(SearchContext& context, std::function<DWORD(uint32_t segment)> progress,
                         KVN_RSS_RECORD* record, KVN_RSS_RECORD* previous)
    : context_(context), progress_(std::move(progress)), r_(record), prev_(previous) {}

DWORD SearchState::OpenPrevious() {
  if (!previousFile_) {
    uint32_t chars = 0;
    const wchar_t* name = RecordName(prev_, &chars);
    auto reader = std::make_unique<UnbufferedReader>();
    if (const DWORD e = reader->Open(context_.base + std::wstring(name, chars), context_.baseSector)) return e;
    previousFile_ = std::move(reader);
  }
  return 0;
}

// The returned data lies in a buffer shared by the whole build and holds only until the next
// ReadPrevious; count must not exceed kSegmentSize, the size allocated for it.
DWORD SearchState::ReadPrevious(uint64_t offset, uint32_t count, const uint8_t** data) {
  if (const DWORD e = OpenPrevious()) return e;
  if (!context_.previousBuffer.data() && !context_.previousBuffer.Allocate(kSegmentSize)) return GetLastError();
  uint32_t got = 0;
  if (const DWORD e = previousFile_->ReadAt(offset, count, context_.previousBuffer.data(), &got)) return e;
  if (got != count) return ERROR_READ_FAULT;
  *data = context_.previousBuffer.data();
  return 0;
}

// Step 1: the same CRC at another full segment of the previous version.
bool SearchState::FindRelocated(uint32_t i) {
  const uint32_t* newCrc = Crc32Entries(r_);
  const uint32_t* oldCrc = Crc32Entries(prev_);
  const uint32_t* n = EntropyEntries(r_);
  const uint32_t* o = EntropyEntries(prev_);
  const uint32_t oldSegments = TableAt(prev_, prev_->Crc32Table_p)->Count;
  auto entropySum = [](const uint32_t* e, uint32_t first, uint32_t count, bool* available) {
    uint64_t sum = 0;
    for (uint32_t k = 0; k < 16; ++k) {
      if (first + k >= count || e[first + k] == kNoEntropy) {
        *available = false;
        return sum;
      }
      sum += e[first + k];
    }
    return sum;
  };
  for (uint32_t j = 0; j < oldSegments; ++j) {
    if (j == i || oldCrc[j] != newCrc[i] || SegmentLength(prev_->FileSize, j) != kSegmentSize) continue;
    if (n && o) {
      bool available = true;
      const uint64_t newSum = entropySum(n, 16 * i, TableAt(r_, r_->EntropyTable_p)->Count, &available);
      const uint64_t oldSum = entropySum(o, 16 * j, TableAt(prev_, prev_->EntropyTable_p)->Count, &available);
      // A CRC match is refused only if both sums are complete and differ; an entry missing on
      // either side leaves the CRC to decide.
      if (available && newSum != oldSum) continue;
    }
    // The map takes a byte offset while the hint counts 64 KiB pieces: j = 3 gives 3 MiB and hint
    // 64, the piece after the match.
    SegmentMapEntries(r_)[i] = uint64_t{j} * kSegmentSize;
    hint = 16ull * j + 16;
    relocated_ += kSegmentSize;
    ++context_.result->RelocatedSegments;
    return true;
  }
  return false;
}

// Step 2: the segment's sixteen entropy entries at a 64 KiB-aligned position, confirmed by CRC.
DWORD SearchState::FindBySignature(uint32_t i, bool* found) {
  *found = false;
  const uint32_t* n = EntropyEntries(r_) + 16 * i;
  const uint32_t* o = EntropyEntries(prev_);
  const uint64_t full = FullPieces();
  if (full < 16) return 0;
  // The scan begins at the hint and does not wrap, so earlier pieces are not tried. The bound
  // keeps all sixteen compared entries (64 bytes) within full pieces.
  for (uint64_t a = hint; a + 16 <= full; ++a) {
    if (a == 16ull * i || std::memcmp(o + a, n, 64) != 0) continue;
    const uint8_t* data = nullptr;
    if (const DWORD e = ReadPrevious(a * kSubSegmentSize, kSegmentSize, &data)) return e;
    signatureChecked_ += kSegmentSize;
    ++context_.result->SignatureCheckedSegments;
    if (Crc32(data, kSegmentSize) == Crc32Entries(r_)[i]) {
      SegmentMapEntries(r_)[i] = a * kSubSegmentSize;
      hint = a + 16;
      signatureFound_ += kSegmentSize;
      ++context_.result->SignatureFoundSegments;
      *found = true;
    }
    // Only the first signature match is read; if its CRC differs, the segment is left to the later
    // steps.
    return 0;
  }
  return 0;
}

// Segment i must be a full 1 MiB, as the later steps take sixteen entropy entries for it and check
// the CRC over kSegmentSize. A return of 0 with *found false means no match, which is not an
// error.
DWORD SearchState::Search(uint32_t i, bool* found) {
  *found = false;
  if (const DWORD e = progress_(i)) return e;
  if (FindRelocated(i)) {
    *found = true;
    return 0;
  }
  if (context_.mode < 2 || !EntropyEntries(r_) || !EntropyEntries(prev_)) return 0;
  if (const DWORD e = FindBySignature(i, found)) return e;
  if (*found || context_.mode < 3) return 0;
  // Growth from 100 to 225 MiB is still searched, since 4 * 125 equals 5 * 100; growth to 226 MiB
  // is not.
  const uint64_t newSize = r_->FileSize, oldSize = prev_->FileSize;
  // A file that grew by more than 125 % is not searched byte by byte.
  if (newSize > oldSize && 4 * (newSize - oldSize) > 5 * oldSize) return 0;
  if (const DWORD e = FindRolling(i, found)) return e;
  if (*found || context_.mode < 4) return 0;
  // The sub-segment map keeps the offset in the low 40 bits and the piece number in the 24 above.
  // With both files at most 1 TiB, each fits its field.
  if (newSize > 0x10000000000ull || oldSize > 0x10000000000ull) return 0;
  return FindSubSegments(i, found);
}

// A partial last piece has an entry too but is left out: 200 KiB gives four entries and three full
// pieces.
uint64_t SearchState::FullPieces() const {
  const uint64_t count = TableAt(prev_, prev_->EntropyTable_p)->Count;
  return prev_->FileSize % kSubSegmentSize ? count - 1 : count;
}

void SearchState::Range(uint32_t i, uint64_t last, uint64_t* start, uint64_t* end) const {
  const uint64_t newSize = r_->FileSize, oldSize = prev_->FileSize;
  const uint64_t window = context_.window ? context_.window : 0x10000000;
  const uint64_t z = RoundUp(oldSize / 2 < window ? oldSize / 2 : window, kSubSegmentSize);
  const bool grew = newSize > oldSize;
  const uint64_t d = grew ? newSize - oldSize : oldSize - newSize;
  uint64_t rr = d > z / 2 ? d : z / 2;
  if (rr > 7 * z / 8) rr = 7 * z / 8;
  rr = RoundUp(rr, kSubSegmentSize);
  const uint64_t zu = z / kSubSegmentSize, ru = rr / kSubSegmentSize;
  // Growth tends to push content towards the end, so the larger share of the window then lies
  // behind the segment's own position, otherwise ahead of it. With an old size of 64 MiB, a new
  // one of 88 MiB and no hint, the window is 512 pieces and ru is 384; segment 40, at piece 640,
  // gets start 256 and end 768.
  uint64_t back = grew ? ru : zu - ru, ahead = grew ? zu - ru : ru;
  const uint64_t pos = 16ull * i;
  uint64_t s;
  if (pos < back) {
    s = 0;
    back = pos;
  } else {
    s = pos - back;
  }
  // A hint inside the window moves the end along with the start, so the length is kept until last
  // cuts it off.
  if (hint != 0 && hint <= last && hint <= pos + ahead && hint > s) s = hint;
  const uint64_t e = s + ahead + back;
  *start = s;
  *end = e < last ? e : last;
}

DWORD SearchState::FindRolling(uint32_t i, bool* found) {
  const uint64_t full = FullPieces();
  // At an arbitrary byte shift 1 MiB touches 17 pieces, so each candidate needs that many full
  // ones from its start.
  if (full < 17) return 0;
  const uint32_t* o = EntropyEntries(prev_);
  const uint32_t* n = EntropyEntries(r_) + 16 * i;
  if (prefix_.empty()) {
    prefix_.resize(full + 1);
    for (uint64_t k = 0; k < full; ++k) prefix_[k + 1] = prefix_[k] + o[k];
  }
  uint64_t e = 0;
  for (int k = 0; k < 16; ++k) e += n[k];
  const uint64_t last = full - 17;
  uint64_t start = 0, end = 0;
  Range(i, last, &start, &end);
  auto sum = [&](uint64_t from, uint64_t count) { return prefix_[from + count] - prefix_[from]; };
  // A segment starting inside piece b holds pieces b + 1 to b + 15 whole and parts of b and b +
  // 16. So the fifteen inner sums cannot exceed e, and all seventeen cannot fall below it. Without
  // its first 64 KiB the segment lies in b + 1 to b + 16, without its last in b to b + 15, which
  // gives the two bounds with n[0] and n[15]. This only filters; VerifyRolling decides.
  auto candidate = [&](uint64_t b) {
    const uint64_t s17 = sum(b, 17);
    return s17 >= e && s17 <= e + 0xFFF0000 && sum(b + 1, 15) <= e && sum(b + 1, 16) + n[0] >= e &&
           sum(b, 16) + n[15] >= e;
  };
  auto first = [&](uint64_t from) -> int64_t {
    for (uint64_t b = from; b <= last; ++b)
      if (candidate(b)) return static_cast<int64_t>(b);
    return -1;
  };
  uint64_t examined = 0, offset = 0;
  if (const DWORD err = ScanCandidates(
          hint != 0, hint, start, end, first,
          [&](uint64_t c) { return VerifyRolling(c, i, &examined, found, &offset); }, found))
    return err;
  if (*found) {
    SegmentMapEntries(r_)[i] = offset;
    // Offset 1500000 lies in piece 22, so the hint becomes 38, the piece in which the match ends.
    hint = offset / kSubSegmentSize + 16;
    rollingExamined_ += examined;
    rollingFound_ += kSegmentSize;
    ++context_.result->RollingSearchedSegments;
    ++context_.result->RollingFoundSegments;
  } else if (examined) {
    rollingExamined_ += examined;
    ++context_.result->RollingSearchedSegments;
  }
  return 0;
}

DWORD SearchState::VerifyRolling(uint64_t b, uint32_t i, uint64_t* examined, bool* found, uint64_t* offset) {
  if (const DWORD e = OpenPrevious()) return e;
  uint8_t* buf = context_.windowBuffer.data();
  const uint32_t* n = EntropyEntries(r_) + 16 * i;
  const auto& w = kByteWeight;
  CachedPiece sums[2];
  for (uint64_t k = 0; k < 2; ++k)
    if (const DWORD e = context_.cache->Copy(*previousFile_, b + k, buf + k * kSubSegmentSize, &sums[k])) return e;
  uint32_t j = 0;
  // Two pieces cover every shift of the segment's first 64 KiB, so a candidate lacking n[0] is
  // dropped before the other fifteen are fetched.
  if (!FirstShiftWithEntropy(buf, sums[0], sums[1], n[0], &j)) {
    *examined += kSubSegmentSize;
    return 0;
  }
  for (uint64_t k = 2; k < 17; ++k)
    if (const DWORD e = context_.cache->Copy(*previousFile_, b + k, buf + k * kSubSegmentSize, nullptr)) return e;
  uint64_t e = 0;
  for (int k = 0; k < 16; ++k) e += n[k];
  uint64_t whole = EntropySum(buf + j, kSegmentSize);
  uint64_t head = n[0];
  uint64_t tail = EntropySum(buf + j + kSegmentSize - kSubSegmentSize, kSubSegmentSize);
  const uint32_t crc = Crc32Entries(r_)[i];
  int misses = 0;
  for (uint32_t x = j;; ++x) {
    if (whole == e && head == n[0] && tail == n[15]) {
      if (Crc32(buf + x, kSegmentSize) == crc) {
        *examined += x + 1;
        *found = true;
        *offset = b * kSubSegmentSize + x;
        return 0;
      }
      // Every miss costs a CRC over 1 MiB. The limit matters for uniform data, where all shifts
      // have the same sums.
      if (++misses == 16) {
        *examined += x + 1;
        return 0;
      }
    }
    // Shift 0x10000 would be shift 0 of candidate b + 1, so the walk ends here.
    if (x == 0xFFFF) break;
    whole = whole - w[buf[x]] + w[buf[x + kSegmentSize]];
    head = head - w[buf[x]] + w[buf[x + kSubSegmentSize]];
    tail = tail - w[buf[x + kSegmentSize - kSubSegmentSize]] + w[buf[x + kSegmentSize]];
  }
  *examined += 0x10000;
  return 0;
}

namespace {

// The jobs of one segment, drained by the building thread and borrowed pool workers.
struct JobQueue {
  SearchJob jobs[16];
  std::atomic<int> next{0};
  std::atomic<int> active{0};
  HANDLE done = nullptr;
  BlockCache* cache = nullptr;
  UnbufferedReader* file = nullptr;
  const uint32_t* o = nullptr;
};

// Candidate a of a job: the first shift with the piece's entropy, then byte comparisons at every
// shift whose rolling entropy matches, giving up after the 64th unequal one.
DWORD VerifyPiece(JobQueue& q, uint64_t a, SearchJob& job, uint8_t* scratch, bool* found) {
  CachedPiece sums[2];
  if (const DWORD e = q.cache->Copy(*q.file, a, scratch, &sums[0])) return e;
  if (const DWORD e = q.cache->Copy(*q.file, a + 1, scratch + kSubSegmentSize, &sums[1])) return e;
  const auto& w = kByteWeight;
  uint32_t j = 0;
  if (!FirstShiftWithEntropy(scratch, sums[0], sums[1], job.target, &j)) {
    job.examined += kSubSegmentSize;
    return 0;
  }
  uint64_t s = job.target;
  int misses = 0;
  for (uint32_t x = j;; ++x) {
    if (s == job.target) {
      if (std::memcmp(scratch + x, job.data, kSubSegmentSize) == 0) {
        job.examined += x + 1;
        job.offset = a * kSubSegmentSize + x;
        *found = true;
        return 0;
      }
      if (++misses == 64) {
        job.examined += x + 1;
        return 0;
      }
    }
    if (x == 0xFFFF) break;
    s = s - w[scratch[x]] + w[scratch[x + kSubSegmentSize]];
  }
  job.examined += 0x10000;
  return 0;
}

void RunJob(JobQueue& q, SearchJob& job) {
  auto* scratch = static_cast<uint8_t*>(MemAlloc(2 * kSubSegmentSize));
  if (!scratch) {
    job.result = GetLastError();
    return;
  }
  // For a target of 1000000 the two neighbouring sums must total between 1500000 and 2500000;
  // pairs outside that band are not compared.
  auto candidate = [&](uint64_t a) {
    const uint64_t pair = uint64_t{q.o[a]} + q.o[a + 1];
    const uint64_t t = job.target;
    const uint64_t upper = t + (3 * t / 2 < 0xFFF0000 ? 3 * t / 2 : 0xFFF0000);
    return pair >= t + t / 2 && pair <= upper;
  };
  auto first = [&](uint64_t from) -> int64_t {
    // Candidate a also uses piece a + 1. The end is at most the last full piece, so stopping
    // before it keeps both full.
    for (uint64_t a = from; a < job.end; ++a)
      if (candidate(a)) return static_cast<int64_t>(a);
    return -1;
  };
  bool found = false;
  const uint64_t h = job.hint;
  const DWORD e = ScanCandidates(
      h != 0 && h >= job.start && h <= job.end, h, job.start, job.end, first,
      [&](uint64_t a) { return VerifyPiece(q, a, job, scratch, &found); }, &found);
  job.result = e ? e : (found ? 0 : ERROR_CRC);
  MemFree(scratch);
}

// Takes jobs until none is left; the last drain to leave signals the building thread.
void Drain(void* argument) {
  auto* q = static_cast<JobQueue*>(argument);
  for (;;) {
    const int k = q->next.fetch_add(1);
    if (k >= 16) break;
    RunJob(*q, q->jobs[k]);
  }
  // Copied first so that nothing of the queue, which lives on the building thread's stack, is
  // touched after this drain has signed off.
  HANDLE done = q->done;
  if (q->active.fetch_sub(1) == 1) SetEvent(done);
}

}  // namespace

DWORD SearchState::FindSubSegments(uint32_t i, bool* found) {
  const uint64_t full = FullPieces();
  if (full < 2) return 0;
  const uint64_t last = full - 1;
  uint64_t start = 0, end = 0;
  Range(i, last, &start, &end);
  if (start > last) return 0;
  if (const DWORD e = OpenPrevious()) return e;
  // The new segment again, since the read buffer has moved on.
  uint32_t chars = 0;
  const wchar_t* name = RecordName(r_, &chars);
  uint32_t got = 0;
  {
    UnbufferedReader reader;
    if (const DWORD e = reader.Open(context_.root + std::wstring(name, chars), context_.rootSector)) return e;
    if (const DWORD e = reader.ReadAt(uint64_t{i} * kSegmentSize, kSegmentSize, context_.readBuffer.data(), &got))
      return e;
  }
  if (got != kSegmentSize) return ERROR_READ_FAULT;
  JobQueue q;
  q.cache = context_.cache.get();
  q.file = previousFile_.get();
  q.o = EntropyEntries(prev_);
  const uint32_t* n = EntropyEntries(r_);
  for (uint32_t k = 0; k < 16; ++k)
    q.jobs[k] =
        SearchJob{context_.readBuffer.data() + k * kSubSegmentSize, n[16 * i + k], start, end, hint, ERROR_CRC, 0, 0};
  q.done = context_.jobsDone;
  ResetEvent(q.done);
  // The building thread counts itself before any worker is submitted, so a worker that finishes
  // early cannot bring the count to zero.
  q.active = 1;
  for (uint32_t w = 1; w < context_.workerCount; ++w) {
    q.active.fetch_add(1);
    if (!SubmitWork(GlobalWorkerPool(), Drain, &q)) {
      // A refused submission is no error: the building thread's own drain takes whatever jobs
      // remain.
      q.active.fetch_sub(1);
      break;
    }
  }
  Drain(&q);
  // The wait covers every submitted drain, even one that finds no job left, because each of them
  // still uses the queue on this stack.
  WaitForSingleObject(q.done, INFINITE);
  uint64_t examined = 0;
  uint32_t foundPieces = 0;
  uint64_t* map = SubSegmentMapEntries(r_);
  for (uint32_t k = 0; k < 16; ++k) {
    const SearchJob& job = q.jobs[k];
    examined += job.examined;
    if (job.result == 0) {
      // Piece 5 of segment 2 is number 37; that number goes in from bit 40 upwards, with the
      // previous-file offset below it.
      map[16 * i + k] = job.offset + (uint64_t{16 * i + k} << 40);
      ++foundPieces;
    } else if (job.result != ERROR_CRC) {
      return job.result;
    }
  }
  if (examined) {
    subExamined_ += examined;
    ++context_.result->SubSegmentSearchedSegments;
  }
  // One found piece is enough for success; the map entries of the others stay as they were.
  if (foundPieces) {
    subFound_ += uint64_t{foundPieces} * kSubSegmentSize;
    ++context_.result->SubSegmentFoundSegments;
    *found = true;
  }
  return 0;
}

// To be called once per file, after its last segment: each call adds the bytes again and counts
// the file in every category that has any.
void SearchState::AddTotals(KVN_RSS_BUILD_RESULT* res) const {
  auto add = [](uint64_t bytes, uint64_t& field, uint32_t& files) {
    if (!bytes) return;
    field += bytes;
    ++files;
  };
  add(relocated_, res->RelocatedBytes, res->RelocatedFiles);
  add(signatureChecked_, res->SignatureCheckedBytes, res->SignatureCheckedFiles);
  add(signatureFound_, res->SignatureFoundBytes, res->SignatureFoundFiles);
  add(rollingExamined_, res->RollingExaminedBytes, res->RollingExaminedFiles);
  add(rollingFound_, res->RollingFoundBytes, res->RollingFoundFiles);
  add(subExamined_, res->SubSegmentExaminedBytes, res->SubSegmentExaminedFiles);
  add(subFound_, res->SubSegmentFoundBytes, res->SubSegmentFoundFiles);
}

}  // namespace dth
