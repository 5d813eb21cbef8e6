#pragma once
// Reads the files of a build, segment by segment and in processing order, on threads of their own.
// Lanes open the next files ahead but read a segment only once the builder permits it, which it does
// after the segment's progress call was answered: a cancelling answer stops the reads. The segments of
// all files form one sequence; the builder permits a prefix of it. File k goes to lane k mod the lane
// count, so each lane reads its files in order and the builder takes them in turn.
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
  };
  struct Segment {
    const uint8_t* data;
    uint32_t length;
    size_t record;
    uint32_t index;
    DWORD error;
  };

  ~ReadAhead();
  // files: those with data, in the order their segments will be asked for.
  DWORD Start(std::vector<File> files, uint32_t sectorSize);
  // Lets the lanes read the first `segments` segments of the sequence.
  void Permit(uint64_t segments);
  // Segments a lane may hold read but not yet taken; the builder permits no further ahead than useful.
  uint64_t Depth() const { return uint64_t{kSlots} * lanes_.size(); }
  // Waits for the next segment of the file with this ordinal; the data stays valid until Done().
  Segment Next(size_t ordinal);
  void Done(size_t ordinal);
  void Stop();

 private:
  static constexpr uint32_t kSlots = 3;
  struct Lane {
    ReadAhead* owner;
    size_t number;
    AlignedBuffer buffers[kSlots];
    Segment slots[kSlots]{};
    uint32_t produced = 0;  // guarded by the owner's lock
    uint32_t consumed = 0;  // guarded by the owner's lock
    UniqueHandle thread;
  };
  static DWORD WINAPI Main(void* lane);
  void Run(Lane& lane);

  std::vector<File> files_;
  uint32_t sector_ = 512;
  std::vector<std::unique_ptr<Lane>> lanes_;
  // In-process lock and condition: a kernel semaphore costs a server round trip per segment under Wine.
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  std::vector<uint64_t> first_;  // each file's first segment in the sequence
  bool stop_ = false;             // guarded by lock_
  uint64_t permitted_ = 0;        // guarded by lock_
};

}  // namespace dth
