/*
 * Runs the house message box and checks its answers, layout and copied text. A box comes either
 * from a prebuilt dialog or from a call with system MB_ flags. That call blocks until the box
 * closes, so a test first registers an action with Answer; the action runs while the box is up and
 * posts the click, key or close that ends it. Tests of looks alone build the dialog and read its
 * properties without running it.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/TesselMessageBox.h"

using ui::testing::WhenWindowAppears;

namespace {

// Answers the next message box with the given caption by posting msg to it (or to its focused
// child for keys) and records where it stood.
void Answer(const std::wstring& caption, std::function<void(HWND)> action) {
  // The caption is captured by value because the search runs later, after this function has
  // returned.
  WhenWindowAppears([caption] { return ui::testing::FindThreadWindow(caption); }, std::move(action));
}

// Keys go to the focused control when it belongs to the box, and otherwise to the box itself. The
// key is posted, not sent, so it passes through the message loop serving the box as a real key
// would.
void PressKey(HWND box, WPARAM vk) {
  HWND focus = GetFocus();
  PostMessageW(focus && IsChild(box, focus) ? focus : box, WM_KEYDOWN, vk, 0);
}

}  // namespace

// The width does not simply grow with the text: a widest line of 330 gives 340, but 500 gives 320,
// because longer text wraps onto several lines. The last case, 2400, gives 600.
TEST(TesselMessageBoxTest, TextWidthRule) {
  struct Case {
    int widest, width;
  } cases[] = {{100, 110}, {130, 140}, {200, 200}, {330, 340}, {500, 320}, {650, 335},
               {700, 320}, {980, 336}, {1500, 520}, {2400, 600}};
  for (const Case& c : cases) EXPECT_EQ(MessageTextWidth(c.widest), c.width) << c.widest;
}

// Buttons are looked up by their English names, not by the Chinese captions they show. A new
// dialog is built for each answer, so a result cannot be left over from the previous run.
TEST(TesselMessageBoxTest, EachButtonAnswersItsResult) {
  struct Case {
    TMsgDlgButtons buttons;
    std::vector<std::pair<const wchar_t*, int>> answers;
  } cases[] = {
      {Btn(mbOK), {{L"OK", 1}}},
      {mbOK | mbCancel, {{L"OK", 1}, {L"Cancel", 2}}},
      {Btn(mbAbort) | Btn(mbRetry) | Btn(mbIgnore), {{L"Abort", 3}, {L"Retry", 4}, {L"Ignore", 5}}},
      {Btn(mbYes) | Btn(mbNo) | Btn(mbCancel), {{L"Yes", 6}, {L"No", 7}, {L"Cancel", 2}}},
      {Btn(mbAll) | Btn(mbNoToAll) | Btn(mbYesToAll) | Btn(mbClose), {{L"All", 12}, {L"NoToAll", 13}, {L"YesToAll", 14}, {L"Close", 8}}},
  };
  for (const Case& c : cases) {
    for (const auto& [name, result] : c.answers) {
      auto form = CreateTesselMessageDlg(L"继续吗？", mtConfirmation, c.buttons);
      ui::Button* button = form->FindButton(name);
      ASSERT_NE(button, nullptr) << name;
      // The click goes straight to the button found above, so the box handle is not needed. The
      // null text leaves the dialog's own message alone, while the caption passed is the one the
      // search looks for.
      Answer(L"问题", [button](HWND) { PostMessageW(button->Handle(), BM_CLICK, 0, 0); });
      EXPECT_EQ(TesselMessageBox(*form, nullptr, L"问题"), result) << name;
    }
  }
}

// Esc answers No (7) for a Yes/No question, where the system's own box would ignore the key, and
// OK (1) when OK is the only button. Enter answers the default button: Yes (6) at first, No (7)
// with MB_DEFBUTTON2.
TEST(TesselMessageBoxTest, FlagsChooseButtonsTypeAndTheEscAnswer) {
  struct Case {
    UINT flags;
    WPARAM key;
    int result;
  } cases[] = {
      {MB_YESNO | MB_ICONQUESTION, VK_ESCAPE, 7},
      {MB_YESNO | MB_ICONQUESTION, VK_RETURN, 6},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, VK_RETURN, 7},  // the default-button flag counts
      {MB_OK, VK_ESCAPE, 1},
      {MB_OKCANCEL, VK_ESCAPE, 2},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, VK_RETURN, 2},
      {MB_RETRYCANCEL, VK_RETURN, 4},
  };
  for (const Case& c : cases) {
    Answer(L"标志", [&](HWND box) { PressKey(box, c.key); });
    EXPECT_EQ(TesselMessageBox(nullptr, L"要删除这个游戏吗？", L"标志", c.flags), c.result) << c.flags;
  }
}

// Closing follows the same rule as Esc. Abort/Retry/Ignore has no Cancel button, yet closing it
// still answers 2 (IDCANCEL).
TEST(TesselMessageBoxTest, TheCloseBoxAnswersTheCancelKeysResult) {
  struct Case {
    UINT flags;
    int result;
  } cases[] = {{MB_YESNO, 7}, {MB_OKCANCEL, 2}, {MB_OK, 1}, {MB_YESNOCANCEL, 2}, {MB_ABORTRETRYIGNORE, 2}};
  for (const Case& c : cases) {
    Answer(L"关闭", [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); });
    EXPECT_EQ(TesselMessageBox(nullptr, L"文本", L"关闭", c.flags), c.result) << c.flags;
  }
}

TEST(TesselMessageBoxTest, CaptionsIconsAndButtonOrder) {
  auto question = CreateTesselMessageDlg(L"确定要退出吗？", mtConfirmation, mbYes | mbNo);
  EXPECT_EQ(question->Text(), L"确认");
  EXPECT_EQ(question->IconId(), IDI_QUESTION);
  auto buttons = question->Buttons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0]->Text(), L"是(&Y)");
  EXPECT_EQ(buttons[1]->Text(), L"否(&N)");
  EXPECT_LT(buttons[0]->Left(), buttons[1]->Left());
  EXPECT_EQ(buttons[1]->Bounds().right, question->ClientWidth() - 20);  // right-aligned

  // The buttons form a set, so naming Cancel first does not matter: OK still comes first.
  auto okCancel = CreateTesselMessageDlg(L"文本", mtWarning, Btn(mbCancel) | Btn(mbOK));
  EXPECT_EQ(okCancel->Text(), L"警告");
  ASSERT_EQ(okCancel->Buttons().size(), 2u);
  EXPECT_EQ(okCancel->Buttons()[0]->Text(), L"确定");
  EXPECT_EQ(okCancel->Buttons()[1]->Text(), L"取消");

  // A custom box has no caption of its own and takes the application title. That title is shared
  // by the whole process, so it is set again afterwards to keep this value out of later tests.
  ui::Application::Instance().SetTitle(L"资源管理");
  auto custom = CreateTesselMessageDlg(L"文本", mtCustom, Btn(mbOK));
  EXPECT_FALSE(custom->HasIcon());
  EXPECT_EQ(custom->Text(), L"资源管理");
  ui::Application::Instance().SetTitle(L"KsUiTest");

  struct TypeCase {
    TMsgDlgType type;
    const wchar_t* caption;
    LPCWSTR icon;
  } types[] = {{mtWarning, L"警告", IDI_EXCLAMATION}, {mtError, L"错误", IDI_HAND}, {mtInformation, L"信息", IDI_ASTERISK}};
  for (const TypeCase& t : types) {
    auto f = CreateTesselMessageDlg(L"x", t.type, Btn(mbOK));
    EXPECT_EQ(f->Text(), t.caption);
    EXPECT_EQ(f->IconId(), t.icon);
  }
}

TEST(TesselMessageBoxTest, TextBlockWidths) {
  auto shortOne = CreateTesselMessageDlg(L"好", mtCustom, Btn(mbOK));
  EXPECT_EQ(shortOne->TextBounds().right - shortOne->TextBounds().left, 110);
  // 400 wide characters are far more than one line can hold, so the block stops at the 600 limit.
  auto huge = CreateTesselMessageDlg(std::wstring(400, L'长'), mtCustom, Btn(mbOK));
  EXPECT_EQ(huge->TextBounds().right - huge->TextBounds().left, 600);
  // A two-line text sits at the top margin; its block is right-aligned with the icon block.
  auto info = CreateTesselMessageDlg(L"第一行\n第二行", mtInformation, Btn(mbOK));
  const RECT tb = info->TextBounds();
  // Left margin 20, icon 32 and gap 20 put the text at 72.
  EXPECT_EQ(tb.left, 20 + 32 + 20);
}

TEST(TesselMessageBoxTest, CtrlCCopiesTheDialogText) {
  // The layout is that of the system box's Ctrl+C text: rules of 27 dashes around caption, message
  // and buttons, with three spaces after each button caption.
  auto form = CreateTesselMessageDlg(L"磁盘已满", mtError, mbOK | mbCancel);
  const std::wstring dash = std::wstring(27, L'-') + L"\r\n";
  EXPECT_EQ(form->CopyText(), dash + L"错误\r\n" + dash + L"磁盘已满\r\n" + dash + L"确定   取消   \r\n" + dash);
}

TEST(TesselMessageBoxTest, StaysInsideTheWorkAreaBesideAnOwnerAtTheRightEdge) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ui::Form owner;
  owner.Create({nullptr, L"主窗口", 200, 150, false, false, false});
  // The owner is 200 wide but starts 60 before the right edge, so 140 of it hangs outside. A box
  // placed by the owner alone could follow it out.
  SetWindowPos(owner.Handle(), nullptr, work.right - 60, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  owner.Show();
  RECT seen{};
  Answer(L"位置", [&](HWND box) {
    GetWindowRect(box, &seen);
    PostMessageW(box, WM_CLOSE, 0, 0);
  });
  TesselMessageBox(owner.Handle(), L"这是一个比较长的提示文本，用来检查位置。", L"位置", MB_OK);
  EXPECT_LE(seen.right, work.right);
  EXPECT_GE(seen.left, work.left);
  // Guards against a rectangle that was not filled in: all zeros could pass the two checks above.
  EXPECT_GT(seen.right, seen.left);
}
