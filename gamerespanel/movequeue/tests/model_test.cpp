// The windowless models of moving games and of game profiles.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "GameProfileModel.h"
#include "MoveModel.h"
#include "ReplyTexts.h"

namespace {

// An in-memory request; kept by the caller, as the page keeps its own.
struct Request : TMemIniFile {
  // Declared as a named variable in the tests, because SelectMovableRows and Add take the request
  // by non-const reference.
  explicit Request(const std::vector<TMoveRequestEntry>& entries) : TMemIniFile(L"") {
    for (const auto& e : entries) AddMoveRequestEntry(*this, e);
  }
};

TEST(MoveRequest, TargetDialogKeepsNamedGamesWithAFolderAndASize) {
  // The two middle games break one rule each: "D:\" is only 3 characters long, and the other has
  // size 0.
  Request ini({{L"英雄联盟", L"网络游戏", L"D:\\Games\\LOL", 3000},
                             {L"短路径", L"网络游戏", L"D:\\", 10},
                             {L"空游戏", L"网络游戏", L"D:\\Games\\Empty", 0},
                             {L"CS]2\r\nx", L"网络游戏", L"E:\\Games\\CS2", 500}});
  const TMoveSelection s = SelectMovableRows(ini);
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0].Name, L"英雄联盟");
  // A name that could not stand in an ini file keeps its own section in memory.
  EXPECT_EQ(s.rows[1].Name, L"CS]2\r\nx");
  // 3000 + 500; the 10 bytes of the dropped short path are not counted.
  EXPECT_EQ(s.totalSize, 3500);
  EXPECT_EQ(s.dropped, (std::vector<std::wstring>{L"短路径", L"空游戏"}));
}

TEST(MoveRequest, MoveSizeLeavesOutGamesAlreadyOnTheTarget) {
  const std::vector<TMoveRequestEntry> rows = {{L"A", L"", L"D:\\Games\\A", 100}, {L"B", L"", L"e:\\Games\\B", 20}};
  EXPECT_EQ(MoveSizeTo(rows, L"D:\\"), 20);
  EXPECT_EQ(MoveSizeTo(rows, L"E:\\"), 100);
  EXPECT_EQ(MoveSizeTo(rows, L"F:\\"), 120);
}

TEST(MoveRequest, FitsAgainstFreeSpaceLessTheKeepFreeSize) {
  // The second and third cases lie on either side of the limit 200 - 100 = 100.
  struct Case {
    std::int64_t move, free, keep;
    bool fits;
  } cases[] = {
      {0, -1, 0, true},      // all games already there
      {99, 200, 100, true},  // strictly less than what may be used
      {100, 200, 100, false},
      {1, -1, 0, false},     // the drive could not be read
  };
  for (const auto& c : cases) EXPECT_EQ(MoveFits(c.move, c.free, c.keep), c.fits) << c.move << " " << c.free;
}

TEST(MoveRequest, GameDiskListGivesEachLetterOnce) {
  EXPECT_EQ(ParseGameDiskList(L"D,E"), (std::vector<wchar_t>{L'D', L'E'}));
  // The last "d" has no colon or backslash and is dropped as a repeat of the first item once both
  // are upper case.
  EXPECT_EQ(ParseGameDiskList(L"d:\\|E:\\|d"), (std::vector<wchar_t>{L'D', L'E'}));
  // Each item fails a different check: "DE" has no colon second, ":\" and "1" do not begin with a
  // letter, and "F:x" does not end in a backslash.
  EXPECT_EQ(ParseGameDiskList(L"DE,:\\,1,F:x"), std::vector<wchar_t>{});
  EXPECT_EQ(ParseGameDiskList(L""), std::vector<wchar_t>{});
}

// The queue over fake ticks: each step is a tick (with the code the service answers when asked)
// or the finish notification, and what the queue shows after it.
struct Step {
  enum Kind { Tick, Finished, Progress } kind;
  std::vector<std::int32_t> codes;  // RemoveResEx answers this step expects to give, in order
  TMoveFlag flag;
  std::vector<int> states;
  std::wstring text;
};

// Plays the steps against a fresh queue and compares flag, entry states and text after each one.
// With calls given, it also records every start the queue asks for as "name->target".
void RunQueue(const std::vector<TMoveRequestEntry>& request, const std::vector<Step>& steps,
              std::vector<std::wstring>* calls = nullptr) {
  TResMoveQueue queue;
  Request ini(request);
  queue.Add(ini);
  int n = 0;
  for (const Step& step : steps) {
    // Names the step in a failure message, since all steps share the same checks.
    SCOPED_TRACE(testing::Message() << "step " << n++);
    // Refilled for each step, so a start that comes a tick too early or too late fails in that
    // very step.
    std::deque<std::int32_t> codes(step.codes.begin(), step.codes.end());
    if (step.kind == Step::Finished) queue.RemoveCallBack(L"", 0, 0);
    // A name and non-zero numbers make this a progress report, which must not finish the move.
    if (step.kind == Step::Progress) queue.RemoveCallBack(L"A", 100, 50);
    if (step.kind == Step::Tick) {
      queue.Tick([&](const std::wstring& name, const std::wstring& target) {
        if (calls) calls->push_back(name + L"->" + target);
        EXPECT_FALSE(codes.empty()) << "unexpected RemoveResEx";
        // EXPECT_FALSE does not stop the test, so this return keeps front() from running on an
        // empty deque.
        if (codes.empty()) return kRemoveFailed;
        const std::int32_t code = codes.front();
        codes.pop_front();
        return code;
      });
    }
    // A code left over means the queue asked less often than the step expects.
    EXPECT_TRUE(codes.empty()) << "RemoveResEx was not asked";
    EXPECT_EQ(queue.State().MoveFlag, step.flag);
    std::vector<int> states;
    for (const auto& e : queue.Entries()) states.push_back(e.State);
    EXPECT_EQ(states, step.states);
    // Steps without a text skip this check.
    if (!step.text.empty()) EXPECT_EQ(queue.ProgressText(), step.text);
  }
}

TEST(MoveQueue, StateMachineOverFakeTicks) {
  const std::vector<TMoveRequestEntry> request = {{L"A", L"", L"D:\\Games\\A", 100, L"E:\\"},
                                                  {L"B", L"", L"E:\\Games\\B", 20, L"E:\\"},
                                                  {L"C", L"", L"D:\\Games\\C", 5, L"E:\\"}};
  std::vector<std::wstring> calls;
  RunQueue(request,
           {
               // A snapshot is being built: A stays queued and is asked again.
               {Step::Tick, {170}, mfNone, {0, 0, 0}, L"检测到有资源正在创建快照，移动任务将在其完成后开始..."},
               {Step::Tick, {0}, mfMoving, {1, 0, 0}, L"正在移动：A..."},
               // Progress of a move changes nothing; the tick waits for the finish.
               {Step::Progress, {}, mfMoving, {1, 0, 0}},
               {Step::Tick, {}, mfMoving, {1, 0, 0}},
               {Step::Finished, {}, mfFinish, {1, 0, 0}},
               // A done; B lies on the target already: no call, done one tick later.
               {Step::Tick, {}, mfFinish, {2, 1, 0}, L"正在移动：B..."},
               // C fails: three countdown ticks, then a new start.
               {Step::Tick, {1}, mfError, {2, 2, 1}, L"正在移动：C..."},
               {Step::Tick, {}, mfError, {2, 2, 1}, L"移动资源[C]时出错，等待3秒后重试..."},
               {Step::Tick, {}, mfError, {2, 2, 1}, L"移动资源[C]时出错，等待2秒后重试..."},
               {Step::Tick, {}, mfError, {2, 2, 1}, L"移动资源[C]时出错，等待1秒后重试..."},
               {Step::Tick, {0}, mfMoving, {2, 2, 1}, L"正在移动：C..."},
               {Step::Finished, {}, mfFinish, {2, 2, 1}},
               {Step::Tick, {}, mfNone, {2, 2, 2}, L"资源移动已完成！"},
               {Step::Tick, {}, mfNone, {2, 2, 2}, L"资源移动已完成！"},
           },
           &calls);
  // A is asked twice because of the busy snapshot and C twice because of its failed start; B does
  // not appear at all.
  EXPECT_EQ(calls, (std::vector<std::wstring>{L"A->E:\\", L"A->E:\\", L"C->E:\\", L"C->E:\\"}));
}

TEST(MoveQueue, AFinishThatTheQueueDidNotStartIsIgnored) {
  const std::vector<TMoveRequestEntry> request = {{L"A", L"", L"D:\\Games\\A", 100, L"E:\\"}};
  // A finish is sent in three states where no move runs: before the first tick, after a busy
  // snapshot and after a failed start. The flag and the entry state must stay as they were each
  // time.
  RunQueue(request, {
                        {Step::Finished, {}, mfNone, {0}},
                        {Step::Tick, {170}, mfNone, {0}},
                        {Step::Finished, {}, mfNone, {0}},
                        {Step::Tick, {1}, mfError, {1}},
                        {Step::Finished, {}, mfError, {1}},
                    });
}

TEST(MoveQueue, AddKeepsEntriesWithATargetAndAFolderAndCountsTaskExist) {
  TResMoveQueue queue;
  Request ini({{L"A", L"", L"D:\\Games\\A", 100, L"E:\\"},
                             {L"NoTarget", L"", L"D:\\Games\\N", 1},
                             {L"Short", L"", L"D:\\", 1, L"E:\\"}});
  // Only A passes: the second game has no target, and the third has nothing but a drive root as
  // its path.
  EXPECT_EQ(queue.Add(ini), 1);
  EXPECT_EQ(queue.TotalSize(), 100);
  // The lower-case name checks that TaskExist ignores case.
  EXPECT_TRUE(queue.TaskExist(L"a"));
  EXPECT_FALSE(queue.TaskExist(L"NoTarget"));
  queue.Tick([](const std::wstring&, const std::wstring&) { return kRemoveStarted; });
  queue.RemoveCallBack(L"", 0, 0);
  // The empty function is enough here: this tick marks A done, finds no further entry and so
  // starts nothing.
  queue.Tick({});
  EXPECT_FALSE(queue.TaskExist(L"A"));  // done
  // A request added after the end starts at once on the next tick.
  Request more({{L"B", L"", L"D:\\Games\\B", 7, L"E:\\"}});
  queue.Add(more);
  EXPECT_TRUE(queue.TaskExist(L"B"));
  // Counts the calls, because the check inside the lambda would pass unnoticed if it never ran.
  int asked = 0;
  queue.Tick([&](const std::wstring& name, const std::wstring&) {
    EXPECT_EQ(name, L"B");
    ++asked;
    return kRemoveStarted;
  });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(queue.State().MoveFlag, mfMoving);
}

TEST(GameProfiles, CodesAndShownNames) {
  // The second identifier begins like a built-in code, to check that such a profile is still found
  // in the list.
  const std::vector<TGameProfile> profiles = {{L"20261201-KF001", L"英雄联盟", L"极致画质", L"20261201101010", L""},
                                              {L"$LOW$X", L"穿越火线", L"自定义", L"", L""}};
  struct Case {
    std::wstring stored, shown;
  } cases[] = {
      {L"", L"自适应"},        {L"$LOW$", L"低"},       {L"$mid$", L"中"},
      {L" $high$ ", L"高"},    {L"$HIGH$", L"高"},      {L"20261201-KF001", L"极致画质"},
      {L"$LOW$X", L"自定义"},  // longer than 6: never a built-in code
      {L"unknown", L""},
  };
  // Codes match in any case and with spaces around them, and text that is neither a code nor a
  // listed identifier shows as empty.
  for (const auto& c : cases) EXPECT_EQ(ShownProfile(c.stored, profiles), c.shown) << c.stored;
  EXPECT_EQ(ProfileCodeToName(L"$low$"), L"低");
  // There is no profile list here, so text that is not a built-in code comes back unchanged.
  EXPECT_EQ(ProfileCodeToName(L"$LOW$X"), L"$LOW$X");
  // Every built-in name must lead back to its own code.
  for (const auto& p : kBuiltInProfiles) EXPECT_EQ(ProfileNameToCode(p.name), p.code);
  EXPECT_EQ(ProfileNameToCode(L"极致画质"), L"极致画质");
}

TEST(GameProfiles, UploadTextsOfAProfile) {
  EXPECT_EQ(ProfileTimeText(L"20261201093005"), L"2026-12-01 09:30:05");
  // One digit short: 13 characters instead of 14.
  EXPECT_EQ(ProfileTimeText(L"2026120109300"), L"");
  EXPECT_EQ(ProfileComputer(L"KF-001-20261201093005.zip", L"20261201093005"), L"KF-001");
  // The time is not part of this name, so only ".zip" is cut off.
  EXPECT_EQ(ProfileComputer(L"KF001.zip", L"20261201093005"), L"KF001");
  EXPECT_EQ(MemoryText(8192), L"8G");
  // 8000 / 1024 is 7.8125, shown with one decimal, while 8192 / 1024 is exactly 8 and shows none.
  EXPECT_EQ(MemoryText(8000), L"7.8G");
  EXPECT_EQ(MemoryText(0), L"");
}

TEST(GameProfiles, AssignmentsLeaveOutTheZeroMacAndRefuseNamesThatBreakTheFile) {
  TMemIniFile ini(L"");
  // Two ordinary addresses surround the zero one, so the test also shows that a skipped or refused
  // entry does not stop those after it.
  const TAssignResult r = AssignProfile(ini, {L"00-1A-2B-3C-4D-01", kZeroMac, L"00-1A-2B-3C-4D-03", L"bad]mac"},
                                        L"英雄联盟", L"$LOW$");
  EXPECT_EQ(r.written, (std::vector<std::wstring>{L"00-1A-2B-3C-4D-01", L"00-1A-2B-3C-4D-03"}));
  EXPECT_EQ(r.zeroMacs, (std::vector<std::wstring>{kZeroMac}));
  EXPECT_EQ(r.refused, (std::vector<std::wstring>{L"bad]mac"}));
  // The address is the section and the game the key; the default "x" would show up if nothing had
  // been written.
  EXPECT_EQ(ini.ReadString(L"00-1A-2B-3C-4D-03", L"英雄联盟", L"x"), L"$LOW$");
  EXPECT_FALSE(ini.SectionExists(kZeroMac));

  // This address was accepted above, so only the game name can be the reason that nothing is
  // written.
  const TAssignResult badGame = AssignProfile(ini, {L"00-1A-2B-3C-4D-01"}, L"[LOL]=1", L"$LOW$");
  EXPECT_TRUE(badGame.written.empty());
}

TEST(GameProfiles, IniNameRules) {
  // A "]" would end a section header early but is harmless in a key; "=" would end a key, and a
  // leading "[" or ";" would turn its line into a header or a comment. Line breaks, a leading
  // space and an empty name are refused for both.
  struct Case {
    std::wstring name;
    bool section, key;
  } cases[] = {
      {L"00-1A-2B-3C-4D-01", true, true}, {L"英雄联盟", true, true}, {L"a]b", false, true},
      {L"a=b", true, false},             {L"[a", true, false},      {L";a", true, false},
      {L"a\nb", false, false},           {L"a\rb", false, false},   {L" a", false, false},
      {L"", false, false},
  };
  for (const auto& c : cases) {
    // PrintToString escapes line breaks, so a failing name stays readable in the message.
    EXPECT_EQ(IsSafeIniSection(c.name), c.section) << "section " << testing::PrintToString(c.name);
    EXPECT_EQ(IsSafeIniKey(c.name), c.key) << "key " << testing::PrintToString(c.name);
  }
}

}  // namespace
