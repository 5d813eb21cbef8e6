/*
 * Checks this module's logger: the layout of a line, formatting, the daily file, debugger output,
 * and writing from several threads and modules. LogDebugTest points the one object from
 * GlobalLogDebug at a folder per test and collects debugger output in view_ through a sink.
 * Settings made there outlast the test, so later tests must set the path they need. The last test
 * loads two libraries that bring their own loggers and lets them append to the host's file.
 */
#include "LogDebug.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "base/Error.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace fs = std::filesystem;

namespace {

// getline cuts at LF, and binary mode keeps the CR, so each line can be checked for a proper CR LF
// ending. A missing file gives no lines.
std::vector<std::string> ReadLines(const std::wstring& file) {
  std::ifstream in(fs::path(file), std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_FALSE(line.empty() || line.back() != '\r') << "line not ended by CR LF: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class LogDebugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("logdebug_" + std::to_string(GetCurrentProcessId()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder is removed and not created again: making it is the logger's job, and the flag
    // file is certain to be absent at the start.
    fs::remove_all(dir_);
    log().SetLogPath(dir_.wstring());
    log().SetFlagFilePath(dir_.wstring());
    log().SetViewSinkForTesting([this](std::wstring_view piece) { view_.emplace_back(piece); });
  }
  void TearDown() override {
    // The sink captures the fixture, so it must be gone before the fixture is destroyed.
    log().SetViewSinkForTesting(nullptr);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static TLogDebug& log() { return GlobalLogDebug(); }
  std::vector<std::string> FileLines() { return ReadLines(log().CurrentLogFileName()); }
  // The message starts at column 70: 26 for the module, 8 each for process and thread, 23 for the
  // time, one blank after each of the first three and two after the time.
  static std::string MessageOf(const std::string& line) { return line.size() > 70 ? line.substr(70) : ""; }

  fs::path dir_;
  std::vector<std::wstring> view_;
};

TEST(LogLine, HasTheFixedColumns) {
  SYSTEMTIME t{};
  t.wYear = 2026, t.wMonth = 12, t.wDay = 15, t.wHour = 9, t.wMinute = 5, t.wSecond = 7, t.wMilliseconds = 42;
  EXPECT_EQ(TLogDebug::FormatEntry(L"GameResPanel.dll", 1234, 5678, t, L"hello"),
            L"GameResPanel.dll           1234     5678     2026-12-15 09:05:07.042  hello");
}

TEST(LogLine, HeaderAndRule) {
  TLogDebug& log = GlobalLogDebug();
  EXPECT_EQ(log.PrintHead(0), L"ModuleName                 PID      TID      Time                     Info");
  // The rule shows the column widths; 38 is only the length drawn under Info, not a limit for
  // messages.
  EXPECT_EQ(log.PrintHead(1), std::wstring(26, L'=') + L" " + std::wstring(8, L'=') + L" " + std::wstring(8, L'=') +
                                  L" " + std::wstring(23, L'=') + L"  " + std::wstring(38, L'='));
}

TEST(LogLine, NamesTheHostAndThisModule) {
  TLogDebug& log = GlobalLogDebug();
  EXPECT_TRUE(base::SameText(log.ModuleName(), L"shared_logdebug_test.exe"));
  EXPECT_EQ(log.LogNamePrefix(), L"shared_logdebug_test");
}

// A format that does not suit its arguments must not throw out of a log call; the result is a text
// naming the bad specifier, the format and the arguments.
TEST(SafeFormatTest, MismatchBecomesErrorText) {
  EXPECT_EQ(SafeFormat(L"%d of %s", {L"x", 3}),
            L"Err LogOuput Exception: Format '%d' invalid or incompatible with argument: \"%d of %s\", [\"x\", 3].");
  EXPECT_EQ(SafeFormat(L"%d of %s", {2, L"x"}), L"2 of x");
}

TEST_F(LogDebugTest, Trace2FileWritesHeaderOnceThenEntries) {
  Trace2File(L"first 100%");  // no arguments: verbatim
  Trace2File(L"second %d%%", 7);
  Trace2File(L"line\r\nbreak");
  const auto lines = FileLines();
  // Two header lines and three entries. The line break inside the third message becomes one blank,
  // so that an entry stays on one line.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].substr(0, 10), "ModuleName");
  EXPECT_EQ(lines[1].substr(0, 3), "===");
  EXPECT_EQ(MessageOf(lines[2]), "first 100%");
  EXPECT_EQ(MessageOf(lines[3]), "second 7%");
  EXPECT_EQ(MessageOf(lines[4]), "line break");
  // The module name has 24 characters, padded to 26 and followed by a blank, which makes the three
  // blanks.
  const std::regex entry(R"(shared_logdebug_test\.exe {3,}\d+ +\d+ +\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  .*)");
  EXPECT_TRUE(std::regex_match(lines[2], entry)) << lines[2];
  EXPECT_EQ(view_.size(), 3u);  // debugger output carries the entries only
}

TEST_F(LogDebugTest, FileIsAnsiCodePage936) {
  Trace2File(L"中文");
  const auto lines = FileLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(MessageOf(lines[2]), base::WideToAnsi(L"中文"));
  // The literal bytes pin the code page; the comparison above would also pass if the file and
  // WideToAnsi shared a wrong one.
  EXPECT_EQ(MessageOf(lines[2]), "\xD6\xD0\xCE\xC4");
}

TEST_F(LogDebugTest, ErrorOverloads) {
  Trace2File(L"Load", base::Error(L"boom"));
  // With an error code the text is taken as it is, so %d is not treated as a format.
  Trace2File(1341, L"code text %d");
  const auto lines = FileLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(MessageOf(lines[2]), "Error! Load Exception: boom.");
  EXPECT_EQ(MessageOf(lines[3]), "ErrorCode:1341 code text %d");
}

TEST_F(LogDebugTest, TraceNeedsTheFlagFileAndNeverWritesTheFile) {
  EXPECT_FALSE(Trace(L"hidden"));
  EXPECT_TRUE(view_.empty());
  fs::create_directories(dir_);
  // The flag file appears between two calls and works at once, so the logger must not keep the
  // answer from the first call.
  std::ofstream(dir_ / ".debug").put('x');
  EXPECT_TRUE(Trace(L"shown %d", 1));
  ASSERT_EQ(view_.size(), 1u);
  EXPECT_NE(view_[0].find(L"shown 1"), std::wstring::npos);
  EXPECT_FALSE(fs::exists(log().CurrentLogFileName()));
}

TEST_F(LogDebugTest, LongLinesReachTheDebuggerInPiecesOf200) {
  // The entry is 450 characters long, which gives pieces of 200, 200 and 50. The file gets it
  // unsplit: header, rule and one entry.
  const std::wstring message(450 - 70, L'x');  // the entry prefix of this module is 70 wide
  Trace2File(message);
  ASSERT_EQ(view_.size(), 3u);
  EXPECT_EQ(view_[0].size(), 200u);
  EXPECT_EQ(view_[1].size(), 200u);
  EXPECT_EQ(view_[2].size(), 50u);
  EXPECT_EQ(FileLines().size(), 3u);
}

TEST_F(LogDebugTest, EmptyMessageOrNoTargetWritesNothing) {
  Trace2File(L"");
  // The last argument selects the targets; 0 means neither file nor debugger.
  log().Output(L"text", {}, 0);
  EXPECT_TRUE(view_.empty());
  EXPECT_FALSE(fs::exists(log().CurrentLogFileName()));
}

TEST_F(LogDebugTest, SetLogPathAddsTheBackslash) {
  log().SetLogPath(dir_.wstring() + L"\\sub");
  // The folder need not exist for this; the path and file name are only put together.
  EXPECT_EQ(log().LogPath(), dir_.wstring() + L"\\sub\\");
  const std::wstring file = log().CurrentLogFileName();
  EXPECT_EQ(base::ExtractFilePath(file), dir_.wstring() + L"\\sub\\");
  EXPECT_TRUE(base::StartsText(L"shared_logdebug_test2", base::ExtractFileName(file)));
  EXPECT_EQ(base::ExtractFileExt(file), L".log");
}

// While one thread waits for a writer of another process (here: another thread holding the
// folder's named mutex), the module's other threads still reach the logger; the waiting line is
// written once the mutex is free.
TEST_F(LogDebugTest, WaitingForTheCrossProcessLockDoesNotBlockOtherThreads) {
  Trace2File(L"folder made");
  // TRUE makes this thread the owner at once. A mutex belongs to a thread, so the writer below
  // waits just as another process would, and only this thread can release it. The name is built
  // from the folder without its closing backslash and must still match the logger's own.
  base::UniqueHandle held(CreateMutexW(nullptr, TRUE, TLogDebug::LogMutexName(dir_.wstring()).c_str()));
  ASSERT_TRUE(held);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    Trace2File(L"after the wait");
    written = true;
  });
  const DWORD start = GetTickCount();
  // LogPath must keep returning while the writer waits. If the writer held the module's own lock
  // during that wait, this call would block until it gave up, and written would then be true. The
  // unsigned subtraction also works when the tick count wraps.
  while (GetTickCount() - start < 300) {
    EXPECT_EQ(log().LogPath(), dir_.wstring() + L"\\");
    ASSERT_FALSE(written) << "the other thread was held up until the writer gave up waiting";
  }
  ReleaseMutex(held.get());
  // Joining first makes sure that the waiting line is in the file before it is read.
  writer.join();
  const std::vector<std::string> lines = FileLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(MessageOf(lines.back()), "after the wait");
}

// Two plug-in libraries and the host append to one daily file at the same time:
// every line arrives whole, once, naming its own module.
TEST(LogDebugModules, ModulesOfOneProcessShareTheDailyFileWithoutLosingLines) {
  using LogLines = void(WINAPI*)(const wchar_t* tag, int count);
  // Two files are needed, because loading one library twice would give the same module with a
  // single logger.
  base::UniqueModule a(LoadLibraryW(L"log_module_a.dll"));
  base::UniqueModule b(LoadLibraryW(L"log_module_b.dll"));
  ASSERT_TRUE(a && b);
  // The function is looked up by its plain name, so the libraries must export it without the
  // decoration that 32-bit stdcall names otherwise get.
  auto logA = reinterpret_cast<LogLines>(GetProcAddress(a.get(), "LogLines"));
  auto logB = reinterpret_cast<LogLines>(GetProcAddress(b.get(), "LogLines"));
  ASSERT_TRUE(logA && logB);

  TLogDebug& host = GlobalLogDebug();
  // Earlier tests have pointed the host's logger at their own folders.
  host.SetLogPath(host.AppPath() + L"log\\" + host.LogNamePrefix());  // the default that the libraries use
  const std::wstring file = host.CurrentLogFileName();
  std::error_code ignored;
  // Entries left from an earlier run on the same day would spoil the count.
  fs::remove(file, ignored);
  constexpr int kLines = 300;
  {
    // Leaving this block joins the three threads, so all writing is finished before the file is
    // read.
    std::vector<std::jthread> writers;
    writers.emplace_back([&] { logA(L"A", kLines); });
    writers.emplace_back([&] { logB(L"B", kLines); });
    writers.emplace_back([&] {
      for (int i = 0; i < kLines; ++i) Trace2File(L"H %d payload-payload-payload-payload", i);
    });
  }
  const auto lines = ReadLines(file);
  // Header and rule appear once although three loggers open the file: 2 + 3 * 300 = 902 lines.
  ASSERT_EQ(lines.size(), 2u + 3 * kLines);
  // The whole line must match, so two entries mixed into each other would be noticed.
  const std::regex entry(R"((\S+) +\d+ +\d+ +\S+ \S+  ([ABH]) (\d+) payload-payload-payload-payload)");
  std::map<std::string, int> perTag;
  for (size_t i = 2; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, entry)) << lines[i];
    const std::string module = m[1], tag = m[2];
    const std::string expected = tag == "A" ? "log_module_a.dll" : tag == "B" ? "log_module_b.dll"
                                                                             : "shared_logdebug_test.exe";
    EXPECT_EQ(module, expected);
    ++perTag[tag];
  }
  EXPECT_EQ(perTag["A"], kLines);
  EXPECT_EQ(perTag["B"], kLines);
  EXPECT_EQ(perTag["H"], kLines);
  fs::remove(file, ignored);
}

}  // namespace
