#include "ReadAhead.h"

namespace dth {

namespace {
constexpr size_t kLanes = 3;
}

ReadAhead::~ReadAhead() { Stop(); }

DWORD ReadAhead::Start(std::vector<File> files, uint32_t sectorSize) {
  files_ = std::move(files);
  sector_ = sectorSize;
  uint64_t total = 0;
  for (const File& f : files_) {
    first_.push_back(total);
    total += (f.size + kMiB - 1) / kMiB;
  }
  const size_t count = files_.size() < kLanes ? files_.size() : kLanes;
  for (size_t n = 0; n < count; ++n) {
    auto lane = std::make_unique<Lane>();
    lane->owner = this;
    lane->number = n;
    for (AlignedBuffer& b : lane->buffers)
      if (!b.Allocate(kMiB)) return GetLastError();
    lanes_.push_back(std::move(lane));
  }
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
  uint32_t produced = 0;
  for (size_t k = lane.number; k < files_.size(); k += lanes_.size()) {
    const File& f = files_[k];
    UnbufferedReader reader;
    const DWORD openError = reader.Open(f.path, sector_);
    const uint64_t segments = (f.size + kMiB - 1) / kMiB;
    for (uint64_t i = 0; i < segments; ++i) {
      AcquireSRWLockExclusive(&lock_);
      while (!stop_ && (produced - lane.consumed == kSlots || permitted_ <= first_[k] + i))
        SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
      const bool stop = stop_;
      ReleaseSRWLockExclusive(&lock_);
      if (stop) return;
      const uint32_t slot = produced % kSlots;
      const uint64_t offset = i * kMiB;
      const uint32_t length = f.size - offset < kMiB ? static_cast<uint32_t>(f.size - offset) : kMiB;
      Segment& s = lane.slots[slot];
      s = Segment{lane.buffers[slot].data(), length, f.record, static_cast<uint32_t>(i), openError};
      if (!openError) {
        uint32_t got = 0;
        s.error = reader.ReadAt(offset, kMiB, lane.buffers[slot].data(), &got);
        if (!s.error && got != length) s.error = ERROR_READ_FAULT;
      }
      ++produced;
      AcquireSRWLockExclusive(&lock_);
      lane.produced = produced;
      ReleaseSRWLockExclusive(&lock_);
      WakeAllConditionVariable(&changed_);
      // The build ends at the first error; nothing after it will be asked for.
      if (s.error) return;
    }
  }
}

void ReadAhead::Permit(uint64_t segments) {
  AcquireSRWLockExclusive(&lock_);
  permitted_ = segments;
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&changed_);
}

ReadAhead::Segment ReadAhead::Next(size_t ordinal) {
  Lane& lane = *lanes_[ordinal % lanes_.size()];
  AcquireSRWLockExclusive(&lock_);
  while (lane.produced == lane.consumed) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
  const Segment s = lane.slots[lane.consumed % kSlots];
  ReleaseSRWLockExclusive(&lock_);
  return s;
}

void ReadAhead::Done(size_t ordinal) {
  Lane& lane = *lanes_[ordinal % lanes_.size()];
  AcquireSRWLockExclusive(&lock_);
  ++lane.consumed;
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&changed_);
}

void ReadAhead::Stop() {
  AcquireSRWLockExclusive(&lock_);
  stop_ = true;
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&changed_);
  for (auto& lane : lanes_) {
    if (lane->thread) WaitForSingleObject(lane->thread.get(), INFINITE);
    lane->thread.reset();
  }
}

}  // namespace dth
