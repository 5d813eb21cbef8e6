// The library log: line format, rolling at 16 MiB, a fresh file on a new day.
#include <atomic>
#include <string>

#include "Log.h"
#include "TestSupport.h"

namespace dth {
namespace {

// Day of the month that FixedClock reports. It is atomic because the day-change test stores 11
// while the log is open and may be asking for the time. It outlives a test, so each test sets it
// first.
std::atomic<int> gDay{10};

// Everything but the day is constant, so each line's time reads " 9:05:07.042", with the hour
// padded by a space.
void WINAPI FixedClock(SYSTEMTIME* t) {
  *t = {};
  t->wYear = 2024;
  t->wMonth = 3;
  t->wDay = static_cast<WORD>(gDay.load());
  t->wHour = 9;
  t->wMinute = 5;
  t->wSecond = 7;
  t->wMilliseconds = 42;
}

class LogTest : public WithAllocator {
 protected:
  LogOptions Options() {
    LogOptions o;
    o.flags = 0;
    o.localTime = FixedClock;
    return o;
  }
};

TEST_F(LogTest, LinesCarrySequenceTimeProcessAndOneLineFeed) {
  gDay = 10;
  ScratchFolder dir(L"log_lines");
  const std::wstring folder = dir.path() + L"Log\\Host\\Core\\";
  Log* log = OpenLog(folder, Options());
  ASSERT_NE(log, nullptr);
  LogWrite(log, L"hello %ls", L"\u5b58\u6863");
  // This text already ends in a line feed and the first does not, yet both lines must end in a
  // single CR LF. The format turns 0x1F6 into 0x1f6.
  LogWrite(log, L"second=%0#x\n", 0x1F6u);
  // Asked for before CloseLog, since the call needs the open log.
  const std::wstring path = LogFilePath(log, 10, false);
  CloseLog(log);
  EXPECT_EQ(path, folder + L"TOOLHELP_10.log");
  const std::string pid = std::to_string(GetCurrentProcessId());
  // The two Chinese characters are expected as the GBK bytes B4 E6 B5 B5. UTF-8 would take six
  // bytes.
  EXPECT_EQ(ReadWholeFile(path), "1\t 9:05:07.042 [" + pid + "] hello \xB4\xE6\xB5\xB5\r\n" + "2\t 9:05:07.042 [" +
                                     pid + "] second=0x1f6\r\n");
}

TEST_F(LogTest, OpenFailsWith110WhenTheFileCannotBeOpened) {
  gDay = 10;
  ScratchFolder dir(L"log_fail");
  // A folder where the day's file should be.
  ASSERT_TRUE(CreateDirectoryW((dir.path() + L"TOOLHELP_10.log").c_str(), nullptr));
  EXPECT_EQ(OpenLog(dir.path(), Options()), nullptr);
  // Reads the thread's last error, so no other API call may come between this and OpenLog.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPEN_FAILED));
}

TEST_F(LogTest, RollsAtSixteenMegabytes) {
  gDay = 10;
  ScratchFolder dir(L"log_roll");
  Log* log = OpenLog(dir.path(), Options());
  ASSERT_NE(log, nullptr);
  const std::wstring filler(4000, L'x');
  // 4100 lines of about 4 KB cross 16 MiB once.
  for (int i = 0; i < 4200; ++i) LogWrite(log, L"%ls", filler.c_str());
  const std::wstring current = LogFilePath(log, 10, false), rolled = LogFilePath(log, 10, true);
  CloseLog(log);
  const std::string first = ReadWholeFile(rolled), second = ReadWholeFile(current);
  EXPECT_GE(first.size(), 0x1000000u);
  // The line that crosses the limit still goes to the first file, so the overshoot stays below one
  // line, for which 4100 is the upper bound.
  EXPECT_LT(first.size(), 0x1000000u + 4100);
  EXPECT_GT(second.size(), 0u);
  // Every line went to exactly one of the two files.
  EXPECT_EQ(first.size() + second.size(), [] {
    size_t total = 0;
    // Sequence digits, tab, 12 for the time, " [", process id, "] ", text, CR LF. The sequence
    // runs on across the roll.
    for (int i = 1; i <= 4200; ++i)
      total += std::to_string(i).size() + 1 + 12 + 2 + std::to_string(GetCurrentProcessId()).size() + 2 + 4000 + 2;
    return total;
  }());
}

TEST_F(LogTest, NewDayDeletesThatDaysOldFilesAndStartsFresh) {
  gDay = 10;
  ScratchFolder dir(L"log_day");
  // File names hold only the day of the month, so a file from last month's 11th has the very name
  // that today's needs.
  ASSERT_TRUE(WriteWholeFile(dir.path() + L"TOOLHELP_11.log", "last month\r\n"));
  ASSERT_TRUE(WriteWholeFile(dir.path() + L"TOOLHELP_11_0.log", "last month rolled\r\n"));
  LogOptions o = Options();
  o.checkPeriodMs = 20;
  Log* log = OpenLog(dir.path(), o);
  ASSERT_NE(log, nullptr);
  LogWrite(log, L"before midnight");
  // Drained before the clock moves, so that the first line is dealt with under day 10.
  LogDrain(log);
  gDay = 11;
  // The rolled file's disappearance shows that the change of day was noticed without any new line
  // being written. The wait gives up after 5 seconds.
  const DWORD deadline = GetTickCount() + 5000;
  while (FileExists(dir.path() + L"TOOLHELP_11_0.log") && GetTickCount() < deadline) Sleep(10);
  EXPECT_FALSE(FileExists(dir.path() + L"TOOLHELP_11_0.log"));
  LogWrite(log, L"after midnight");
  CloseLog(log);
  const std::string day10 = ReadWholeFile(dir.path() + L"TOOLHELP_10.log");
  const std::string day11 = ReadWholeFile(dir.path() + L"TOOLHELP_11.log");
  EXPECT_NE(day10.find("before midnight"), std::string::npos);
  EXPECT_EQ(day11.find("last month"), std::string::npos);
  EXPECT_NE(day11.find("after midnight"), std::string::npos) << day10 << "/" << day11;
}

}  // namespace
}  // namespace dth
