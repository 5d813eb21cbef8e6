// The folder picker over a folder tree made for each test in the temporary folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "FileHelpers.h"
#include "SelectPath.h"
#include "TestSupport.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "ui/TestSeams.h"

namespace {

constexpr const wchar_t* kCaption = L"浏览文件夹";

class SelectPathTest : public ::testing::Test {
 protected:
  // The process id keeps parallel test runs apart, and the serial keeps the tests of one process
  // apart.
  void SetUp() override {
    static int serial = 0;
    root_ = GetTempFolder() + L"addgame_sp_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(++serial);
    ASSERT_TRUE(base::ForceDirectories(root_));
  }
  void TearDown() override { DeleteFolderTree(root_); }
  std::wstring Dir(const std::wstring& rel) const { return root_ + L"\\" + rel; }
  void Make(const std::wstring& rel) const { ASSERT_TRUE(base::ForceDirectories(Dir(rel))); }

  // Opens the picker at start; the operator's part runs with the shown form.
  bool Pick(std::wstring& path, std::function<void(TSelectPathForm&)> act, const std::wstring& root = L"",
            TSelectDirCallback callback = {}) {
    // SelectPath returns only after the form has closed, so act may hold references to the test's
    // locals. The reference cast throws if the form under this caption is of another type.
    seams_.Answer(kCaption, [act](ui::Form& f) { act(dynamic_cast<TSelectPathForm&>(f)); });
    return SelectPath(nullptr, L"请选择资源存放目录：", path, root, std::move(callback));
  }

  // A disabled OK fails the test here and the click is skipped.
  static void PressOk(TSelectPathForm& form) {
    ASSERT_TRUE(form.btnOK->Enabled());
    form.btnOK->Click();
  }

  // Finds the text anywhere in a message recorded by the seams, so a test need not know the full
  // wording.
  bool Showed(const std::wstring& text) const {
    for (const auto& m : seams_.Shown())
      if (m.text.find(text) != std::wstring::npos) return true;
    return false;
  }

  std::wstring root_;
  ui::TestSeams seams_;
};

// Only "a" exists of a\b\c\, so the picker climbs two levels to it. The answer has no trailing
// backslash, and the caller's prompt appears in the label.
TEST_F(SelectPathTest, StartsAtTheNearestExistingFolderAndAnswersItWithoutBackslash) {
  Make(L"a");
  std::wstring shown, hint;
  std::wstring path = Dir(L"a\\b\\c\\");
  ASSERT_TRUE(Pick(path, [&](TSelectPathForm& form) {
    shown = form.scstvDir.SelectedPath();
    hint = form.lblHint.Text();
    PressOk(form);
  }));
  EXPECT_TRUE(base::SameText(shown, Dir(L"a"))) << shown;
  EXPECT_TRUE(base::SameText(path, Dir(L"a"))) << path;
  EXPECT_EQ(hint, L"请选择资源存放目录：");
}

TEST_F(SelectPathTest, ADriveRootKeepsItsBackslash) {
  for (const wchar_t* start : {L"C:\\", L"C:"}) {
    std::wstring path = start;
    ASSERT_TRUE(Pick(path, PressOk)) << start;
    EXPECT_TRUE(base::SameText(path, L"C:\\")) << path;
  }
}

TEST_F(SelectPathTest, WithoutAFolderOkStaysDisabled) {
  std::wstring path;
  bool okEnabled = true, createEnabled = true;
  std::wstring top;
  EXPECT_FALSE(Pick(path, [&](TSelectPathForm& form) {
    // The top node has an empty path, so there is nothing to answer and nowhere to create a
    // folder; both buttons must be off.
    form.scstvDir.Select(form.scstvDir.FirstChild(nullptr));  // "My Computer"
    okEnabled = form.btnOK->Enabled();
    createEnabled = form.btnCreate->Enabled();
    top = form.scstvDir.NodePath(form.scstvDir.FirstChild(nullptr));
    form.btnCancel->Click();
  }));
  EXPECT_FALSE(okEnabled);
  EXPECT_FALSE(createEnabled);
  EXPECT_TRUE(top.empty());
}

// With a root given, the first node is that folder instead of "My Computer", and a start folder
// two levels below it is still found and selected.
TEST_F(SelectPathTest, ARootFolderIsTheTop) {
  Make(L"x\\y");
  std::wstring top;
  std::wstring path = Dir(L"x\\y");
  ASSERT_TRUE(Pick(path, [&](TSelectPathForm& form) {
    top = form.scstvDir.NodePath(form.scstvDir.FirstChild(nullptr));
    PressOk(form);
  }, root_));
  EXPECT_TRUE(base::SameText(top, root_)) << top;
  EXPECT_TRUE(base::SameText(path, Dir(L"x\\y"))) << path;
}

// The plain name and number 1 are taken, so the new folder gets number 2. It goes straight into
// label editing, and the typed name then replaces the numbered one on disk and in the answer.
TEST_F(SelectPathTest, NewFolderTakesTheNextNumberAndItsNameRefusesForbiddenCharacters) {
  Make(L"g\\新建文件夹");
  Make(L"g\\新建文件夹 (1)");
  std::wstring created, typed, renamed;
  std::wstring path = Dir(L"g");
  ASSERT_TRUE(Pick(path, [&](TSelectPathForm& form) {
    form.btnCreateClick();
    created = form.scstvDir.SelectedPath();
    // The tree has an edit control only while a label is being edited, so a null handle means that
    // editing did not start.
    const HWND edit = reinterpret_cast<HWND>(SendMessageW(form.scstvDir.Handle(), TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    // The condition is never true, so this pumps messages for the full 200 ms.
    ui::testing::PumpUntil([] { return false; }, 200);  // the editor's filter goes in a moment later
    SetWindowTextW(edit, L"ab");
    // The caret goes behind "ab", so accepted characters are appended.
    SendMessageW(edit, EM_SETSEL, 2, 2);
    // WM_CHAR takes the path of real typing and so meets the filter: '?' and '|' are refused, 'c'
    // is let in, and the text becomes "abc".
    for (wchar_t ch : {L'?', L'|', L'c'}) SendMessageW(edit, WM_CHAR, ch, 0);
    wchar_t text[64] = {};
    GetWindowTextW(edit, text, 64);
    typed = text;
    // FALSE ends the editing and keeps the text; TRUE would cancel the rename.
    SendMessageW(form.scstvDir.Handle(), TVM_ENDEDITLABELNOW, FALSE, 0);
    renamed = form.scstvDir.SelectedPath();
    PressOk(form);
  }));
  EXPECT_TRUE(base::SameText(created, Dir(L"g\\新建文件夹 (2)"))) << created;
  EXPECT_EQ(typed, L"abc");
  EXPECT_TRUE(base::DirectoryExists(Dir(L"g\\abc")));
  EXPECT_FALSE(base::DirectoryExists(Dir(L"g\\新建文件夹 (2)")));
  EXPECT_TRUE(base::SameText(renamed, Dir(L"g\\abc"))) << renamed;
  EXPECT_TRUE(base::SameText(path, Dir(L"g\\abc"))) << path;
}

// Two different causes are tried: a forbidden character and a name that a sibling folder already
// has. After both, the old folder exists and is still the answer.
TEST_F(SelectPathTest, AFailedRenameShowsItsMessageAndKeepsTheFolder) {
  Make(L"r\\old");
  Make(L"r\\taken");
  std::wstring path = Dir(L"r\\old");
  std::vector<bool> results;
  ASSERT_TRUE(Pick(path, [&](TSelectPathForm& form) {
    HTREEITEM node = form.scstvDir.Selected();
    for (const wchar_t* name : {L"a?b", L"taken"}) results.push_back(form.RenameFolder(node, name));
    PressOk(form);
  }));
  EXPECT_EQ(results, (std::vector<bool>{false, false}));
  EXPECT_TRUE(Showed(L"重命名失败！"));
  EXPECT_TRUE(base::DirectoryExists(Dir(L"r\\old")));
  EXPECT_TRUE(base::SameText(path, Dir(L"r\\old")));
}

// The callback refuses the first OK and accepts the second, since asked.size() is 1 and then 2. A
// refusal must leave the modal result at mrNone, which keeps the form open.
TEST_F(SelectPathTest, TheCallbackCanKeepThePickerOpen) {
  Make(L"v");
  std::wstring path = Dir(L"v");
  std::vector<std::wstring> asked;
  bool openAfterFirst = false;
  ASSERT_TRUE(Pick(
      path,
      [&](TSelectPathForm& form) {
        form.btnOK->Click();
        openAfterFirst = form.GetModalResult() == ui::mrNone;
        form.btnOK->Click();
      },
      L"", [&](TSelectPathForm&, const std::wstring& p) {
        asked.push_back(p);
        return asked.size() > 1;
      }));
  EXPECT_TRUE(openAfterFirst);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(base::SameText(asked[0], Dir(L"v")));
}

}  // namespace
