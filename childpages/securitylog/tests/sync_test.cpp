// The page's list guard: a second take on the holding thread fails at once instead of waiting
// for itself; another thread waits until the holder lets go.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SyncObjsEx.h"

TEST(CriticalSectionEx, TheHoldingThreadIsNeverKeptWaiting) {
  TCriticalSectionEx cs;
  ASSERT_TRUE(cs.Acquire());
  EXPECT_FALSE(cs.Acquire());
  {
    TCriticalSectionScope nested(cs);
    EXPECT_FALSE(nested.Owns());
  }
  // The nested scope did not release the outer hold.
  std::atomic<bool> taken{false};
  std::thread other([&] {
    if (cs.Acquire()) {
      taken = true;
      cs.Release();
    }
  });
  Sleep(100);
  EXPECT_FALSE(taken);
  cs.Release();
  other.join();
  EXPECT_TRUE(taken);
  TCriticalSectionScope again(cs);
  EXPECT_TRUE(again.Owns());
}
