// The rules of the IP edit apart from its windows, the login settings file and the login reply.
#include <gtest/gtest.h>

#include <windows.h>

#include "IPEditRules.h"
#include "LoginConfig.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/Text.h"

using odc::KeyAction;

TEST(SectionLayout, SharesTheWidthAndSurvivesZeroSections) {
  // With no sections there is nothing to divide the width by; the result is empty whether or not
  // the frame has a size.
  EXPECT_TRUE(odc::LayoutSections(0, 0, 119, 19, 0, 4).sections.empty());
  EXPECT_TRUE(odc::LayoutSections(0, 0, 0, 0, 0, 0).separators.empty());

  const auto four = odc::LayoutSections(0, 0, 119, 19, 4, 4);
  // ASSERT, since the indexing below would run past the end of a shorter list.
  ASSERT_EQ(four.sections.size(), 4u);
  ASSERT_EQ(four.separators.size(), 3u);
  EXPECT_EQ(four.sections[0].left, 1);
  // Three separators of 4 take 12 and the border 2, which leaves 105; divided by 4 in whole
  // numbers that is 26.
  EXPECT_EQ(four.sections[0].width, (119 - 12 - 2) / 4);
  EXPECT_EQ(four.separators[0].left, 1 + 26);
  EXPECT_EQ(four.sections[1].left, 1 + 26 + 4);
  // The sections start at 1, 31, 61 and 91. The last ends at 118 and is 27 wide, taking the pixel
  // lost in the division.
  EXPECT_EQ(four.sections[3].left + four.sections[3].width, 119 - 1);  // the last one takes the rest
  EXPECT_EQ(four.sections[2].height, 17);

  const auto one = odc::LayoutSections(0, 0, 50, 20, 1, 4);
  ASSERT_EQ(one.sections.size(), 1u);
  EXPECT_TRUE(one.separators.empty());
  EXPECT_EQ(one.sections[0].width, 48);

  // Too narrow a frame gives empty boxes, never negative ones.
  const auto tiny = odc::LayoutSections(0, 0, 3, 1, 4, 4);
  for (const auto& b : tiny.sections) {
    EXPECT_GE(b.width, 0);
    EXPECT_GE(b.height, 0);
  }
}

TEST(SectionText, SplitsAtTheDelimiterAndAtBlanks) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {L"192.168.1.10", {L"192", L"168", L"1", L"10"}},
      {L"10.0.0", {L"10", L"0", L"0"}},
      {L"1 2.3", {L"1", L"2", L"3"}},
      {L"  7 . 8 ", {L"7", L"8"}},
      {L"1..2", {L"1", L"", L"2"}},
      {L"", {}},
      {L"1.2.", {L"1", L"2", L""}},
  };
  // Blanks separate like the delimiter, but blanks around a delimiter add no piece. Two delimiters
  // in a row, or one at the end, do give an empty piece, while an empty text gives no pieces at
  // all.
  for (const auto& c : cases) EXPECT_EQ(odc::SplitSectionText(c.text, L'.'), c.pieces) << c.text;
}

TEST(IPSection, ValueRules) {
  struct Case {
    const wchar_t* text;
    // What stays on screen after a change. It corrects only what is no value from 0 to 255, so
    // "007" and an empty section stay as typed.
    const wchar_t* afterChange;
    const wchar_t* content;
    // What a value set by program puts into the section. An empty one stays empty, and
    // 99999999999, too large for 32 bits, must end as 255 and not wrap round to a smaller number.
    const wchar_t* setContent;
  } cases[] = {
      {L"", L"", L"0", L""},
      {L"0", L"0", L"0", L"0"},
      {L"007", L"007", L"7", L"007"},
      {L"255", L"255", L"255", L"255"},
      {L"256", L"255", L"255", L"255"},
      {L"300", L"255", L"255", L"255"},
      {L"1a", L"255", L"255", L"255"},
      {L"-1", L"255", L"255", L"255"},
      {L"99999999999", L"255", L"255", L"255"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(odc::IPSectionAfterChange(c.text), c.afterChange) << c.text;
    EXPECT_EQ(odc::IPSectionContent(c.text), c.content) << c.text;
    EXPECT_EQ(odc::IPSectionSetContent(c.text), c.setContent) << c.text;
  }
}

TEST(SectionKeys, WhatAKeyDoesAtTheEdges) {
  constexpr unsigned kBack = VK_BACK, kLeft = VK_LEFT, kRight = VK_RIGHT;
  struct Case {
    const char* name;
    bool isChar;
    unsigned key;
    // Equal selStart and selEnd mean a bare caret. For example {2, 2, 2, 3, false, true} is the
    // caret behind two of at most three digits in the first section: one more digit fills it, so
    // the focus moves on.
    odc::SectionState s;  // selStart, selEnd, length, maxLength, hasPrevious, hasNext
    KeyAction want;
  } cases[] = {
      {"left at 0 goes back", false, kLeft, {0, 0, 2, 3, true, true}, KeyAction::ToPreviousEnd},
      {"backspace at 0 goes back", false, kBack, {0, 0, 2, 3, true, true}, KeyAction::ToPreviousEnd},
      {"left at 0 of the first stays", false, kLeft, {0, 0, 2, 3, false, true}, KeyAction::Default},
      {"backspace over a selection deletes", false, kBack, {0, 2, 2, 3, true, true}, KeyAction::Default},
      {"left inside moves", false, kLeft, {1, 1, 2, 3, true, true}, KeyAction::Default},
      {"right at the end goes on", false, kRight, {2, 2, 2, 3, true, true}, KeyAction::ToNextStart},
      {"right at the end of the last stays", false, kRight, {2, 2, 2, 3, true, false}, KeyAction::Default},
      {"third digit moves on", true, L'2', {2, 2, 2, 3, false, true}, KeyAction::InsertThenNext},
      {"second digit stays", true, L'9', {1, 1, 1, 3, false, true}, KeyAction::Default},
      {"third digit in the last section", true, L'2', {2, 2, 2, 3, true, false}, KeyAction::Default},
      {"digit over a selection", true, L'2', {0, 2, 2, 3, false, true}, KeyAction::Default},
      {"dot after a digit moves on", true, L'.', {1, 1, 1, 3, false, true}, KeyAction::ToNextSelected},
      {"dot in an empty section is dropped", true, L'.', {0, 0, 0, 3, false, true}, KeyAction::Drop},
      {"dot in the middle is dropped", true, L'.', {0, 0, 2, 3, false, true}, KeyAction::Drop},
      {"dot in the last section is dropped", true, L'.', {1, 1, 1, 3, true, false}, KeyAction::Drop},
      {"letter is dropped", true, L'a', {0, 0, 0, 3, false, true}, KeyAction::Drop},
      {"blank is dropped", true, L' ', {0, 0, 0, 3, false, true}, KeyAction::Drop},
      {"backspace char edits", true, L'\b', {0, 0, 0, 3, true, true}, KeyAction::Default},
      {"ctrl+v edits", true, 0x16, {0, 0, 0, 3, true, true}, KeyAction::Default},
  };
  for (const auto& c : cases) {
    // One key press can pass through both functions, first as a key and then as a character.
    // Backspace at position 0 moves back in DecideKeyDown, while its character '\b' is left to the
    // edit control in DecideChar.
    const KeyAction got =
        c.isChar ? odc::DecideChar(static_cast<wchar_t>(c.key), L'.', true, c.s) : odc::DecideKeyDown(c.key, c.s);
    EXPECT_EQ(got, c.want) << c.name;
  }
  // Without the digit filter a letter is typed like a digit.
  EXPECT_EQ(odc::DecideChar(L'a', L'.', false, {2, 2, 2, 3, false, true}), KeyAction::InsertThenNext);
}

TEST(LoginReply, ResultAndErrorText) {
  struct Case {
    const wchar_t* reply;
    bool ok;
    const wchar_t* err;
  } cases[] = {
      {L"result=true,err=", true, L""},
      {L"result=TRUE", true, L""},
      {L"err=密码 错误,result=false", false, L"密码 错误"},
      {L"", false, L""},
      {L"garbage", false, L""},
      {L"result=truex,err=x", false, L"x"},
  };
  for (const auto& c : cases) {
    // A leftover value shows that the parser overwrites err on each call, even when the reply has
    // no err item. Otherwise an old message could be shown for a new failure.
    std::wstring err = L"stale";
    // Only "true" as the whole value counts, in upper or lower case; "truex" and a missing item
    // are failures. With an empty err the dialog falls back to a text of its own.
    EXPECT_EQ(ParseLoginReply(c.reply, err), c.ok) << c.reply;
    EXPECT_EQ(err, c.err) << c.reply;
  }
}

class LoginConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = base::ExtractFilePath(base::ModuleFileName(nullptr)) + L"login_config_test\\";
    file_ = dir_ + L"Config\\Config.ini";
    // The file goes first because RemoveDirectoryW removes only an empty folder. With the folder
    // gone, the first save has to create it.
    DeleteFileW(file_.c_str());
    RemoveDirectoryW((dir_ + L"Config").c_str());
  }
  std::wstring dir_, file_;
};

TEST_F(LoginConfigTest, RememberedPasswordIsDesHexWithTheDefaultKey) {
  TLoginConfig config(file_, TLoginConfig::kDefaultPasswordKey);
  EXPECT_EQ(config.ReadLoginConfig(L"MainServerIP"), L"");  // no file yet
  config.SavePassword(L"admin123");                         // creates the folder
  // DES works on blocks of 8 bytes: the 8 characters of "admin123" fill exactly one, written as 16
  // hex digits, with no further block for padding.
  EXPECT_EQ(config.ReadLoginConfig(L"word"), L"304E277B6F189C30");
  EXPECT_EQ(config.LoadPassword(), L"admin123");

  // A text in the ANSI code page round-trips, and another key reads it differently.
  config.SavePassword(L"网吧密码9");
  // In code page 936 this text is 9 bytes long, four double-byte characters and a digit, so it
  // does not end on a block boundary.
  EXPECT_EQ(config.LoadPassword(), L"网吧密码9");
  EXPECT_NE(TLoginConfig(file_, "Other123").LoadPassword(), L"网吧密码9");
}

TEST_F(LoginConfigTest, DamagedCipherTextCountsAsNoPassword) {
  TLoginConfig config(file_, TLoginConfig::kDefaultPasswordKey);
  // Three kinds of damage: no hex at all, one digit missing so that the pairs do not come out
  // even, and the right length with a first pair that is no hex.
  for (const wchar_t* word : {L"XYZ", L"304E277B6F189C3", L"zz4E277B6F189C30"}) {
    // SaveLoginConfig stores the text as it is, whereas SavePassword would encrypt it and so
    // repair the damage.
    config.SaveLoginConfig(L"word", word);
    EXPECT_EQ(config.LoadPassword(), L"") << word;
  }
}

TEST_F(LoginConfigTest, ClearRemovesOnlyItsKeyAndNeverCreatesTheFile) {
  TLoginConfig config(file_, TLoginConfig::kDefaultPasswordKey);
  // Clearing with no file present must not leave an empty one behind.
  config.ClearLoginConfig(L"word");
  EXPECT_FALSE(base::FileExists(file_));
  config.SaveLoginConfig(L"MainServerIP", L"10.0.0.5");
  config.SaveLoginConfig(L"keepword", L"True");
  config.ClearLoginConfig(L"keepword");
  EXPECT_EQ(config.ReadLoginConfig(L"keepword"), L"");
  EXPECT_EQ(config.ReadLoginConfig(L"MainServerIP"), L"10.0.0.5");
  // ReadLoginConfig gives an empty text for a missing key and for an empty value alike, so the
  // file itself is asked whether the key is gone.
  EXPECT_FALSE(TMemIniFile(file_).ValueExists(L"config", L"keepword"));
}

TEST_F(LoginConfigTest, UnwritableFolderWritesNothing) {
  // A file where the folder should be: the folder cannot be made.
  base::ForceDirectories(dir_);
  const std::wstring blocker = dir_ + L"Blocked";
  HANDLE h = CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Closed before the save, so that the failure comes from the name being a file and not from an
  // open handle; DeleteFileW could not clear it away at the end either.
  CloseHandle(h);
  TLoginConfig config(blocker + L"\\Config.ini", TLoginConfig::kDefaultPasswordKey);
  // The login handler saves before it goes on to the LAN check, so an exception here would stop a
  // login that the server has already accepted.
  EXPECT_NO_THROW(config.SaveLoginConfig(L"MainServerIP", L"10.0.0.5"));
  EXPECT_EQ(config.ReadLoginConfig(L"MainServerIP"), L"");
  DeleteFileW(blocker.c_str());
}
