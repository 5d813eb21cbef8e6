/*
 * Fills a small ring of slots per thread with read and checksummed segments, which one consumer
 * empties in sequence order. Start numbers the segments and fixes the set of lanes; from then on
 * the consumer raises the limit with Permit and collects with Next, and each collected slot gives
 * its lane room for another read. One lock guards the counters, the limit and the stop flag, while
 * disk work and checksums run outside it. The stop flag is not cleared again, so an object serves
 * one run.
 */
#include "ReadAhead.h"

#include <algorithm>

#include "Checksums.h"
#include "SnapshotFormat.h"

namespace dth {

ReadAhead::~ReadAhead() { Stop(); }

DWORD ReadAhead::Start(std::vector<File> files, uint32_t sectorSize, uint32_t lanes) {
  files_ = std::move(files);
  sector_ = sectorSize;
  for (const File& f : files_) {
    // Sizes round up to whole segments: files of 2.5 MiB and 1 MiB start at 0 and 3, and total_
    // becomes 4.
    first_.push_back(total_);
    total_ += (f.size + kMiB - 1) / kMiB;
  }
  const uint64_t count = std::min<uint64_t>(total_, lanes ? lanes : 1);
  for (uint64_t n = 0; n < count; ++n) {
    auto lane = std::make_unique<Lane>();
    lane->owner = this;
    lane->number = static_cast<size_t>(n);
    if (!lane->buffer.Allocate(kMiB)) return GetLastError();
    lanes_.push_back(std::move(lane));
  }
  // Threads start only once lanes_ is complete, because Run uses its size as the stride without
  // taking the lock.
  for (auto& lane : lanes_) {
    lane->thread.reset(CreateThread(nullptr, 0x40000, Main, lane.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!lane->thread) return GetLastError();
  }
  return 0;
}

DWORD WINAPI ReadAhead::Main(void* arg) {
  auto* lane = static_cast<Lane*>(arg);
  lane->owner->Run(*lane);
  return 0;
}

void ReadAhead::Run(Lane& lane) {
  UnbufferedReader reader;
  size_t open = SIZE_MAX;
  DWORD openError = 0;
  size_t file = 0;
  for (uint64_t g = lane.number, produced = 0; g < total_; g += lanes_.size(), ++produced) {
    while (file + 1 < files_.size() && first_[file + 1] <= g) ++file;
    const File& f = files_[file];
    // Opening is no read: the next file is opened before its segment is permitted.
    if (open != file) {
      openError = reader.Open(f.path, sector_);
      open = file;
    }
    AcquireSRWLockExclusive(&lock_);
    // The lane sleeps while all its slots are uncollected or g is not yet permitted. The test
    // repeats after a wake-up, since condition variables can wake spuriously.
    while (!stop_ && (produced - lane.consumed == kSlots || permitted_ <= g))
      SleepConditionVariableSRW(&lane.wake, &lock_, INFINITE, 0);
    const bool stop = stop_;
    ReleaseSRWLockExclusive(&lock_);
    if (stop) return;
    const uint32_t index = static_cast<uint32_t>(g - first_[file]);
    const uint64_t offset = uint64_t{index} * kMiB;
    const uint32_t length = f.size - offset < kMiB ? static_cast<uint32_t>(f.size - offset) : kMiB;
    Segment& s = lane.slots[produced % kSlots];
    s = Segment{f.record, index, length, openError, 0, {}};
    if (!openError) {
      uint32_t got = 0;
      s.error = reader.ReadAt(offset, kMiB, lane.buffer.data(), &got);
      if (!s.error && got != length) s.error = ERROR_READ_FAULT;
    }
    if (!s.error) {
      s.crc = Crc32(lane.buffer.data(), length);
      for (uint32_t k = 0; f.entropy && k * kSubSegmentSize < length; ++k) {
        const uint32_t from = k * kSubSegmentSize;
        s.entropy[k] = EntropySum(lane.buffer.data() + from, std::min(length - from, kSubSegmentSize));
      }
    }
    AcquireSRWLockExclusive(&lock_);
    lane.produced = produced + 1;
    ReleaseSRWLockExclusive(&lock_);
    WakeConditionVariable(&produced_);
    // The build ends at the first error; nothing after it will be asked for.
    if (s.error) return;
  }
}

void ReadAhead::Permit(uint64_t segments) {
  AcquireSRWLockExclusive(&lock_);
  const uint64_t from = permitted_;
  permitted_ = segments;
  ReleaseSRWLockExclusive(&lock_);
  // Consecutive numbers fall to different lanes, so this many wake-ups reach each lane at most
  // once.
  for (uint64_t g = from; g < segments && g < from + lanes_.size(); ++g)
    WakeConditionVariable(&lanes_[g % lanes_.size()]->wake);
}

ReadAhead::Segment ReadAhead::Next(uint64_t g) {
  Lane& lane = *lanes_[g % lanes_.size()];
  AcquireSRWLockExclusive(&lock_);
  while (lane.produced == lane.consumed) SleepConditionVariableSRW(&produced_, &lock_, INFINITE, 0);
  // Copied before consumed moves on, since the lane may then overwrite the slot.
  const Segment s = lane.slots[lane.consumed % kSlots];
  ++lane.consumed;
  ReleaseSRWLockExclusive(&lock_);
  WakeConditionVariable(&lane.wake);
  return s;
}

void ReadAhead::Stop() {
  AcquireSRWLockExclusive(&lock_);
  stop_ = true;
  ReleaseSRWLockExclusive(&lock_);
  for (auto& lane : lanes_) WakeConditionVariable(&lane->wake);
  for (auto& lane : lanes_) {
    if (lane->thread) WaitForSingleObject(lane->thread.get(), INFINITE);
    lane->thread.reset();
  }
}

}  // namespace dth
