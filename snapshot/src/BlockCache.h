#pragma once
// The cache of 64 KiB pieces of a file's previous version used by the rolling and sub-segment searches:
// slot k mod C holds piece k with its entropy total and the entropy sums of its 64-byte groups.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "FileIo.h"
#include "Sync.h"

namespace dth {

constexpr uint32_t kGroupSize = 64;
constexpr uint32_t kGroupsPerPiece = 0x10000 / kGroupSize;

struct CacheSlot {
  int64_t index;  // -1 when empty
  uint32_t total;
  uint8_t* data;     // 64 KiB
  uint32_t* groups;  // kGroupsPerPiece sums
};

// A piece copied out of the cache, so that no other fetch can replace it while it is read.
struct CachedPiece {
  uint32_t total;
  uint32_t groups[kGroupsPerPiece];
};

class BlockCache {
 public:
  ~BlockCache();
  // window 0 means 256 MiB.
  bool Create(uint64_t window);
  void Clear();
  // Copies piece k (fetched if absent) into out (64 KiB) and, when asked, its sums;
  // 0 or the read error (30 for a short read).
  DWORD Copy(UnbufferedReader& file, uint64_t k, uint8_t* out, CachedPiece* sums);

 private:
  DWORD Fetch(UnbufferedReader& file, uint64_t k, CacheSlot** slot);
  std::vector<CacheSlot> slots_;
  AlignedBuffer bounce_;
  EventLock lock_;
};

// The smallest shift j (0-65535) at which the 64 KiB starting j bytes into `first` (followed in memory
// by the next piece) has entropy `target`; false when there is none. Whole 64-byte groups are skipped
// when the target lies outside what the window's sum can reach within them.
bool FirstShiftWithEntropy(const uint8_t* twoPieces, const CachedPiece& first, const CachedPiece& second,
                           uint32_t target, uint32_t* shift);

}  // namespace dth
