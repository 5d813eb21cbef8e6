/*
 * Checks the test seams that stand in for a user and for the clock. While a TestSeams object
 * lives, dialogs, message boxes and file dialogs take answers queued beforehand and are recorded
 * in the order they open, and after StartClock, Now and the timers follow a clock that the test
 * moves by hand. Answers are therefore queued before the call that uses them, and the records are
 * read afterwards. A box without an answer closes with its cancel result and is recorded as
 * unanswered, so a forgotten answer can't hang a test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>

#include "TestSupport.h"
#include "base/Error.h"
#include "ui/Dialog.h"
#include "ui/Edit.h"
#include "ui/FileDialog.h"
#include "ui/Menu.h"
#include "ui/TestSeams.h"

using namespace ui;

namespace {

// A dialog whose OK keeps it open until a name is typed in, as the pages' editors do.
class NameDialog : public Dialog {
 public:
  NameDialog() {
    Create({L"名称", 300, 120});
    name.Create({Handle(), {10, 10, 200, 34}});
    // The button carries mrNone, so a click alone doesn't close the dialog; only the handler does,
    // once there is text. Cancel carries its own result and needs no handler.
    AddButton({L"确定", {120, 80, 195, 105}, mrNone, true, false}).onClick = [this] {
      if (!name.Text().empty()) SetModalResult(mrOk);
    };
    AddButton({L"取消", {205, 80, 280, 105}, mrCancel, false, true});
  }
  Edit name;
};

// The date is fixed, so times built here differ only in their time of day.
TDateTime At(int h, int m, int s, int ms) { return EncodeDateTime(2026, 12, 18, h, m, s, ms); }

}  // namespace

TEST(TestSeams, AnswersFormsByCaptionOrKindInOrderAndRecordsThem) {
  TestSeams seams;
  // Both dialogs fit both answers, one by class name and one by caption, so it is the order of
  // queueing that gives the first dialog this action and the second the cancel.
  seams.Answer(L"NameDialog", [](Form& f) {
    auto& d = dynamic_cast<NameDialog&>(f);
    d.name.SetText(L"英雄联盟");
    d.DefaultButton()->Click();
  });
  seams.Answer(L"名称", mrCancel);
  NameDialog first, second;
  EXPECT_EQ(first.Execute(), mrOk);
  EXPECT_EQ(first.name.Text(), L"英雄联盟");
  EXPECT_EQ(second.Execute(), mrCancel);
  ASSERT_EQ(seams.Shown().size(), 2u);
  EXPECT_EQ(seams.Shown()[0].kind, L"NameDialog");
  EXPECT_EQ(seams.Shown()[0].caption, L"名称");
  EXPECT_EQ(seams.Shown()[0].result, mrOk);
  EXPECT_NE(seams.Shown()[0].text.find(L"确定"), std::wstring::npos);
  EXPECT_TRUE(seams.Shown()[1].answered);
}

TEST(TestSeams, AFormLeftOpenTakesTheNextAnswerThenTheCancelKeysAnswer) {
  TestSeams seams;
  int cancelClicks = 0;
  seams.Answer(L"名称", [](Form& f) { f.DefaultButton()->Click(); });  // no name: stays open
  {
    NameDialog d;
    // Counts clicks on the button itself, proving that the fallback goes through the cancel button
    // and doesn't merely set a result.
    d.CancelButton()->onClick = [&] { ++cancelClicks; };
    EXPECT_EQ(d.Execute(), mrCancel);  // no answer left: as if Esc was pressed
  }
  EXPECT_EQ(cancelClicks, 1);
  NameDialog unanswered;
  EXPECT_EQ(unanswered.Execute(), mrCancel);
  ASSERT_EQ(seams.Shown().size(), 2u);
  // The first record counts as answered although its action left the dialog open and the cancel
  // fallback closed it.
  EXPECT_TRUE(seams.Shown()[0].answered);
  EXPECT_FALSE(seams.Shown()[1].answered);
}

TEST(TestSeams, AnActionThatThrowsEndsTheDialogAndGivesTheOwnerBack) {
  Form owner;
  owner.Create({nullptr, L"主窗口", 200, 100});
  owner.Show();
  TestSeams seams;
  seams.Answer(L"名称", [](Form&) { throw base::Error(L"找不到控件"); });
  NameDialog d;
  // For a top-level window this index sets the owner, which gives Execute a window to disable and,
  // despite the exception, to enable again.
  SetWindowLongPtrW(d.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner.Handle()));
  EXPECT_EQ(d.Execute(), mrCancel);
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
  ASSERT_EQ(seams.Shown().size(), 1u);
  EXPECT_NE(seams.Shown()[0].error.find(L"找不到控件"), std::wstring::npos);
}

TEST(TestSeams, AnAnswerMayOpenFurtherBoxesWhichAreAnsweredInTurn) {
  TestSeams seams;
  // The single answer is used up by the outer dialog, so the inner ones, which have the same
  // caption, find none and are cancelled instead of running this action again.
  seams.Answer(L"名称", [](Form& f) {
    for (int i = 0; i < 20; ++i) {  // enough records to move the list while this answer runs
      NameDialog inner;
      inner.Execute();
    }
    f.SetModalResult(mrOk);
  });
  NameDialog outer;
  EXPECT_EQ(outer.Execute(), mrOk);
  // One outer and 20 inner dialogs. The outer one is recorded on opening, hence index 0, but gets
  // its result only after the others were added, so its record must still be found once the list
  // has grown.
  ASSERT_EQ(seams.Shown().size(), 21u);
  EXPECT_EQ(seams.Shown()[0].result, mrOk);
  EXPECT_TRUE(seams.Shown()[0].answered);
  EXPECT_FALSE(seams.Shown()[20].answered);
}

TEST(TestSeams, AResultAnswerPressesTheButtonThatGivesIt) {
  TestSeams seams;
  // A plain result is carried out as a click on the matching button, so the button's onClick runs
  // just as it would for a user.
  seams.Answer(L"名称", mrCancel);
  NameDialog d;
  int cancelClicks = 0;
  d.CancelButton()->onClick = [&] { ++cancelClicks; };
  EXPECT_EQ(d.Execute(), mrCancel);
  EXPECT_EQ(cancelClicks, 1);
}

TEST(TestSeams, SystemMessageBoxesTakeResultAnswersElseTheirCancelAnswer) {
  TestSeams seams;
  seams.Answer(L"提示", IDYES);
  EXPECT_EQ(SystemMessageBox(nullptr, L"确定删除吗？", L"提示", MB_YESNO), IDYES);
  // Unanswered boxes give what closing them would mean: the cancel button where there is one,
  // otherwise the refusing choice, such as IDNO for MB_YESNO, or the lone IDOK.
  struct Case {
    UINT flags;
    int result;
  } cases[] = {{MB_OK, IDOK},
               {MB_OKCANCEL, IDCANCEL},
               {MB_YESNO, IDNO},
               {MB_YESNOCANCEL, IDCANCEL},
               {MB_ABORTRETRYIGNORE, IDABORT},
               {MB_RETRYCANCEL, IDCANCEL}};
  for (const Case& c : cases) EXPECT_EQ(SystemMessageBox(nullptr, L"无人回答", L"提示", c.flags), c.result) << c.flags;
  ASSERT_EQ(seams.Shown().size(), 7u);
  EXPECT_EQ(seams.Shown()[0].text, L"确定删除吗？");
  EXPECT_EQ(seams.Shown()[0].kind, L"MessageBox");
  EXPECT_FALSE(seams.Shown()[1].answered);
}

TEST(TestSeams, FileDialogsReturnTheAnswerOfTheirKindAndCancelWithoutOne) {
  TestSeams seams;
  // Queued first but asked for second: each request takes the next answer of its own kind,
  // whatever was queued for other kinds before it.
  seams.AnswerFile(FileDialogKind::Save, L"C:\\导出\\硬件.html");
  seams.AnswerFile(FileDialogKind::Open, L"C:\\游戏\\game.ico");
  // An empty answer is a deliberate cancel. The folder request below returns the same value with
  // nothing queued, and only the answered flag tells them apart.
  seams.AnswerFile(FileDialogKind::Open, std::nullopt);
  EXPECT_EQ(OpenFileDialog({nullptr, L"选择图标"}), L"C:\\游戏\\game.ico");
  EXPECT_EQ(SaveFileDialog({nullptr, L"导出"}), L"C:\\导出\\硬件.html");
  EXPECT_EQ(OpenFileDialog({nullptr, L"再选"}), std::nullopt);
  EXPECT_EQ(FolderDialog({nullptr, L"选择目录"}), std::nullopt);
  ASSERT_EQ(seams.FileDialogs().size(), 4u);
  EXPECT_EQ(seams.FileDialogs()[3].kind, FileDialogKind::Folder);
  EXPECT_FALSE(seams.FileDialogs()[3].answered);
}

TEST(TestSeams, TimersAndNowRunFromTheClock) {
  std::vector<std::pair<char, TDateTime>> ticks;
  TestSeams seams;
  seams.StartClock(At(9, 0, 0, 0));
  EXPECT_EQ(Now(), At(9, 0, 0, 0));
  Timer fast, slow, once;
  fast.SetInterval(300);
  fast.onTimer = [&] { ticks.emplace_back('f', Now()); };
  slow.SetInterval(1000);
  slow.onTimer = [&] { ticks.emplace_back('s', Now()); };
  once.SetInterval(50);
  // Switching itself off inside its own callback must stop the timer at once; otherwise it would
  // tick again at 100, 150 and so on within the same Advance.
  once.onTimer = [&] {
    ticks.emplace_back('o', Now());
    once.SetEnabled(false);
  };
  fast.SetEnabled(true);
  slow.SetEnabled(true);
  once.SetEnabled(true);
  ui::testing::PumpUntil([] { return false; }, 50);  // no system timer may fire meanwhile
  EXPECT_TRUE(ticks.empty());

  // One step of 1000 ms must fire the ticks in order of their due times, with Now reading each due
  // time and not the end of the step. The tick due exactly at 1000 is included; the fast timer's
  // next, at 1200, is not.
  seams.Advance(1000);
  const std::vector<std::pair<char, int>> expected = {{'o', 50}, {'f', 300}, {'f', 600}, {'f', 900}, {'s', 1000}};
  ASSERT_EQ(ticks.size(), expected.size());
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(ticks[i].first, expected[i].first) << i;
    // Times are counted in days, so milliseconds are divided by 86400000. The tolerance of 1e-9
    // days is about 0.09 ms, fine enough to tell neighbouring milliseconds apart.
    EXPECT_NEAR(ticks[i].second, At(9, 0, 0, 0) + expected[i].second / 86400000.0, 1e-9) << i;
  }
  EXPECT_NEAR(Now(), At(9, 0, 1, 0), 1e-9);
}

TEST(TestSeams, WithoutThemTheSystemClockAndTimersRun) {
  int ticks = 0;
  Timer timer;
  timer.SetInterval(10);
  timer.onTimer = [&] { ++ticks; };
  {
    TestSeams seams;
    seams.StartClock(At(9, 0, 0, 0));
    // Enabled while the test clock runs, so the timer has to be moved over when the seams go out
    // of scope.
    timer.SetEnabled(true);
  }
  // The timer went back to a system timer when the clock stopped.
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return ticks >= 2; }));
  SYSTEMTIME st;
  GetLocalTime(&st);
  // Allows one second, in days, because the two clock readings are taken at slightly different
  // moments.
  EXPECT_LT(std::fabs(Now() - SystemTimeToDateTime(st)), 1.0 / 86400);
}
