// The IP-address edit as the operator meets it: typed characters and keys sent to the focused
// section, pasted text, text set by program, and the generic frame's section count.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "odcIPEdit.h"
#include "ui/Form.h"

namespace {

class IPEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.Create({nullptr, L"IPEditTest", 300, 120});
    edit.Create({form.Handle(), {20, 20, 141, 41}, true});
    edit.onChange = [this] { ++changes; };
    form.Show();
    edit.SetFocus();
    ui::testing::Pump();
  }
  void TearDown() override { form.Destroy(); }

  // Each character as WM_CHAR to whichever section has the focus at that moment.
  void Type(const std::wstring& text) {
    for (wchar_t c : text) {
      SendMessageW(GetFocus(), WM_CHAR, c, 1);
      ui::testing::Pump();
    }
  }
  void Key(UINT vk) {
    SendMessageW(GetFocus(), WM_KEYDOWN, vk, 1);
    ui::testing::Pump();
  }
  int FocusedSection() const {
    for (int i = 0; i < edit.SectionCount(); ++i)
      if (edit.Section(i)->Handle() == GetFocus()) return i;
    return -1;
  }
  std::wstring Shown(int i) const { return edit.Section(i)->Text(); }

  ui::Form form;
  TodcIPEdit edit;
  int changes = 0;
};

}  // namespace

TEST_F(IPEditTest, StartsWithFourEmptySectionsReadAsZeros) {
  EXPECT_EQ(edit.AMount(), 4);
  EXPECT_EQ(edit.GetText(), L"0.0.0.0");
  EXPECT_EQ(FocusedSection(), 0);
  ASSERT_NE(edit.Separator(2), nullptr);
  EXPECT_EQ(edit.Separator(2)->Text(), L".");
}

TEST_F(IPEditTest, TypingRunsFromSectionToSection) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* text;  // GetText afterwards
    int focus;            // section with the focus afterwards
  } cases[] = {
      {L"192", L"192.0.0.0", 1},  // the third digit moves on
      {L"192168110", L"192.168.110.0", 3},
      {L"3.", L"3.0.0.0", 1},  // the separator moves on
      {L".", L"0.0.0.0", 0},   // ... but not from an empty section
      {L"10.0.0.5", L"10.0.0.5", 3},
      {L"1a.b2", L"1.2.0.0", 1},  // letters are dropped
      {L"300", L"255.0.0.0", 1},
      {L"007.", L"7.0.0.0", 1},
      {L"1.2.3.4.5", L"1.2.3.45", 3},  // no section after the last
  };
  for (const auto& c : cases) {
    edit.Clear();
    edit.SetFocus();
    Type(c.typed);
    EXPECT_EQ(edit.GetText(), c.text) << c.typed;
    EXPECT_EQ(FocusedSection(), c.focus) << c.typed;
  }
  EXPECT_GT(changes, 0);
}

TEST_F(IPEditTest, ArrowsAndBackspaceCrossSectionEdges) {
  edit.SetText(L"12.34.56.78");
  edit.Section(1)->SetFocus();
  edit.Section(1)->SetSelection(0, 0);
  Key(VK_LEFT);
  EXPECT_EQ(FocusedSection(), 0);
  int s = -1, e = -1;
  edit.Section(0)->GetSelection(s, e);
  EXPECT_EQ(s, 2);  // caret at the end of the previous section
  EXPECT_EQ(e, 2);
  Key(VK_RIGHT);
  EXPECT_EQ(FocusedSection(), 1);
  edit.Section(1)->GetSelection(s, e);
  EXPECT_EQ(s, 0);
  Key(VK_BACK);
  EXPECT_EQ(FocusedSection(), 0);
  EXPECT_EQ(edit.GetText(), L"12.34.56.78");  // moving back deletes nothing
}

TEST_F(IPEditTest, PastedTextMeetsTheChangeRule) {
  edit.Section(2)->SetFocus();
  edit.Section(2)->SetText(L"ab");  // as a paste would put it there
  ui::testing::Pump();
  EXPECT_EQ(Shown(2), L"255");
  edit.Section(2)->SetText(L"42");
  EXPECT_EQ(Shown(2), L"42");
}

TEST_F(IPEditTest, SetTextFillsSectionsAndLeavesTheRest) {
  edit.SetText(L"1.2.3.4");
  edit.SetText(L"10.0.0");
  EXPECT_EQ(edit.GetText(), L"10.0.0.4");
  edit.SetText(L"1234.5678.x.9.9");
  EXPECT_EQ(edit.GetText(), L"123.255.255.9");  // cut to three characters, then the value rule
  edit.SetInputField(3, L"77");
  EXPECT_EQ(edit.GetInputField(3), L"77");
  EXPECT_EQ(edit.GetInputField(9), L"");
}

TEST_F(IPEditTest, TheFrameCopesWithAnySectionCount) {
  for (int count : {0, 1, 4, 2}) {
    edit.SetAMount(count);
    SetWindowPos(edit.Handle(), nullptr, 0, 0, 80 + count, 21, SWP_NOMOVE | SWP_NOZORDER);
    ui::testing::Pump();
    EXPECT_EQ(edit.SectionCount(), count);
    EXPECT_EQ(edit.Separator(count - 1), nullptr);
    if (count == 0) {
      EXPECT_EQ(edit.GetText(), L"");
      edit.SetText(L"1.2");
      edit.SetFocus();  // nothing to focus, nothing breaks
    }
  }
  edit.SetDelimiter(L'-');
  edit.SetText(L"5-6");
  EXPECT_EQ(edit.GetText(), L"5-6");
  EXPECT_EQ(edit.Separator(0)->Text(), L"-");
}

TEST_F(IPEditTest, TheFramePassesTheFocusToTheFirstSection) {
  form.SetFocus();
  SendMessageW(edit.Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
  ui::testing::Pump();
  EXPECT_EQ(FocusedSection(), 0);
  ::SetFocus(edit.Handle());
  EXPECT_EQ(FocusedSection(), 0);
}
