/*
 * Compares Format() results with expected text, checks that bad calls raise FormatError, and
 * checks how PrintArgs() lists arguments.
 */
#include "base/Format.h"

#include <gtest/gtest.h>

using base::Format;
using base::FormatError;

TEST(Format, FormatsTheSpecifiersTheSuiteUses) {
  // Format() runs while the table is built. Precision pads numbers with zeros (7 under %.3d is
  // 007) but cuts text (%.2s keeps "ab"), "*" takes the width from the arguments, and "1:" picks
  // an argument by zero-based index.
  struct Case {
    std::wstring got, want;
  } cases[] = {
      {Format(L"%-8d|", 42), L"42      |"},
      {Format(L"%8d|", -42), L"     -42|"},
      {Format(L"%-26s|", L"ab"), L"ab" + std::wstring(24, L' ') + L"|"},
      {Format(L"%s and %s", L"甲", std::wstring(L"乙")), L"甲 and 乙"},
      {Format(L"%.4x%.4x", 0x804, 0x4B0u), L"080404b0"},
      {Format(L"%08X", 0xBEEFu), L"0000BEEF"},
      {Format(L"%x", -1), L"ffffffff"},
      {Format(L"%.3d", 7), L"007"},
      {Format(L"%d", int64_t{-9000000000}), L"-9000000000"},
      {Format(L"%u", 4000000000u), L"4000000000"},
      {Format(L"%.2f%%", 5.0505), L"5.05%"},
      {Format(L"%*d|", 5, 3), L"    3|"},
      {Format(L"%1:s %0:s", L"a", L"b"), L"b a"},
      {Format(L"%.2s", L"abcdef"), L"ab"},
      {Format(L"%n", 1234567.891), L"1,234,567.89"},
      {Format(L"100%%"), L"100%"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, MismatchedOrMissingArgumentsRaise) {
  EXPECT_THROW(Format(L"%d", L"text"), FormatError);
  EXPECT_THROW(Format(L"%s", 5), FormatError);
  EXPECT_THROW(Format(L"%s %s", L"one"), FormatError);
  // Argument types are not converted: the integer 3 is refused for %f, just as 5 is for %s.
  EXPECT_THROW(Format(L"%f", 3), FormatError);
  EXPECT_THROW(Format(L"%q", 3), FormatError);
  EXPECT_THROW(Format(L"trailing %"), FormatError);
}

TEST(Format, PrintArgsQuotesTextOnly) {
  // Text gets quotes, so a string "1" could be told from the number 1.
  const base::FormatArgs args{1, true, L"x", 2.5, int64_t{-3}};
  EXPECT_EQ(base::PrintArgs(args), L"1, True, \"x\", 2.5, -3");
}
