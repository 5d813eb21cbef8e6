#pragma once
// Reads and checksums the segments of a build's files on threads of their own. The segments of all
// files, in processing order, form one sequence; segment g goes to lane g mod the lane count, so the
// lanes read and checksum side by side and the builder takes the results in order. A lane opens its
// next file ahead but reads a segment only once the builder permits it, which it does after the
// segment's progress call was answered: a cancelling answer stops the reads.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FileIo.h"
#include "Sync.h"

namespace dth {

class ReadAhead {
 public:
  struct File {
    std::wstring path;
    uint64_t size;
    size_t record;  // index of the record in the snapshot
    bool entropy;   // also the entropy sums of its 64 KiB sub-segments
  };
  struct Segment {
    size_t record;
    uint32_t index;
    uint32_t length;
    DWORD error;
    uint32_t crc;
    uint32_t entropy[16];
  };

  ~ReadAhead();
  // files: those with data, in the order their segments will be asked for.
  DWORD Start(std::vector<File> files, uint32_t sectorSize, uint32_t lanes);
  // Lets the lanes read the first `segments` segments of the sequence.
  void Permit(uint64_t segments);
  // Segments read ahead of the builder at most; it permits no further ahead than that.
  uint64_t Depth() const { return uint64_t{kSlots} * lanes_.size(); }
  // Waits for segment g of the sequence (taken in order, each once).
  Segment Next(uint64_t g);
  void Stop();

 private:
  static constexpr uint32_t kSlots = 4;
  struct Lane {
    ReadAhead* owner;
    size_t number;
    AlignedBuffer buffer;
    Segment slots[kSlots]{};
    uint64_t produced = 0;                              // guarded by the owner's lock
    uint64_t consumed = 0;                              // guarded by the owner's lock
    CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;  // its next segment may be read
    UniqueHandle thread;
  };
  static DWORD WINAPI Main(void* lane);
  void Run(Lane& lane);

  std::vector<File> files_;
  std::vector<uint64_t> first_;  // each file's first segment in the sequence
  uint64_t total_ = 0;
  uint32_t sector_ = 512;
  std::vector<std::unique_ptr<Lane>> lanes_;
  // In-process lock and conditions, one per waiter so that a change wakes only whom it concerns: a kernel
  // semaphore costs a server round trip per segment under Wine.
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE produced_ = CONDITION_VARIABLE_INIT;  // the builder's wake-up
  bool stop_ = false;                                      // guarded by lock_
  uint64_t permitted_ = 0;                                 // guarded by lock_
};

}  // namespace dth
