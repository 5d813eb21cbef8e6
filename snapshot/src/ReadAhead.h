#pragma once
// Reads the files of a build, segment by segment and in processing order, on a thread of its own,
// so that opening and reading the next file overlaps the checksums of the current one.
#include <windows.h>

#include <cstdint>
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
  // Waits for the next segment; the data stays valid until Done().
  Segment Next();
  void Done();
  void Stop();

 private:
  static constexpr uint32_t kSlots = 4;
  static DWORD WINAPI Main(void* self);
  void Run();

  std::vector<File> files_;
  uint32_t sector_ = 512;
  AlignedBuffer buffers_[kSlots];
  Segment slots_[kSlots]{};
  // In-process lock and condition: a kernel semaphore costs a server round trip per segment under Wine.
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  uint32_t produced_ = 0;  // guarded by lock_
  uint32_t consumed_ = 0;  // guarded by lock_
  bool stop_ = false;      // guarded by lock_
  UniqueHandle thread_;
};

}  // namespace dth
