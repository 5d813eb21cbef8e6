#pragma once
// The library's own size-class allocator: 256 fixed-size block pools, two buddy heaps whose idle
// regions a trimmer thread gives back, and virtual memory for the largest blocks.
// Every block carries an 8-byte prefix holding the requested size.
#include <cstdint>

namespace dth {

constexpr uint32_t kBlockPrefix = 8;
constexpr uint32_t kPoolCount = 256;
constexpr uint32_t kSmallHeapCapacity = 68608;
constexpr uint32_t kLargeHeapCapacity = 1063936;
constexpr uint32_t kSmallHeapLimit = kSmallHeapCapacity - kBlockPrefix;  // 68600
constexpr uint32_t kLargeHeapLimit = kLargeHeapCapacity - kBlockPrefix;  // 1063928

struct BlockPool;
struct BuddyHeap;

// Where a block of a requested size comes from.
enum class Origin { Pool, SmallHeap, LargeHeap, Virtual };
Origin OriginOf(uint32_t size);
uint32_t PoolIndexOf(uint32_t size);

BlockPool* CreateBlockPool(uint32_t classSize);
// Waits until nothing of the pool is in use, then releases its chunks.
void DestroyBlockPool(BlockPool* pool);
void* PoolAlloc(BlockPool* pool, uint32_t size);
void PoolFree(void* block);
uint32_t PoolInUse(BlockPool* pool);

BuddyHeap* CreateBuddyHeap(uint32_t capacity, uint32_t trimPeriodMs);
void DestroyBuddyHeap(BuddyHeap* heap);
// size includes the prefix; above the capacity fails with 87.
void* BuddyAlloc(BuddyHeap* heap, uint32_t size);
void BuddyFree(void* block);

// Per-level counts, for the statistics and the tests.
struct BuddyLevelCounts {
  uint32_t freeCount, inUseCount, peak, payload;
};
BuddyLevelCounts BuddyLevel(BuddyHeap* heap, int level);
// One pass of the trimmer; returns the count of level-0 regions given back.
uint32_t BuddyTrimOnce(BuddyHeap* heap);
// Level of the block at a user address (the tests check where a size lands).
int BuddyLevelOf(const void* block);

struct AllocatorStats {
  uint32_t poolBlocks;
  uint32_t smallHeapBlocks;
  uint32_t largeHeapBlocks;
  uint32_t virtualBlocks;
  uint64_t virtualBytes;
};

struct AllocatorRoot;
AllocatorRoot* CreateAllocatorRoot();
// Waits until every block handed out has been freed.
void DestroyAllocatorRoot(AllocatorRoot* root);
void* RootAlloc(AllocatorRoot* root, uint32_t size);
void RootFree(AllocatorRoot* root, void* block);
AllocatorStats RootStats(AllocatorRoot* root);

// The library-wide root, set while the library is started.
AllocatorRoot* GlobalAllocator();
void SetGlobalAllocator(AllocatorRoot* root);
void* MemAlloc(uint32_t size);
void MemFree(void* block);

}  // namespace dth
