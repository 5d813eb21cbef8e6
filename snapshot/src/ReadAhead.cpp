#include "ReadAhead.h"

namespace dth {

ReadAhead::~ReadAhead() { Stop(); }

DWORD ReadAhead::Start(std::vector<File> files, uint32_t sectorSize) {
  files_ = std::move(files);
  sector_ = sectorSize;
  for (AlignedBuffer& b : buffers_)
    if (!b.Allocate(kMiB)) return GetLastError();
  thread_.reset(CreateThread(nullptr, 0x40000, Main, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  return thread_ ? 0 : GetLastError();
}

DWORD WINAPI ReadAhead::Main(void* self) {
  static_cast<ReadAhead*>(self)->Run();
  return 0;
}

void ReadAhead::Run() {
  uint32_t produced = 0;
  for (const File& f : files_) {
    UnbufferedReader reader;
    const DWORD openError = reader.Open(f.path, sector_);
    const uint64_t segments = (f.size + kMiB - 1) / kMiB;
    for (uint64_t i = 0; i < segments; ++i) {
      AcquireSRWLockExclusive(&lock_);
      while (!stop_ && produced - consumed_ == kSlots) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
      const bool stop = stop_;
      ReleaseSRWLockExclusive(&lock_);
      if (stop) return;
      const uint32_t slot = produced % kSlots;
      const uint64_t offset = i * kMiB;
      const uint32_t length = f.size - offset < kMiB ? static_cast<uint32_t>(f.size - offset) : kMiB;
      Segment& s = slots_[slot];
      s = Segment{buffers_[slot].data(), length, f.record, static_cast<uint32_t>(i), openError};
      if (!openError) {
        uint32_t got = 0;
        s.error = reader.ReadAt(offset, kMiB, buffers_[slot].data(), &got);
        if (!s.error && got != length) s.error = ERROR_READ_FAULT;
      }
      ++produced;
      AcquireSRWLockExclusive(&lock_);
      produced_ = produced;
      ReleaseSRWLockExclusive(&lock_);
      WakeAllConditionVariable(&changed_);
      // The build ends at the first error; nothing after it will be asked for.
      if (s.error) return;
    }
  }
}

ReadAhead::Segment ReadAhead::Next() {
  AcquireSRWLockExclusive(&lock_);
  while (produced_ == consumed_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
  const Segment s = slots_[consumed_ % kSlots];
  ReleaseSRWLockExclusive(&lock_);
  return s;
}

void ReadAhead::Done() {
  AcquireSRWLockExclusive(&lock_);
  ++consumed_;
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&changed_);
}

void ReadAhead::Stop() {
  if (!thread_) return;
  AcquireSRWLockExclusive(&lock_);
  stop_ = true;
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&changed_);
  WaitForSingleObject(thread_.get(), INFINITE);
  thread_.reset();
}

}  // namespace dth
