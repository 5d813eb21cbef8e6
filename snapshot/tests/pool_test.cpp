// The worker pool: reuse of idle workers, the reaper, and shutdown waiting for running work.
#include <atomic>
#include <thread>

#include "TestSupport.h"
#include "WorkerPool.h"

namespace dth {
namespace {

// Shared by the test and the workers. One Job serves several submissions, so its results are
// atomic.
struct Job {
  HANDLE go;
  std::atomic<int> ran{0};
  std::atomic<DWORD> lastThread{0};
};

void Blocking(void* arg) {
  auto* job = static_cast<Job*>(arg);
  WaitForSingleObject(job->go, INFINITE);
  // Stored before the count goes up, so a test that sees the count reach 3 also sees the thread of
  // the third run.
  job->lastThread = GetCurrentThreadId();
  ++job->ran;
}

// Polls every 2 ms and returns false once about 5 seconds have passed, so a stuck pool fails the
// test instead of hanging it.
bool WaitUntil(const std::function<bool()>& condition) {
  const DWORD deadline = GetTickCount() + 5000;
  while (!condition()) {
    if (GetTickCount() > deadline) return false;
    Sleep(2);
  }
  return true;
}

class PoolTest : public WithAllocator {
 protected:
  void SetUp() override {
    WithAllocator::SetUp();
    pool_ = CreateWorkerPool(600000);
    ASSERT_NE(pool_, nullptr);
    // Manual reset: one SetEvent frees all blocked jobs, and later ones run straight through until
    // ResetEvent.
    job_.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    // Must come first: destroying the pool waits for running jobs, and those wait for this event.
    // The handle is closed last because jobs use it.
    SetEvent(job_.go);
    DestroyWorkerPool(pool_);
    CloseHandle(job_.go);
    WithAllocator::TearDown();
  }
  WorkerPool* pool_ = nullptr;
  Job job_;
};

TEST_F(PoolTest, ReaperRetiresAQuarterOfIdleWorkersAfterAQuietPass) {
  // No job can finish before the event is set, so eight submissions need eight workers.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(SubmitWork(pool_, Blocking, &job_));
  EXPECT_EQ(PoolCounts(pool_).busy, 8u);
  SetEvent(job_.go);
  ASSERT_TRUE(WaitUntil([&] { return PoolCounts(pool_).idle == 8; }));
  EXPECT_EQ(ReapOnce(pool_), 0u);  // the peak of 8 since the last pass keeps them
  // No work ran since the previous pass, so a quarter of 8 goes and 6 stay.
  EXPECT_EQ(ReapOnce(pool_), 2u);
  EXPECT_EQ(PoolCounts(pool_).idle, 6u);
}

TEST_F(PoolTest, SubmitReusesTheMostRecentlyIdledWorker) {
  SetEvent(job_.go);
  ASSERT_TRUE(SubmitWork(pool_, Blocking, &job_));
  ASSERT_TRUE(SubmitWork(pool_, Blocking, &job_));
  ASSERT_TRUE(WaitUntil([&] { return PoolCounts(pool_).idle == 2; }));
  const DWORD front = FrontIdleWorkerId(pool_);
  ASSERT_NE(front, 0u);
  ResetEvent(job_.go);
  ASSERT_TRUE(SubmitWork(pool_, Blocking, &job_));
  SetEvent(job_.go);
  ASSERT_TRUE(WaitUntil([&] { return job_.ran.load() == 3; }));
  EXPECT_EQ(job_.lastThread.load(), front);
  // Still two workers in total: the third job did not start a new one.
  EXPECT_EQ(PoolCounts(pool_).busy + PoolCounts(pool_).idle, 2u);
}

TEST_F(PoolTest, DestroyWaitsForARunningWorker) {
  ASSERT_TRUE(SubmitWork(pool_, Blocking, &job_));
  std::atomic<bool> done{false};
  WorkerPool* pool = pool_;
  // The old pool is destroyed by the thread below, so TearDown must not get it again.
  pool_ = CreateWorkerPool(600000);  // the fixture tears down a fresh one
  std::thread destroyer([&] {
    DestroyWorkerPool(pool);
    done = true;
  });
  Sleep(200);
  EXPECT_FALSE(done.load());
  EXPECT_EQ(job_.ran.load(), 0);
  SetEvent(job_.go);
  destroyer.join();
  EXPECT_EQ(job_.ran.load(), 1);
}

}  // namespace
}  // namespace dth
