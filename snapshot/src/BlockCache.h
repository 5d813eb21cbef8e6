#pragma once
// The cache of 64 KiB pieces of a file's previous version used by the rolling and sub-segment searches:
// slot k mod C holds piece k with its entropy total.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "FileIo.h"
#include "Sync.h"

namespace dth {

struct CacheSlot {
  int64_t index;  // -1 when empty
  uint32_t total;
  uint8_t* data;  // 64 KiB
};

class BlockCache {
 public:
  ~BlockCache();
  // window 0 means 256 MiB.
  bool Create(uint64_t window);
  void Clear();
  // Copies piece k (fetched if absent) into out (64 KiB); 0 or the read error (30 for a short read).
  DWORD Copy(UnbufferedReader& file, uint64_t k, uint8_t* out, uint32_t* total);

 private:
  DWORD Fetch(UnbufferedReader& file, uint64_t k, CacheSlot** slot);
  std::vector<CacheSlot> slots_;
  AlignedBuffer bounce_;
  EventLock lock_;
};

}  // namespace dth
