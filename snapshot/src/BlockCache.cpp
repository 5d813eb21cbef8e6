#include "BlockCache.h"

#include <cstring>

#include "Allocator.h"
#include "Checksums.h"

namespace dth {

constexpr uint32_t kPiece = 0x10000;

BlockCache::~BlockCache() {
  for (CacheSlot& s : slots_)
    if (s.data) MemFree(s.data);
}

bool BlockCache::Create(uint64_t window) {
  const uint64_t bytes = window ? RoundUp(window, 0x100000) : 0x10000000;
  slots_.assign(static_cast<size_t>(bytes / kPiece + 17), CacheSlot{-1, 0, nullptr});
  return lock_.Create() && bounce_.Allocate(kPiece);
}

void BlockCache::Clear() {
  EventLockGuard guard(lock_);
  for (CacheSlot& s : slots_) s.index = -1;
}

DWORD BlockCache::Fetch(UnbufferedReader& file, uint64_t k, CacheSlot** out) {
  CacheSlot& s = slots_[static_cast<size_t>(k % slots_.size())];
  if (s.index != static_cast<int64_t>(k)) {
    if (!s.data) {
      s.data = static_cast<uint8_t*>(MemAlloc(kPiece));
      if (!s.data) return GetLastError();
    }
    uint32_t got = 0;
    if (const DWORD e = file.ReadAt(k * kPiece, kPiece, bounce_.data(), &got)) return e;
    if (got != kPiece) return ERROR_READ_FAULT;
    std::memcpy(s.data, bounce_.data(), kPiece);
    s.total = EntropySum(s.data, kPiece);
    s.index = static_cast<int64_t>(k);
  }
  *out = &s;
  return 0;
}

// The copy is taken under the lock, so no job ever reads a slot that another fetch replaces.
DWORD BlockCache::Copy(UnbufferedReader& file, uint64_t k, uint8_t* out, uint32_t* total) {
  EventLockGuard guard(lock_);
  CacheSlot* s = nullptr;
  if (const DWORD e = Fetch(file, k, &s)) return e;
  std::memcpy(out, s->data, kPiece);
  if (total) *total = s->total;
  return 0;
}

}  // namespace dth
