/*
 * Drives a password edit with window messages and compares two things after each step: the text
 * the window holds, which is asterisks in password mode, and the real characters kept beside it.
 * Typing, deleting, pasting, cutting and setting text must change both in step, or later edits
 * would hit the wrong characters. Make has to run first in a test, since it creates the form and
 * the edit. The clipboard belongs to the whole desktop, so the tests that use it put their own
 * text there first.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ui/Form.h"
#include "ui/TesselPasswordEdit.h"

namespace {

// The form is declared before the edit, so the edit is destroyed first, while its parent still
// exists.
struct PasswordEdit : ::testing::Test {
  ui::Form form;
  TTesselPasswordEdit edit;
  void Make(bool password, bool numbersOnly, int maxLength = 0) {
    form.Create({nullptr, L"密码", 300, 100});
    edit.Create({form.Handle(), {10, 10, 200, 34}, L"", password, numbersOnly, maxLength});
  }
  void Type(const std::wstring& text) {
    for (wchar_t ch : text) SendMessageW(edit.Handle(), WM_CHAR, ch, 1);
  }
  // Sent messages skip TranslateMessage, so the WM_CHAR that Backspace would produce is sent by
  // hand. Delete produces no character and needs only the key message.
  void Key(WPARAM vk) {
    SendMessageW(edit.Handle(), WM_KEYDOWN, vk, 1);
    if (vk == VK_BACK) SendMessageW(edit.Handle(), WM_CHAR, 8, 1);
  }
  static void SetClipboard(const std::wstring& text) {
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard needs movable memory, and the size includes the closing null. After
    // SetClipboardData succeeds the system owns the block, so it is not freed here.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(mem), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(mem);
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
  }
  // Returns an empty string when the clipboard cannot be opened or holds no Unicode text. The
  // handle still belongs to the clipboard, so the text is copied out before closing and the handle
  // is not freed.
  static std::wstring Clipboard() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      text = static_cast<const wchar_t*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
  }
  std::wstring Shown() { return edit.Text(); }
};

}  // namespace

TEST_F(PasswordEdit, TypedTextIsHiddenAndKept) {
  Make(true, false);
  EXPECT_TRUE(edit.PwdEnabled());
  EXPECT_EQ(edit.PasswordChar(), 0);  // the edit itself shows what we give it
  Type(L"ab1");
  EXPECT_EQ(Shown(), L"***");
  EXPECT_EQ(edit.GetPassword(), L"ab1");
}

TEST_F(PasswordEdit, NumbersOnlyDropsEverythingButDigits) {
  Make(true, true);
  Type(L"a1b2 3");
  EXPECT_EQ(edit.GetPassword(), L"123");
  EXPECT_EQ(Shown(), L"***");
}

TEST_F(PasswordEdit, NumbersOnlyWithoutPasswordShowsTheDigits) {
  Make(false, true);
  EXPECT_FALSE(edit.PwdEnabled());
  EXPECT_TRUE(edit.NumEnabled());
  Type(L"x9y8");
  EXPECT_EQ(Shown(), L"98");
  EXPECT_EQ(edit.GetPassword(), L"98");
}

// The limit counts the length after the edit: with "123" held and "1" selected, typing 9 replaces
// one character and gives "923", still 3 long.
TEST_F(PasswordEdit, MaxLengthDropsTheRest) {
  Make(true, false, 3);
  Type(L"12345");
  EXPECT_EQ(edit.GetPassword(), L"123");
  // Typing over a selection is allowed at the limit: the selection makes room.
  edit.SetSelection(0, 1);
  Type(L"9");
  EXPECT_EQ(edit.GetPassword(), L"923");
}

// Traces the kept text through the caret and selection: "abcdef" loses f, then a; deleting
// positions 1 to 3 of "bcde" leaves "be"; typing X over the b gives "Xe".
TEST_F(PasswordEdit, BackspaceDeleteAndSelectionStayInStep) {
  Make(true, false);
  Type(L"abcdef");
  Key(VK_BACK);
  EXPECT_EQ(edit.GetPassword(), L"abcde");
  edit.SetSelection(0, 0);
  Key(VK_DELETE);
  EXPECT_EQ(edit.GetPassword(), L"bcde");
  edit.SetSelection(1, 3);
  Key(VK_DELETE);
  EXPECT_EQ(edit.GetPassword(), L"be");
  edit.SetSelection(0, 1);
  Type(L"X");
  EXPECT_EQ(edit.GetPassword(), L"Xe");
  EXPECT_EQ(Shown(), L"**");
}

// The key message and the 0x7F character together must remove one character, not two, and 0x7F
// itself must not be stored.
TEST_F(PasswordEdit, CtrlBackspaceStaysInStep) {
  Make(true, false);
  Type(L"abc");
  SendMessageW(edit.Handle(), WM_KEYDOWN, VK_BACK, 1);
  SendMessageW(edit.Handle(), WM_CHAR, 0x7F, 1);  // what Ctrl+Backspace types
  EXPECT_EQ(edit.GetPassword(), L"ab");
  EXPECT_EQ(Shown(), L"**");
}

// Pasted text ends at the first line break, so 4 characters go in between a and b, making 6. The
// caret then stands after them, and the second paste adds 4 more there, making 10.
TEST_F(PasswordEdit, PasteIsHiddenFilteredAndKept) {
  Make(true, false);
  Type(L"ab");
  SetClipboard(L"秘密12\r\nsecond line");
  edit.SetSelection(1, 1);
  SendMessageW(edit.Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(edit.GetPassword(), L"a秘密12b");
  EXPECT_EQ(Shown(), L"******");
  Type(std::wstring(1, wchar_t(0x16)));  // Ctrl+V
  EXPECT_EQ(edit.GetPassword(), L"a秘密12秘密12b");
  EXPECT_EQ(Shown(), std::wstring(10, L'*'));
}

// Filtering comes before the length limit: the digits 12345 are cut to 1234. Cutting to 4
// characters first would leave only "12".
TEST_F(PasswordEdit, NumbersOnlyPasteKeepsOnlyDigits) {
  Make(true, true, 4);
  SetClipboard(L"a1b2c3d4e5");
  SendMessageW(edit.Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(edit.GetPassword(), L"1234");
  EXPECT_EQ(Shown(), L"****");
}

// Both copies leave the selection in place, so the cut still removes "hid". The clipboard keeps
// "before", so not even asterisks are put there. Undo changes nothing, since the window bringing
// back old text alone would break the match with the kept password.
TEST_F(PasswordEdit, CutAndCopyNeverPutThePasswordOnTheClipboard) {
  Make(true, false);
  Type(L"hidden");
  SetClipboard(L"before");
  edit.SetSelection(0, 3);
  SendMessageW(edit.Handle(), WM_COPY, 0, 0);
  Type(std::wstring(1, wchar_t(0x03)));  // Ctrl+C
  SendMessageW(edit.Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(edit.GetPassword(), L"den");
  EXPECT_EQ(Shown(), L"***");
  EXPECT_EQ(Clipboard(), L"before");
  SendMessageW(edit.Handle(), WM_UNDO, 0, 0);
  EXPECT_EQ(edit.GetPassword(), L"den");
  EXPECT_EQ(Shown(), L"***");
}

// Covers text that arrives without ordinary typing: set as a whole, inserted at the caret,
// composed by an input method, or set through SetPassword. Each route must hide the text and keep
// the real characters.
TEST_F(PasswordEdit, SetTextReplaceSelectionAndInputMethodCharacters) {
  Make(true, false);
  SetWindowTextW(edit.Handle(), L"abc");
  EXPECT_EQ(Shown(), L"***");
  EXPECT_EQ(edit.GetPassword(), L"abc");
  edit.SetSelection(3, 3);
  SendMessageW(edit.Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"de"));
  SendMessageW(edit.Handle(), WM_IME_CHAR, L'中', 1);
  EXPECT_EQ(edit.GetPassword(), L"abcde中");
  EXPECT_EQ(Shown(), L"******");
  edit.SetPassword(L"xy");
  EXPECT_EQ(edit.GetPassword(), L"xy");
  EXPECT_EQ(Shown(), L"**");
  SetWindowTextW(edit.Handle(), L"");
  EXPECT_EQ(edit.GetPassword(), L"");
}

TEST_F(PasswordEdit, KeyPressHandlerCanChangeOrCancelACharacter) {
  Make(true, false);
  // The handler gets the character by reference before it is stored: setting it to 0 drops it, and
  // another value replaces it, so "axb" becomes "Ab".
  edit.onKeyPress = [](wchar_t& key) {
    if (key == L'x') key = 0;
    if (key == L'a') key = L'A';
  };
  Type(L"axb");
  EXPECT_EQ(edit.GetPassword(), L"Ab");
}
