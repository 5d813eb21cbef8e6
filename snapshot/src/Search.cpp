#include "Search.h"

#include <cstring>

#include "Build.h"
#include "Checksums.h"
#include "SnapshotFormat.h"

namespace dth {
namespace {

constexpr uint32_t kNoEntropy = 0xFFFFFFFFu;

}  // namespace

SearchState::SearchState(Builder& builder, size_t index, KVN_RSS_RECORD* record, KVN_RSS_RECORD* previous)
    : b_(builder), index_(index), r_(record), prev_(previous) {}

DWORD SearchState::ReadPrevious(uint64_t offset, uint32_t count, const uint8_t** data) {
  if (!previousFile_) {
    uint32_t chars = 0;
    const wchar_t* name = RecordName(prev_, &chars);
    auto reader = std::make_unique<UnbufferedReader>();
    if (const DWORD e = reader->Open(b_.base_ + std::wstring(name, chars))) return e;
    previousFile_ = std::move(reader);
  }
  uint32_t got = 0;
  if (const DWORD e = previousFile_->ReadAt(offset, count, b_.previousBuffer_.data(), &got)) return e;
  if (got != count) return ERROR_READ_FAULT;
  *data = b_.previousBuffer_.data();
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
      if (available && newSum != oldSum) continue;
    }
    SegmentMapEntries(r_)[i] = uint64_t{j} * kSegmentSize;
    hint = 16ull * j + 16;
    relocated_ += kSegmentSize;
    ++b_.result_->RelocatedSegments;
    return true;
  }
  return false;
}

// Step 2: the segment's sixteen entropy entries at a 64 KiB-aligned position, confirmed by CRC.
DWORD SearchState::FindBySignature(uint32_t i, bool* found) {
  *found = false;
  const uint32_t* n = EntropyEntries(r_) + 16 * i;
  const uint32_t* o = EntropyEntries(prev_);
  const uint64_t oldCount = TableAt(prev_, prev_->EntropyTable_p)->Count;
  const uint64_t full = prev_->FileSize % kSubSegmentSize ? oldCount - 1 : oldCount;
  if (full < 16) return 0;
  for (uint64_t a = hint; a + 16 <= full; ++a) {
    if (a == 16ull * i || std::memcmp(o + a, n, 64) != 0) continue;
    const uint8_t* data = nullptr;
    if (const DWORD e = ReadPrevious(a * kSubSegmentSize, kSegmentSize, &data)) return e;
    signatureChecked_ += kSegmentSize;
    ++b_.result_->SignatureCheckedSegments;
    if (Crc32(data, kSegmentSize) == Crc32Entries(r_)[i]) {
      SegmentMapEntries(r_)[i] = a * kSubSegmentSize;
      hint = a + 16;
      signatureFound_ += kSegmentSize;
      ++b_.result_->SignatureFoundSegments;
      *found = true;
    }
    return 0;
  }
  return 0;
}

DWORD SearchState::Search(uint32_t i, bool* found) {
  *found = false;
  uint32_t chars = 0;
  const wchar_t* name = RecordName(r_, &chars);
  if (const DWORD e = b_.Progress(KVN_PROGRESS_SEARCH_SEGMENT, name, static_cast<uint32_t>(index_), r_->FileSize,
                                  uint64_t{i} * kSegmentSize, b_.processed_ + r_->FileSize))
    return e;
  if (FindRelocated(i)) {
    *found = true;
    return 0;
  }
  if (b_.mode_ < 2 || !EntropyEntries(r_) || !EntropyEntries(prev_)) return 0;
  if (const DWORD e = FindBySignature(i, found)) return e;
  return 0;
}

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
