/*
 * Checks that MakeSyncThread and MakeSyncThreadFor hand back a result, keep the calling thread
 * responsive, give up on termination or timeout, and turn exceptions into an empty or false
 * result. The fixture sets the unit up on the thread that runs the test, so a call made from a
 * second std::thread shows the behaviour elsewhere. The checks rest on real sleeps, so the
 * durations and limits of a test have to change together.
 */
#include "ThreadUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "LogDebug.h"
#include "base/Diagnostics.h"
#include "base/Error.h"

namespace {

class MakeSyncThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ThreadUtilsUnit::Initialize(); }
  void TearDown() override {
    ThreadUtilsUnit::Finalize();
    MSG msg;
    // The tests share one thread and so one message queue; a timer message or WM_QUIT left behind
    // would reach the next test.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
};

std::atomic<int> gTicks{0};
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++gTicks; }

ULONGLONG ElapsedSince(ULONGLONG start) { return GetTickCount64() - start; }

TEST_F(MakeSyncThreadTest, TimersFireWhileTheWorkRunsAndTheResultComesBack) {
  gTicks = 0;
  // A timer without a window runs its callback only when this thread dispatches messages, so ticks
  // counted here prove that the wait pumps the queue. 600 ms at 20 ms leaves room for about 30
  // ticks; asking for 5 tolerates a slow machine.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, CountTick);
  ASSERT_NE(timer, 0u);
  const auto result = MakeSyncThread([] {
    Sleep(600);
    return GetCurrentThreadId();
  });
  KillTimer(nullptr, timer);
  ASSERT_TRUE(result.has_value());
  EXPECT_NE(*result, GetCurrentThreadId());  // ran in a thread of its own
  EXPECT_GE(gTicks.load(), 5);
}

TEST_F(MakeSyncThreadTest, FromAnotherThreadNoMessagesAreProcessed) {
  bool stillQueued = false;
  bool ended = false;
  std::thread other([&] {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // give the thread its queue
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 7, 0, 0);
    ended = MakeSyncThread([] { Sleep(150); });
    // Finding the posted message again shows that the wait on this thread did not take it out.
    stillQueued = PeekMessageW(&msg, nullptr, WM_APP + 7, WM_APP + 7, PM_REMOVE) != 0;
  });
  other.join();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(stillQueued);
}

// The work owns what it captured: it runs on after the caller gave up, into state that the caller
// no longer keeps.
TEST_F(MakeSyncThreadTest, TerminatingReturnsAtOnceAndTheWorkFinishesOnItsOwn) {
  std::atomic<bool> terminated{false};
  // The query reads a local by reference, so it has to be cleared before the test returns.
  base::SetTerminatedQuery([&] { return terminated.load(); });
  struct State {
    std::atomic<int> written{0};
  };
  auto observed = std::make_shared<State>();
  std::weak_ptr<State> alive = observed;
  std::thread closer([&] {
    Sleep(100);
    terminated = true;
  });
  const ULONGLONG start = GetTickCount64();
  const auto result = MakeSyncThread([state = observed] {
    Sleep(1500);
    state->written = 7;
    return 1;
  });
  const ULONGLONG waited = ElapsedSince(start);
  closer.join();
  EXPECT_FALSE(result.has_value());
  // Termination is signalled after about 100 ms and the work takes 1500 ms, so a wait below 1000
  // ms means the caller did not sit the work out.
  EXPECT_LT(waited, 1000u);
  MSG msg;
  // Giving up is expected to leave a WM_QUIT in the caller's queue.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

  observed.reset();  // only the work holds the state now
  EXPECT_FALSE(alive.expired());
  // Polls for at most 100 x 50 ms = 5 s.
  for (int i = 0; i < 100 && !alive.expired(); ++i) Sleep(50);
  EXPECT_TRUE(alive.expired());  // released by the work's thread when it ended
  base::SetTerminatedQuery(nullptr);
}

TEST_F(MakeSyncThreadTest, ABoundedWaitGivesUpAndAfterTerminationStillTakesAQuickResult) {
  struct Case {
    bool terminatedBefore;
    DWORD workMs;
    bool expectResult;
  };
  // With a limit of 600 ms, work of 1500 ms yields nothing, while 200 ms still yields its result
  // even though termination was already reported.
  for (const Case c : {Case{false, 1500, false}, Case{true, 200, true}, Case{true, 1500, false}}) {
    base::SetTerminatedQuery([t = c.terminatedBefore] { return t; });
    const ULONGLONG start = GetTickCount64();
    const auto result = MakeSyncThreadFor(600, [ms = c.workMs] {
      Sleep(ms);
      return 5;
    });
    EXPECT_EQ(result.has_value(), c.expectResult) << c.terminatedBefore << " " << c.workMs;
    EXPECT_LT(ElapsedSince(start), 1200u);
  }
  base::SetTerminatedQuery(nullptr);
  // The last work was given up at about 600 of its 1500 ms, so some 900 ms remain.
  Sleep(1000);  // let the abandoned work end before the next test
}

TEST_F(MakeSyncThreadTest, AnExceptionOfTheWorkIsLoggedNotRaised) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("mst_" + std::to_string(GetCurrentProcessId()));
  GlobalLogDebug().SetLogPath(dir.wstring());
  // Starts as true so that the false checked below must come from the call.
  bool ended = true;
  EXPECT_NO_THROW(ended = MakeSyncThread([] { throw base::Error(L"remote call failed"); }));
  EXPECT_FALSE(ended);
  const auto none = MakeSyncThread([]() -> int { throw base::Error(L"no value"); });
  EXPECT_FALSE(none.has_value());

  std::ifstream in(fs::path(GlobalLogDebug().CurrentLogFileName()));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Error! MakeSyncThread Exception: remote call failed."), std::string::npos);
  EXPECT_NE(text.str().find("Error! MakeSyncThread Exception: no value."), std::string::npos);
  // Windows normally refuses to delete a file that is still open, so the stream closes before the
  // folder goes.
  in.close();
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
