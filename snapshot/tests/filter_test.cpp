// Exclude filter files and pattern matching.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ExcludeFilter.h"

namespace dth {
namespace {

TEST(ExcludeFilter, PatternTable) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* path;
    bool match;
  };
  // A pattern must cover the whole path or a leading part that ends at a backslash, which is why
  // "save" takes save\slot1.dat but not saved. A star stops at a backslash, while a question mark
  // accepts one.
  const Case cases[] = {
      {L"save", L"save", true},
      {L"save", L"save\\slot1.dat", true},
      {L"save", L"saved", false},
      {L"*.log", L"a.log", true},
      {L"*.log", L"logs\\a.log", false},
      {L"bin\\*", L"bin", true},
      {L"bin\\*", L"bin\\x.dll", true},
      {L"bin\\*", L"binary", false},
      {L"data\\", L"data\\a\\b", true},
      {L"a?c", L"abc", true},
      {L"a?c", L"a\\c", true},
      {L"a?c", L"abcd", false},
      {L"*", L"anything", true},
      {L"x*y", L"xaaay", true},
      {L"x*y", L"xa\\y", false},
      {L"bin/*", L"bin/x", true},
      {L"abc", L"ab", false},
      {L"ab", L"abc", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchPattern(c.pattern, c.path), c.match) << c.pattern << " " << c.path;
  // An empty pattern matches nothing here and does not end the search, so the third entry is still
  // tried.
  EXPECT_TRUE(MatchExcludeFilter({L"", L"zzz", L"*.log"}, L"a.log"));
  EXPECT_FALSE(MatchExcludeFilter({L"", L"zzz"}, L"a.log"));
}

// Builds a file image: a 4-byte used length, the text as UTF-16 with the low byte first, then an
// optional two-byte terminator. The length counts itself, so "abc" gives 4 + 6 + 2 = 12. A
// usedAdjust of +2 makes it claim 14.
std::vector<uint8_t> FilterFile(const std::wstring& text, int usedAdjust = 0, bool terminator = true) {
  std::vector<uint8_t> bytes(4);
  for (wchar_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminator) {
    bytes.push_back(0);
    bytes.push_back(0);
  }
  const uint32_t used = static_cast<uint32_t>(static_cast<int>(bytes.size()) + usedAdjust);
  std::memcpy(bytes.data(), &used, 4);
  return bytes;
}

TEST(ExcludeFilter, FileParsing) {
  std::wstring text;
  std::vector<std::wstring> patterns;
  auto parse = [&](const std::vector<uint8_t>& b) { return ParseFilterFile(b.data(), b.size(), &text, &patterns); };
  ASSERT_EQ(parse(FilterFile(L"Save|*.LOG||Bin\\*")), FilterFileStatus::Ok);
  EXPECT_EQ(text, L"Save|*.LOG||Bin\\*");
  // Patterns are lower-cased while text keeps its case. The empty part between two bars stays as
  // an entry.
  EXPECT_EQ(patterns, (std::vector<std::wstring>{L"save", L"*.log", L"", L"bin\\*"}));
  EXPECT_EQ(parse(FilterFile(L"")), FilterFileStatus::Empty);
  EXPECT_EQ(parse({1, 2, 3, 4, 5}), FilterFileStatus::Corrupt);                  // under 6 bytes
  EXPECT_EQ(parse(FilterFile(L"abc", +2)), FilterFileStatus::Corrupt);           // used length past the end
  EXPECT_EQ(parse(FilterFile(L"abc", 0, false)), FilterFileStatus::Unverified);  // no terminator
  std::vector<uint8_t> tiny = FilterFile(L"abc");
  // A used length of 5 cannot hold the length field and a terminator. The file itself has 12
  // bytes, so the result is Unverified and not Corrupt.
  const uint32_t five = 5;
  std::memcpy(tiny.data(), &five, 4);
  EXPECT_EQ(parse(tiny), FilterFileStatus::Unverified);
}

}  // namespace
}  // namespace dth
