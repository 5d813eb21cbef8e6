#include "BlockCache.h"

#include <cstring>

#include "Allocator.h"
#include "Checksums.h"

namespace dth {

constexpr uint32_t kPiece = 0x10000;

BlockCache::~BlockCache() {
  for (CacheSlot& s : slots_) {
    if (s.data) MemFree(s.data);
    if (s.groups) MemFree(s.groups);
  }
}

bool BlockCache::Create(uint64_t window) {
  const uint64_t bytes = window ? RoundUp(window, 0x100000) : 0x10000000;
  slots_.assign(static_cast<size_t>(bytes / kPiece + 17), CacheSlot{-1, 0, nullptr, nullptr});
  return lock_.Create() && bounce_.Allocate(kPiece);
}

void BlockCache::Clear() {
  EventLockGuard guard(lock_);
  for (CacheSlot& s : slots_) s.index = -1;
}

DWORD BlockCache::Fetch(UnbufferedReader& file, uint64_t k, CacheSlot** out) {
  CacheSlot& s = slots_[static_cast<size_t>(k % slots_.size())];
  if (s.index != static_cast<int64_t>(k)) {
    // Each buffer on its own: a slot that got one and not the other asks again next time.
    if (!s.data) s.data = static_cast<uint8_t*>(MemAlloc(kPiece));
    if (!s.groups) s.groups = static_cast<uint32_t*>(MemAlloc(kGroupsPerPiece * 4));
    if (!s.data || !s.groups) return GetLastError();
    s.index = -1;
    uint32_t got = 0;
    if (const DWORD e = file.ReadAt(k * kPiece, kPiece, bounce_.data(), &got)) return e;
    if (got != kPiece) return ERROR_READ_FAULT;
    std::memcpy(s.data, bounce_.data(), kPiece);
    uint32_t total = 0;
    for (uint32_t g = 0; g < kGroupsPerPiece; ++g) {
      s.groups[g] = EntropySum(s.data + kGroupSize * g, kGroupSize);
      total += s.groups[g];
    }
    s.total = total;
    s.index = static_cast<int64_t>(k);
  }
  *out = &s;
  return 0;
}

// The copy is taken under the lock, so no job ever reads a slot that another fetch replaces.
DWORD BlockCache::Copy(UnbufferedReader& file, uint64_t k, uint8_t* out, CachedPiece* sums) {
  EventLockGuard guard(lock_);
  CacheSlot* s = nullptr;
  if (const DWORD e = Fetch(file, k, &s)) return e;
  std::memcpy(out, s->data, kPiece);
  if (sums) {
    sums->total = s->total;
    std::memcpy(sums->groups, s->groups, sizeof sums->groups);
  }
  return 0;
}

bool FirstShiftWithEntropy(const uint8_t* two, const CachedPiece& first, const CachedPiece& second, uint32_t target,
                           uint32_t* shift) {
  const auto& w = kByteWeight;
  // Over the 64 shifts of group g the sum loses at most the group's weight in the first piece and
  // gains at most the group's weight in the second.
  int64_t s = first.total;
  const int64_t t = target;
  for (uint32_t g = 0; g < kGroupsPerPiece; ++g) {
    const int64_t lost = first.groups[g], gained = second.groups[g];
    if (t >= s - lost && t <= s + gained) {
      for (uint32_t j = g * kGroupSize; j < (g + 1) * kGroupSize; ++j) {
        if (s == t) {
          *shift = j;
          return true;
        }
        s += int64_t{w[two[j + kPiece]]} - w[two[j]];
      }
    } else {
      s += gained - lost;
    }
  }
  return false;
}

}  // namespace dth
