/*
 * Serves memory by requested size: fixed-size pools up to 4095 bytes, then two buddy heaps, then
 * virtual memory taken straight from the system. The requested size sits 8 bytes in front of the
 * address handed out, and RootFree reads it back to repeat the choice RootAlloc made, so an
 * overwritten prefix would send the block to the wrong source. Pool and buddy blocks also carry a
 * 16-byte header that leads to their owner, and each pool or heap guards its lists with its own
 * lock. Destroying a root blocks until its callers have returned what they hold.
 */
#include "Allocator.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <new>

#include "Sync.h"

namespace dth {

// ---- Block pools ------------------------------------------------------------------------------

struct PoolItem {
  Link link;
  // Set once when the chunk is carved, which lets PoolFree read it before it holds the pool's
  // lock.
  BlockPool* pool;
  uint32_t reserved;
};
// The chunk arithmetic below uses a literal 16 for this header; the size holds with 4-byte
// pointers.
static_assert(sizeof(PoolItem) == 16);

// An item is on freeList or on inUse, and the two counts mirror those lists; both change together
// under the lock.
struct BlockPool {
  uint32_t itemSize;
  uint32_t itemsPerChunk;
  uint32_t chunkSize;
  // Threaded through the first 8 bytes of each chunk, so a link's address is also the address
  // VirtualFree needs.
  Link chunks;
  Link freeList;
  Link inUse;
  uint32_t freeCount;
  uint32_t inUseCount;
  EventLock lock;
};

// The size is the caller's, without the prefix: 4095 is the last pool size, and 68600 the last for
// the small heap, since with its prefix it fills the capacity of 68608 exactly.
Origin OriginOf(uint32_t size) {
  if (size <= 4095) return Origin::Pool;
  if (size <= kSmallHeapLimit) return Origin::SmallHeap;
  if (size <= kLargeHeapLimit) return Origin::LargeHeap;
  return Origin::Virtual;
}

// Pool k serves sizes 16k + 1 to 16k + 16, and pool 0 also takes size 0: 16 gives 15 >> 4 = 0, 17
// gives 1, and 4095 gives 255, the last pool.
uint32_t PoolIndexOf(uint32_t size) { return size == 0 ? 0 : (size - 1) >> 4; }

BlockPool* CreateBlockPool(uint32_t classSize) {
  auto* pool = static_cast<BlockPool*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(BlockPool)));
  if (!pool) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // HeapAlloc returns raw bytes, so members are constructed in place here and destroyed by hand
  // before each HeapFree.
  new (pool) BlockPool{};
  pool->itemSize = (classSize + 7) & ~7u;
  // A chunk aims at 16 KiB but holds at least 8 items. Class size 24 gives 16376 / 40 = 409 items
  // and a chunk of 16368 bytes; class size 4104 would give 3, so 8 are used and the chunk grows to
  // 32968 bytes.
  const uint32_t perChunk = 16376 / (pool->itemSize + 16);
  pool->itemsPerChunk = perChunk < 8 ? 8 : perChunk;
  pool->chunkSize = pool->itemsPerChunk * (pool->itemSize + 16) + 8;
  ListInit(pool->chunks);
  ListInit(pool->freeList);
  ListInit(pool->inUse);
  if (!pool->lock.Create()) {
    // Saved first, because the cleanup calls may change the last error.
    const DWORD e = GetLastError();
    pool->~BlockPool();
    HeapFree(GetProcessHeap(), 0, pool);
    SetLastError(e);
    return nullptr;
  }
  return pool;
}

void DestroyBlockPool(BlockPool* pool) {
  if (!pool) return;
  // Polls every 10 ms rather than being signalled, so a block that is never freed keeps this call
  // waiting for good.
  for (;;) {
    pool->lock.Acquire();
    const bool idle = pool->inUseCount == 0;
    pool->lock.Release();
    if (idle) break;
    Sleep(10);
  }
  while (!ListEmpty(pool->chunks)) {
    Link* chunk = pool->chunks.next;
    // The link lies inside the chunk, so it must leave the list while that memory is still mapped.
    ListUnlink(chunk);
    VirtualFree(chunk, 0, MEM_RELEASE);
  }
  pool->~BlockPool();
  HeapFree(GetProcessHeap(), 0, pool);
}

// Takes the first free item, carving a new chunk when there is none. A failed chunk allocation
// returns null with lists and counts unchanged.
void* PoolAlloc(BlockPool* pool, uint32_t size) {
  EventLockGuard guard(pool->lock);
  if (ListEmpty(pool->freeList)) {
    auto* chunk =
        static_cast<uint8_t*>(VirtualAlloc(nullptr, pool->chunkSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!chunk) return nullptr;
    ListPushBack(pool->chunks, reinterpret_cast<Link*>(chunk));
    uint8_t* p = chunk + 8;
    for (uint32_t i = 0; i < pool->itemsPerChunk; ++i, p += pool->itemSize + 16) {
      auto* item = reinterpret_cast<PoolItem*>(p);
      item->pool = pool;
      ListPushBack(pool->freeList, &item->link);
    }
    pool->freeCount += pool->itemsPerChunk;
  }
  auto* item = reinterpret_cast<PoolItem*>(pool->freeList.next);
  ListUnlink(&item->link);
  ListPushBack(pool->inUse, &item->link);
  --pool->freeCount;
  ++pool->inUseCount;
  // The layout is 16 bytes of header, 8 of prefix, then the user's bytes. The first block of a
  // chunk therefore starts at offset 8 + 16 + 8 = 32.
  auto* prefix = reinterpret_cast<uint32_t*>(item + 1);
  prefix[0] = size;
  return reinterpret_cast<uint8_t*>(prefix) + kBlockPrefix;
}

void PoolFree(void* block) {
  auto* item = reinterpret_cast<PoolItem*>(static_cast<uint8_t*>(block) - kBlockPrefix) - 1;
  BlockPool* pool = item->pool;
  EventLockGuard guard(pool->lock);
  ListUnlink(&item->link);
  // Pushed to the front, so the block freed last is handed out next.
  ListPushFront(pool->freeList, &item->link);
  --pool->inUseCount;
  ++pool->freeCount;
}

uint32_t PoolInUse(BlockPool* pool) {
  EventLockGuard guard(pool->lock);
  return pool->inUseCount;
}

// ---- Buddy heaps ------------------------------------------------------------------------------

namespace {

constexpr int kLevels = 5;
constexpr uint32_t kFirstHalf = 1;
// Also stays set on a block that has been split, which stops its buddy from merging with it while
// either half is out.
constexpr uint32_t kInUse = 2;

}  // namespace

struct BuddyLevelRecord;

// Header in front of each buddy block at any level; its level record leads on to the heap, so a
// free needs nothing but the address.
struct BuddyBlock {
  Link link;
  BuddyLevelRecord* level;
  uint32_t flags;
};
static_assert(sizeof(BuddyBlock) == 16);

struct BuddyLevelRecord {
  BuddyHeap* heap;
  int number;
  uint32_t payload;
  Link freeList;
  Link inUse;
  uint32_t freeCount;
  uint32_t inUseCount;
  // Highest inUseCount seen; for level 0 each trim pass starts it afresh.
  uint32_t peak;
};

struct BuddyHeap {
  uint32_t capacity;
  uint32_t trimPeriodMs;
  EventLock lock;
  UniqueHandle trimmer;
  UniqueHandle wake;
  std::atomic<bool> stop{false};
  // Blocks held by callers. The level counts differ from it because they include split parents.
  uint32_t handedOut;
  BuddyLevelRecord levels[kLevels];
};

namespace {

// Gets a block of the given level: from its free list, from the system at level 0, or by splitting
// a block one level up. The recursion marks the parent in use, and the unused half goes on this
// level's free list. The heap's lock must be held.
BuddyBlock* TakeBlock(BuddyHeap* heap, int level) {
  BuddyLevelRecord& rec = heap->levels[level];
  BuddyBlock* block;
  if (!ListEmpty(rec.freeList)) {
    block = reinterpret_cast<BuddyBlock*>(rec.freeList.next);
    ListUnlink(&block->link);
    --rec.freeCount;
    // A block popped from a free list is in use from now on, or a later free of its buddy
    // would merge it away while the caller still holds it.
    block->flags |= kInUse;
  } else if (level == 0) {
    block = static_cast<BuddyBlock*>(
        VirtualAlloc(nullptr, rec.payload + sizeof(BuddyBlock), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!block) return nullptr;
    block->level = &rec;
    block->flags = kInUse;
  } else {
    BuddyBlock* parent = TakeBlock(heap, level - 1);
    if (!parent) return nullptr;
    block = parent + 1;
    block->level = &rec;
    block->flags = kFirstHalf | kInUse;
    // The second half starts one header plus one payload after the first; ReturnBlock relies on
    // the same distance to find a buddy.
    auto* second = reinterpret_cast<BuddyBlock*>(reinterpret_cast<uint8_t*>(block + 1) + rec.payload);
    second->level = &rec;
    second->flags = 0;
    ListPushFront(rec.freeList, &second->link);
    ++rec.freeCount;
  }
  ListPushBack(rec.inUse, &block->link);
  ++rec.inUseCount;
  if (rec.inUseCount > rec.peak) rec.peak = rec.inUseCount;
  return block;
}

// Frees a block and climbs as long as its buddy is free too, so full merging ends at level 0. The
// region then waits on the free list for reuse or for the trimmer. The heap's lock must be held.
void ReturnBlock(BuddyBlock* block) {
  for (;;) {
    BuddyLevelRecord& rec = *block->level;
    ListUnlink(&block->link);
    --rec.inUseCount;
    block->flags &= ~kInUse;
    if (rec.number == 0) {
      ListPushFront(rec.freeList, &block->link);
      ++rec.freeCount;
      return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    BuddyBlock* buddy = (block->flags & kFirstHalf)
                            ? reinterpret_cast<BuddyBlock*>(bytes + sizeof(BuddyBlock) + rec.payload)
                            : reinterpret_cast<BuddyBlock*>(bytes - sizeof(BuddyBlock) - rec.payload);
    if (buddy->flags & kInUse) {
      ListPushFront(rec.freeList, &block->link);
      ++rec.freeCount;
      return;
    }
    // The merged halves stop existing as blocks, so the buddy must leave the free list before the
    // parent is freed in the next round.
    ListUnlink(&buddy->link);
    --rec.freeCount;
    BuddyBlock* first = (block->flags & kFirstHalf) ? block : buddy;
    block = first - 1;  // the parent's header lies right before its first half
  }
}

DWORD WINAPI TrimmerMain(void* arg) {
  auto* heap = static_cast<BuddyHeap*>(arg);
  for (;;) {
    // A timeout means a trim pass is due; a signal comes from DestroyBuddyHeap, which sets stop
    // beforehand.
    WaitForSingleObject(heap->wake.get(), heap->trimPeriodMs);
    if (heap->stop.load()) return 0;
    BuddyTrimOnce(heap);
  }
}

}  // namespace

BuddyHeap* CreateBuddyHeap(uint32_t capacity, uint32_t trimPeriodMs) {
  auto* heap = static_cast<BuddyHeap*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(BuddyHeap)));
  if (!heap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  new (heap) BuddyHeap{};
  const uint32_t a = (capacity + 127) & ~127u;
  heap->capacity = a;
  heap->trimPeriodMs = trimPeriodMs;
  // Each payload is twice the next one plus two 16-byte headers, so two halves fill their parent
  // exactly. For 68608 they are 69088, 34528, 17248, 8608 and 4288: 2 * (34528 + 16) = 69088.
  // Rounding the capacity to 128 keeps these divisions exact.
  const uint32_t payloads[kLevels] = {a + 480, a / 2 + 224, a / 4 + 96, a / 8 + 32, a / 16};
  for (int i = 0; i < kLevels; ++i) {
    BuddyLevelRecord& rec = heap->levels[i];
    rec.heap = heap;
    rec.number = i;
    rec.payload = payloads[i];
    ListInit(rec.freeList);
    ListInit(rec.inUse);
  }
  auto fail = [heap] {
    const DWORD e = GetLastError();
    heap->~BuddyHeap();
    HeapFree(GetProcessHeap(), 0, heap);
    SetLastError(e);
    return nullptr;
  };
  if (!heap->lock.Create()) return fail();
  heap->wake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!heap->wake) return fail();
  // Started last, since the thread uses the lock, the event and the levels at once.
  heap->trimmer.reset(CreateThread(nullptr, 0, TrimmerMain, heap, 0, nullptr));
  if (!heap->trimmer) return fail();
  return heap;
}

void DestroyBuddyHeap(BuddyHeap* heap) {
  if (!heap) return;
  // The trimmer must be gone before the regions and the lock are torn down.
  heap->stop.store(true);
  SetEvent(heap->wake.get());
  WaitForSingleObject(heap->trimmer.get(), INFINITE);
  for (;;) {
    heap->lock.Acquire();
    // A block out at any level keeps its level-0 region in use, so this one count covers the whole
    // heap.
    const bool idle = heap->levels[0].inUseCount == 0;
    heap->lock.Release();
    if (idle) break;
    Sleep(10);
  }
  Link& free0 = heap->levels[0].freeList;
  while (!ListEmpty(free0)) {
    Link* region = free0.next;
    ListUnlink(region);
    VirtualFree(region, 0, MEM_RELEASE);
  }
  heap->~BuddyHeap();
  HeapFree(GetProcessHeap(), 0, heap);
}

void* BuddyAlloc(BuddyHeap* heap, uint32_t size) {
  if (size > heap->capacity) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int level = 0;
  // Searches from the smallest payload up. In the small heap 5008 bytes exceed 4288 and land on
  // level 3 (8608); sizes above 34528 stay at level 0.
  for (int i = kLevels - 1; i >= 1; --i) {
    if (heap->levels[i].payload >= size) {
      level = i;
      break;
    }
  }
  EventLockGuard guard(heap->lock);
  BuddyBlock* block = TakeBlock(heap, level);
  if (!block) return nullptr;
  ++heap->handedOut;
  return reinterpret_cast<uint8_t*>(block + 1) + kBlockPrefix;
}

void BuddyFree(void* p) {
  auto* block = reinterpret_cast<BuddyBlock*>(static_cast<uint8_t*>(p) - kBlockPrefix) - 1;
  BuddyHeap* heap = block->level->heap;
  EventLockGuard guard(heap->lock);
  --heap->handedOut;
  ReturnBlock(block);
}

BuddyLevelCounts BuddyLevel(BuddyHeap* heap, int level) {
  EventLockGuard guard(heap->lock);
  const BuddyLevelRecord& rec = heap->levels[level];
  return {rec.freeCount, rec.inUseCount, rec.peak, rec.payload};
}

// Needs no lock: a block's level does not change while the caller holds it.
int BuddyLevelOf(const void* p) {
  auto* block = reinterpret_cast<const BuddyBlock*>(static_cast<const uint8_t*>(p) - kBlockPrefix) - 1;
  return block->level->number;
}

uint32_t BuddyTrimOnce(BuddyHeap* heap) {
  Link taken;
  ListInit(taken);
  uint32_t count = 0;
  {
    EventLockGuard guard(heap->lock);
    BuddyLevelRecord& rec = heap->levels[0];
    const uint32_t f = rec.freeCount, u = rec.inUseCount, p = rec.peak;
    // Trims when the peak since the last pass was under half of the regions held, and keeps one or
    // two spare regions if level 0 was used at all in that time. With 8 free, 2 in use and a peak
    // of 3, 6 < 10 holds and 8 / 4 = 2 regions go.
    if (f > 0 && (f > 2 || p == 0) && 2ull * p < uint64_t{u} + f) {
      count = f >= 4 ? f / 4 : (f >= 2 ? f / 2 : 1);
      for (uint32_t i = 0; i < count; ++i) {
        Link* region = rec.freeList.next;
        ListUnlink(region);
        ListPushBack(taken, region);
      }
      rec.freeCount -= count;
    }
    // The next period starts from what is in use now, not from zero.
    rec.peak = u;
  }
  // The regions are released outside the lock, so allocations do not wait for VirtualFree.
  while (!ListEmpty(taken)) {
    Link* region = taken.next;
    ListUnlink(region);
    VirtualFree(region, 0, MEM_RELEASE);
  }
  return count;
}

// ---- Root --------------------------------------------------------------------------------------

struct AllocatorRoot {
  BlockPool* pools[kPoolCount];
  BuddyHeap* small;
  BuddyHeap* large;
  std::atomic<uint32_t> virtualBlocks;
  std::atomic<uint64_t> virtualBytes;
};

AllocatorRoot* CreateAllocatorRoot() {
  auto* root = static_cast<AllocatorRoot*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(AllocatorRoot)));
  if (!root) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  new (root) AllocatorRoot{};
  for (uint32_t k = 0; k < kPoolCount; ++k) {
    root->pools[k] = CreateBlockPool(kBlockPrefix + 16 * (k + 1));
    if (!root->pools[k]) {
      const DWORD e = GetLastError();
      DestroyAllocatorRoot(root);
      SetLastError(e);
      return nullptr;
    }
  }
  root->small = CreateBuddyHeap(kSmallHeapCapacity, 30000);
  if (root->small) root->large = CreateBuddyHeap(kLargeHeapCapacity, 30000);
  // Covers both heaps: if the small one failed, large was never tried and is still null.
  // DestroyAllocatorRoot copes with the members left null.
  if (!root->large) {
    const DWORD e = GetLastError();
    DestroyAllocatorRoot(root);
    SetLastError(e);
    return nullptr;
  }
  return root;
}

void DestroyAllocatorRoot(AllocatorRoot* root) {
  if (!root) return;
  for (BlockPool* pool : root->pools) DestroyBlockPool(pool);
  DestroyBuddyHeap(root->small);
  DestroyBuddyHeap(root->large);
  while (root->virtualBlocks.load() != 0) Sleep(10);
  root->~AllocatorRoot();
  HeapFree(GetProcessHeap(), 0, root);
}

void* RootAlloc(AllocatorRoot* root, uint32_t size) {
  switch (OriginOf(size)) {
    case Origin::Pool:
      return PoolAlloc(root->pools[PoolIndexOf(size)], size);
    case Origin::SmallHeap:
    case Origin::LargeHeap: {
      BuddyHeap* heap = OriginOf(size) == Origin::SmallHeap ? root->small : root->large;
      void* p = BuddyAlloc(heap, size + kBlockPrefix);
      // Written here because BuddyAlloc does not store the size; it lands in the 8 bytes
      // BuddyAlloc left in front of p.
      if (p) static_cast<uint32_t*>(p)[-2] = size;
      return p;
    }
    case Origin::Virtual:
      break;
  }
  // Sizes near 4 GiB must not wrap when the prefix is added.
  const uint64_t bytes = uint64_t{size} + kBlockPrefix;
  if (bytes > SIZE_MAX) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* region = static_cast<uint32_t*>(
      VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!region) return nullptr;
  region[0] = size;
  root->virtualBlocks.fetch_add(1);
  root->virtualBytes.fetch_add(bytes);
  return region + 2;
}

void RootFree(AllocatorRoot* root, void* block) {
  if (!block) return;
  const uint32_t size = static_cast<uint32_t*>(block)[-2];
  switch (OriginOf(size)) {
    case Origin::Pool:
      PoolFree(block);
      return;
    case Origin::SmallHeap:
    case Origin::LargeHeap:
      BuddyFree(block);
      return;
    case Origin::Virtual:
      break;
  }
  root->virtualBytes.fetch_sub(uint64_t{size} + kBlockPrefix);
  VirtualFree(static_cast<uint32_t*>(block) - 2, 0, MEM_RELEASE);
  // Lowered last, because DestroyAllocatorRoot frees the root as soon as this count is zero.
  root->virtualBlocks.fetch_sub(1);
}

// Each count is read at its own moment, so the figures need not agree while other threads
// allocate.
AllocatorStats RootStats(AllocatorRoot* root) {
  AllocatorStats s{};
  for (BlockPool* pool : root->pools) s.poolBlocks += PoolInUse(pool);
  {
    EventLockGuard g(root->small->lock);
    s.smallHeapBlocks = root->small->handedOut;
  }
  {
    EventLockGuard g(root->large->lock);
    s.largeHeapBlocks = root->large->handedOut;
  }
  s.virtualBlocks = root->virtualBlocks.load();
  s.virtualBytes = root->virtualBytes.load();
  return s;
}

namespace {
std::atomic<AllocatorRoot*> gRoot{nullptr};
}

AllocatorRoot* GlobalAllocator() { return gRoot.load(); }
void SetGlobalAllocator(AllocatorRoot* root) { gRoot.store(root); }
// A root must be set before this is called. MemFree with null returns without touching the root.
void* MemAlloc(uint32_t size) { return RootAlloc(gRoot.load(), size); }
void MemFree(void* block) { RootFree(gRoot.load(), block); }

}  // namespace dth
