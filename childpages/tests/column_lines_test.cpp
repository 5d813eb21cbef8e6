/*
 * Feeds caption=width lines to ColumnLayout under two width rules and compares the whole layout it
 * returns. The table pins the edges: a missing, unreadable, zero, negative or far too large width,
 * and an empty caption.
 */
#include <gtest/gtest.h>

#include "ColumnLines.h"
#include "base/Utf.h"

namespace {

TEST(ColumnLines, WidthRules) {
  using R = TColumnWidthRule;
  struct Case {
    const wchar_t* line;
    R rule;
    const wchar_t* caption;
    int width;
    // The same number differs by rule: -50 gives width 0 and automatic size under ZeroAutoSizes,
    // but width 50 and right alignment under SignAligns.
    bool autoSize, right;
  } cases[] = {
      {L"客户机=100", R::ZeroAutoSizes, L"客户机", 100, false, false},
      {L"CPU=0", R::ZeroAutoSizes, L"CPU", 0, true, false},
      {L"CPU=", R::ZeroAutoSizes, L"CPU", 0, true, false},
      {L"CPU", R::ZeroAutoSizes, L"CPU", 0, true, false},
      {L"CPU=-50", R::ZeroAutoSizes, L"CPU", 0, true, false},
      {L"客户机=100", R::SignAligns, L"客户机", 100, false, false},
      {L"内存=-50", R::SignAligns, L"内存", 50, false, true},
      {L"CPU=", R::SignAligns, L"CPU", 0, true, true},   // no width: 0, right-aligned, sized by itself
      {L"显卡=1", R::SignAligns, L"显卡", 0, true, false},
      {L"显卡=-1", R::SignAligns, L"显卡", 0, true, true},
      {L"a=b=3", R::SignAligns, L"a", 0, true, true},     // "b=3" is no number
      {L"x=-2147483648", R::SignAligns, L"x", 0, true, true},
      {L"x=99999", R::ZeroAutoSizes, L"x", 0, true, false},
      {L"=20", R::ZeroAutoSizes, L"", 20, false, false},
  };
  for (const Case& c : cases) {
    const TColumnLayout layout = ColumnLayout(c.line, c.rule);
    // The failure message is a narrow stream, so the line is converted to UTF-8 for it.
    const std::string line = base::WideToUtf8(c.line);
    EXPECT_EQ(layout.caption, c.caption) << line;
    EXPECT_EQ(layout.width, c.width) << line;
    EXPECT_EQ(layout.autoSize, c.autoSize) << line;
    EXPECT_EQ(layout.rightAligned, c.right) << line;
  }
}

}  // namespace
