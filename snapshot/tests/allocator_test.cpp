// The size-class allocator: where each size lands, buddy splitting and merging, trimming, threads.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Allocator.h"

namespace dth {
namespace {

// Each test gets a root of its own and leaves the global allocator alone. Tests must free their
// blocks, since destroying the root waits for them.
class AllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = CreateAllocatorRoot();
    ASSERT_NE(root_, nullptr);
  }
  void TearDown() override { DestroyAllocatorRoot(root_); }
  AllocatorRoot* root_ = nullptr;
};

TEST_F(AllocatorTest, SizeClassBoundaries) {
  struct Case {
    uint32_t size;
    Origin origin;
  };
  // Sizes sit on both sides of each boundary: 4095 and 4096, 68600 and 68601, 1063928 and 1063929.
  const Case cases[] = {{0, Origin::Pool},          {4095, Origin::Pool},       {4096, Origin::SmallHeap},
                        {68600, Origin::SmallHeap}, {68601, Origin::LargeHeap}, {1063928, Origin::LargeHeap},
                        {1063929, Origin::Virtual}};
  for (const Case& c : cases) {
    EXPECT_EQ(OriginOf(c.size), c.origin) << c.size;
    // Counts are compared as differences, so each case shows that one block was added to the
    // expected origin and none to the other three.
    const AllocatorStats before = RootStats(root_);
    auto* p = static_cast<uint8_t*>(RootAlloc(root_, c.size));
    ASSERT_NE(p, nullptr) << c.size;
    // The requested size is stored eight bytes before the returned pointer.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(p)[-2], c.size);
    std::memset(p, 0xA5, c.size);  // the whole block is usable
    const AllocatorStats during = RootStats(root_);
    EXPECT_EQ(during.poolBlocks - before.poolBlocks, c.origin == Origin::Pool ? 1u : 0u) << c.size;
    EXPECT_EQ(during.smallHeapBlocks - before.smallHeapBlocks, c.origin == Origin::SmallHeap ? 1u : 0u) << c.size;
    EXPECT_EQ(during.largeHeapBlocks - before.largeHeapBlocks, c.origin == Origin::LargeHeap ? 1u : 0u) << c.size;
    EXPECT_EQ(during.virtualBlocks - before.virtualBlocks, c.origin == Origin::Virtual ? 1u : 0u) << c.size;
    RootFree(root_, p);
  }
  EXPECT_EQ(PoolIndexOf(0), 0u);
  // Pool classes are 16 bytes apart: 16 still fits class 0, 17 needs class 1 and 4095 lands in
  // class 255.
  EXPECT_EQ(PoolIndexOf(16), 0u);
  EXPECT_EQ(PoolIndexOf(17), 1u);
  EXPECT_EQ(PoolIndexOf(4095), 255u);
  const AllocatorStats after = RootStats(root_);
  EXPECT_EQ(after.poolBlocks + after.smallHeapBlocks + after.largeHeapBlocks + after.virtualBlocks, 0u);
}

// Adding eight bytes to this size wraps to 1 in 32 bits, so a careless sum would yield a tiny
// block; null is expected instead.
TEST_F(AllocatorTest, HugeSizeFailsCleanly) { EXPECT_EQ(RootAlloc(root_, 0xFFFFFFF9u), nullptr); }

class BuddyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_ = CreateBuddyHeap(kSmallHeapCapacity, 600000);
    ASSERT_NE(heap_, nullptr);
  }
  void TearDown() override { DestroyBuddyHeap(heap_); }
  BuddyHeap* heap_ = nullptr;
};

TEST_F(BuddyTest, SplitsDownAndMergesBackToLevelZero) {
  const uint32_t smallest = BuddyLevel(heap_, 4).payload;
  void* a = BuddyAlloc(heap_, smallest);
  void* b = BuddyAlloc(heap_, smallest);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(BuddyLevelOf(a), 4);
  EXPECT_EQ(BuddyLevelOf(b), 4);
  EXPECT_EQ(BuddyLevel(heap_, 0).inUseCount, 1u);
  // Splitting one region down to level 4 leaves one free half at levels 1, 2 and 3; the spare half
  // at level 4 went to b.
  for (int level = 1; level <= 3; ++level) EXPECT_EQ(BuddyLevel(heap_, level).freeCount, 1u) << level;
  // Second half first, then the first half: both merge up recursively.
  BuddyFree(b);
  BuddyFree(a);
  EXPECT_EQ(BuddyLevel(heap_, 0).inUseCount, 0u);
  EXPECT_EQ(BuddyLevel(heap_, 0).freeCount, 1u);
  for (int level = 1; level <= 4; ++level) {
    EXPECT_EQ(BuddyLevel(heap_, level).freeCount, 0u) << level;
    EXPECT_EQ(BuddyLevel(heap_, level).inUseCount, 0u) << level;
  }
}

TEST_F(BuddyTest, BlockTakenFromFreeListIsNeverHandedOutTwice) {
  const uint32_t smallest = BuddyLevel(heap_, 4).payload;
  auto* a = static_cast<uint8_t*>(BuddyAlloc(heap_, smallest));
  auto* b = static_cast<uint8_t*>(BuddyAlloc(heap_, smallest));  // the second half, popped from the free list
  // The size passed to BuddyAlloc includes the prefix, so the usable part is smaller by
  // kBlockPrefix.
  std::memset(b, 0x5B, smallest - kBlockPrefix);
  BuddyFree(a);  // b is in use: no merge
  std::vector<uint8_t*> more;
  for (int i = 0; i < 8; ++i) {
    auto* p = static_cast<uint8_t*>(BuddyAlloc(heap_, smallest));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, b);
    std::memset(p, 0x11, smallest - kBlockPrefix);
    more.push_back(p);
  }
  // The pattern in b would be broken here if one of the eight later blocks overlapped it.
  for (uint32_t i = 0; i + kBlockPrefix < smallest; ++i) ASSERT_EQ(b[i], 0x5B) << i;
  for (uint8_t* p : more) BuddyFree(p);
  BuddyFree(b);
  EXPECT_EQ(BuddyLevel(heap_, 0).inUseCount, 0u);
}

TEST_F(BuddyTest, TrimGivesBackAQuarterOfIdleRegionsAfterAQuietPeriod) {
  const uint32_t whole = BuddyLevel(heap_, 1).payload + 1;  // only level 0 holds it
  void* blocks[4];
  for (void*& p : blocks) p = BuddyAlloc(heap_, whole);
  for (void* p : blocks) BuddyFree(p);
  EXPECT_EQ(BuddyLevel(heap_, 0).freeCount, 4u);
  EXPECT_EQ(BuddyTrimOnce(heap_), 0u);  // the recent peak of 4 still needs them
  // All four regions have stayed idle since the first pass, so a quarter of them, 4 / 4 = 1, goes.
  EXPECT_EQ(BuddyTrimOnce(heap_), 1u);  // no use since the last pass
  EXPECT_EQ(BuddyLevel(heap_, 0).freeCount, 3u);
}

TEST_F(AllocatorTest, ThreadsNeverShareABlock) {
  std::atomic<int> corrupt{0};
  auto worker = [&](uint32_t seed) {
    const uint32_t sizes[] = {0, 8, 16, 17, 100, 4095, 4096, 20000, 68600, 68601, 300000, 1063928, 1100000};
    std::vector<std::pair<uint8_t*, uint32_t>> held;
    uint32_t x = seed;
    for (int i = 0; i < 3000; ++i) {
      x = x * 1103515245u + 12345u;
      const uint32_t size = sizes[(x >> 8) % 13];
      auto* p = static_cast<uint8_t*>(RootAlloc(root_, size));
      if (!p) {
        // A failed allocation is counted as corruption too, which makes the test fail.
        ++corrupt;
        return;
      }
      // At most 32 bytes are marked, so a size of 0 leaves nothing to check later.
      const uint32_t mark = size < 32 ? size : 32;
      std::memset(p, static_cast<int>(seed), mark);
      held.emplace_back(p, mark);
      // held contains at least the block just added, so the modulo below can't divide by zero. The
      // random bit frees blocks before the limit of 12 is passed, which mixes the order of
      // allocation and release.
      if (held.size() > 12 || (x & 0x10000)) {
        const size_t k = (x >> 20) % held.size();
        auto [q, n] = held[k];
        for (uint32_t j = 0; j < n; ++j)
          if (q[j] != static_cast<uint8_t>(seed)) ++corrupt;
        RootFree(root_, q);
        held.erase(held.begin() + static_cast<ptrdiff_t>(k));
      }
    }
    for (auto [q, n] : held) RootFree(root_, q);
  };
  std::vector<std::thread> threads;
  // The multiplier repeats the thread number in each byte, so thread 3 gets 0x03030303 and its
  // memset writes 3.
  for (uint32_t t = 1; t <= 8; ++t) threads.emplace_back(worker, t * 0x01010101u);
  for (auto& t : threads) t.join();
  EXPECT_EQ(corrupt.load(), 0);
  const AllocatorStats s = RootStats(root_);
  EXPECT_EQ(s.poolBlocks + s.smallHeapBlocks + s.largeHeapBlocks + s.virtualBlocks, 0u);
}

TEST(AllocatorRootLifetime, DestroyWaitsForOutstandingBlocks) {
  AllocatorRoot* root = CreateAllocatorRoot();
  ASSERT_NE(root, nullptr);
  void* block = RootAlloc(root, 5000);
  std::atomic<bool> done{false};
  std::thread destroyer([&] {
    DestroyAllocatorRoot(root);
    done = true;
  });
  Sleep(200);
  // A slow start can't make this check fail: if the destroyer hasn't begun yet, done is false as
  // well.
  EXPECT_FALSE(done.load());
  // This free is what lets the destroyer finish; joining before it would hang.
  RootFree(root, block);
  destroyer.join();
  EXPECT_TRUE(done.load());
}

}  // namespace
}  // namespace dth
