#include "ThreadUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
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
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
};

std::atomic<int> gTicks{0};
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++gTicks; }

TEST_F(MakeSyncThreadTest, TimersFireWhileTheWorkRunsAndTheResultComesBack) {
  gTicks = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, CountTick);
  ASSERT_NE(timer, 0u);
  const auto result = MakeSyncThread([] {
    Sleep(600);
    return 42;
  });
  KillTimer(nullptr, timer);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 42);
  EXPECT_GE(gTicks.load(), 5);
}

TEST_F(MakeSyncThreadTest, RunsTheWorkInAnotherThread) {
  DWORD workerId = 0;
  MakeSyncThread([&] { workerId = GetCurrentThreadId(); });
  EXPECT_NE(workerId, 0u);
  EXPECT_NE(workerId, GetCurrentThreadId());
}

TEST_F(MakeSyncThreadTest, FromAnotherThreadNoMessagesAreProcessed) {
  bool stillQueued = false;
  std::thread other([&] {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // give the thread its queue
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 7, 0, 0);
    MakeSyncThread([] { Sleep(150); });
    stillQueued = PeekMessageW(&msg, nullptr, WM_APP + 7, WM_APP + 7, PM_REMOVE) != 0;
  });
  other.join();
  EXPECT_TRUE(stillQueued);
}

TEST_F(MakeSyncThreadTest, TerminatingPostsQuitButStillOutlivesTheWork) {
  std::atomic<bool> terminated{false};
  base::SetTerminatedQuery([&] { return terminated.load(); });
  int written = 0;  // on the caller's stack: the work must not outlive it
  std::thread closer([&] {
    Sleep(100);
    terminated = true;
  });
  MakeSyncThread([&] {
    Sleep(500);
    written = 7;
  });
  closer.join();
  EXPECT_EQ(written, 7);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MakeSyncThreadTest, AnExceptionOfTheWorkIsLoggedNotRaised) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("mst_" + std::to_string(GetCurrentProcessId()));
  GlobalLogDebug().SetLogPath(dir.wstring());
  EXPECT_NO_THROW(MakeSyncThread([] { throw base::Error(L"remote call failed"); }));
  const auto none = MakeSyncThread([]() -> int { throw base::Error(L"no value"); });
  EXPECT_FALSE(none.has_value());

  std::ifstream in(fs::path(GlobalLogDebug().CurrentLogFileName()));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Error! MakeSyncThread Exception: remote call failed."), std::string::npos);
  EXPECT_NE(text.str().find("Error! MakeSyncThread Exception: no value."), std::string::npos);
  in.close();
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
