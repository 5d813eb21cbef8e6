// The per-connection command lock of the child pages: its log lines and the 300 ms rule on a
// lock by itself, and two threads on one wrapper against the suite stand-in.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DataSnapHelper.h"
#include "LogDebug.h"
#include "ServiceMethods.h"
#include "StandinControl.h"

using testing_suite::StandinControl;
namespace fs = std::filesystem;

namespace {

class CommandLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("commandlock_" + std::to_string(GetCurrentProcessId()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / ".debug").put('x');
    GlobalLogDebug().SetLogPath(dir_.wstring());
    GlobalLogDebug().SetFlagFilePath(dir_.wstring());
    GlobalLogDebug().SetViewSinkForTesting([this](std::wstring_view piece) {
      std::lock_guard lock(mutex_);
      if (piece.find(L"[DataSnap]") != std::wstring_view::npos) view_.emplace_back(piece);
    });
  }
  void TearDown() override {
    GlobalLogDebug().SetViewSinkForTesting(nullptr);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::vector<std::wstring> View() {
    std::lock_guard lock(mutex_);
    return view_;
  }
  void ClearView() {
    std::lock_guard lock(mutex_);
    view_.clear();
  }
  int ViewCount(const std::wstring& part) {
    int n = 0;
    for (const auto& line : View()) n += line.find(part) != std::wstring::npos;
    return n;
  }
  std::string FileText() {
    std::ifstream in(fs::path(GlobalLogDebug().CurrentLogFileName()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  std::mutex mutex_;
  std::vector<std::wstring> view_;
};

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Well clear of the 300 ms line on either side, so a slow machine cannot flip a case.
TEST_F(CommandLockTest, OnlySlowCommandsReachTheLogFile) {
  struct Case {
    const wchar_t* text;
    const char* fileText;
    int runMs;
    bool inFile;
  };
  const Case cases[] = {
      {L"T.Fast", "[DataSnap]T.Fast Leave:", 100, false},
      {L"T.Slow", "[DataSnap]T.Slow Leave:", 450, true},
  };
  TDBXConnectionLock lock;
  for (const Case& c : cases) {
    lock.Execute(c.text, [&] { SleepMs(c.runMs); });
    EXPECT_EQ(FileText().find(c.fileText) != std::string::npos, c.inFile) << c.fileText;
    EXPECT_EQ(ViewCount(std::wstring(L"[DataSnap]") + c.text + L" Enter."), 1);
    EXPECT_EQ(ViewCount(std::wstring(L"[DataSnap]") + c.text + L" Leave: "), 1);
  }
}

TEST_F(CommandLockTest, ARaisingCommandIsLoggedAndFreesTheLock) {
  TDBXConnectionLock lock;
  EXPECT_THROW(lock.Execute(L"T.Fails", [] { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_NE(FileText().find("[DataSnap]T.Fails Exception: boom."), std::string::npos);
  // Another thread can take the lock at once: nothing was left held.
  std::thread other([&] { lock.Execute(L"T.Next", [] {}); });
  other.join();
  EXPECT_EQ(ViewCount(L"[DataSnap]T.Next Error: Reenter."), 0);
  EXPECT_EQ(ViewCount(L"[DataSnap]T.Next Leave: "), 1);
}

TEST_F(CommandLockTest, TheSecondThreadWaitsAndSaysSo) {
  TDBXConnectionLock lock;
  std::atomic<int> inFlight{0}, maxInFlight{0};
  auto run = [&] {
    const int now = ++inFlight;
    if (now > maxInFlight) maxInFlight = now;
    SleepMs(200);
    --inFlight;
  };
  std::thread a([&] { lock.Execute(L"T.A", run); });
  SleepMs(50);
  std::thread b([&] { lock.Execute(L"T.B", run); });
  a.join();
  b.join();
  EXPECT_EQ(maxInFlight, 1);
  EXPECT_NE(FileText().find("[DataSnap]T.B Error: Reenter."), std::string::npos);
  EXPECT_EQ(ViewCount(L"[DataSnap]T.B Waitfor "), 1);
  EXPECT_EQ(ViewCount(L"[DataSnap]T.A Waitfor "), 0);
}

// Nested commands on the thread that holds the lock are not held back.
TEST_F(CommandLockTest, ReentersOnTheSameThread) {
  TDBXConnectionLock lock;
  lock.Execute(L"T.Outer", [&] { lock.Execute(L"T.Inner", [] {}); });
  EXPECT_EQ(ViewCount(L"Error: Reenter."), 0);
  EXPECT_EQ(ViewCount(L"[DataSnap]T.Inner Leave: "), 1);
}

// The wait a thread spent at a wrapper's door, in milliseconds, from its "Waitfor" line.
int WaitedMs(const std::vector<std::wstring>& view) {
  for (const auto& line : view) {
    const size_t at = line.find(L" Waitfor ");
    if (at != std::wstring::npos) return std::stoi(line.substr(at + 9));
  }
  return -1;
}

class WrapperLockTest : public CommandLockTest {
 protected:
  void SetUp() override {
    CommandLockTest::SetUp();
    StandinControl::Reset();
    DataSnapHelperUnit::Initialize();
    smm_ = std::make_unique<TServiceMethodsModule>();
    smm_->SetServerIP(testing_suite::kStandinHost);
  }
  void TearDown() override {
    smm_.reset();
    DataSnapHelperUnit::Finalize();
    CommandLockTest::TearDown();
  }
  std::unique_ptr<TServiceMethodsModule> smm_;
};

TEST_F(WrapperLockTest, TwoThreadsNeverHaveTwoCommandsInFlight) {
  ASSERT_NE(smm_->ServerUnixTime(), 0);  // connected, so both threads meet at the command
  ClearView();
  StandinControl::Script("TSMMethodsModule.ServerUnixTime", {{"delay_ms", 200}}, 2);
  std::int64_t results[2] = {};
  std::thread a([&] { results[0] = smm_->ServerUnixTime(); });
  SleepMs(50);
  std::thread b([&] { results[1] = smm_->ServerUnixTime(); });
  a.join();
  b.join();
  EXPECT_EQ(results[0], 1710469230);
  EXPECT_EQ(results[1], 1710469230);
  // In the order written: each Enter is followed by its own Leave before the next Enter.
  std::vector<std::wstring> events;
  for (const auto& line : View()) {
    if (line.find(L"ServerUnixTime Enter.") != std::wstring::npos) events.push_back(L"Enter");
    if (line.find(L"ServerUnixTime Leave: ") != std::wstring::npos) events.push_back(L"Leave");
  }
  EXPECT_EQ(events, (std::vector<std::wstring>{L"Enter", L"Leave", L"Enter", L"Leave"}));
  EXPECT_EQ(ViewCount(L"[DataSnap]TSMMethodsModule.ServerUnixTime Error: Reenter."), 1);
  EXPECT_GE(WaitedMs(View()), 100);
}

// A module that does not register the lock (every deliverable but the pages) logs no such lines.
TEST_F(CommandLockTest, WithoutRegistrationWrappersWriteNoCommandLines) {
  StandinControl::Reset();
  TServiceMethodsModule smm;
  smm.SetServerIP(testing_suite::kStandinHost);
  EXPECT_NE(smm.ServerUnixTime(), 0);
  EXPECT_EQ(ViewCount(L"[DataSnap]"), 0);
}

// A failed call closes the connection; the thread that waited meanwhile reconnects instead of
// running into the closed connection.
TEST_F(WrapperLockTest, AFailureOnOneThreadDoesNotFailTheWaitingOne) {
  ASSERT_NE(smm_->ServerUnixTime(), 0);
  StandinControl::Script("TSMMethodsModule.ServerUnixTime", {{"delay_ms", 200}, {"drop", true}}, 1);
  std::int64_t results[2] = {-1, -1};
  std::thread a([&] { results[0] = smm_->ServerUnixTime(); });
  SleepMs(50);
  std::thread b([&] { results[1] = smm_->ServerUnixTime(); });
  a.join();
  b.join();
  EXPECT_EQ(results[0], 0) << "the dropped call answers its failure value";
  EXPECT_EQ(results[1], 1710469230);
}

}  // namespace
