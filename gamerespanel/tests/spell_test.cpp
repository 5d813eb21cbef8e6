// The pinyin spellings of names and the generated table. The program runs once under a Chinese
// locale (ANSI code page 936) and once under a Western one (1252): the GBK codes, and so the
// spellings, must not depend on it. GAMERES_EXPECT_ACP names the code page the run expects.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "SpellUtils.h"

namespace {

std::vector<std::wstring> Lines(const TStringList& list) { return list.Items(); }

TEST(Spell, RunsUnderTheExpectedCodePage) {
  const char* expected = std::getenv("GAMERES_EXPECT_ACP");
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

TEST(Spell, Examples) {
  struct Case {
    const wchar_t* name;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"游戏", {L"lh=liuhu", L"lx=liuxi", L"yh=youhu", L"yx=youxi"}},
      {L"abc1", {L"abc1=abc1"}},
      {L"", {L"="}},
      {L"（雄）Go", {L"（x）Go=（xiong）Go"}},
      {L"传奇", {L"ca=chuanai", L"cj=chuanji", L"cq=chuanqi", L"cy=chuanyi", L"za=zhuanai", L"zj=zhuanji",
                 L"zq=zhuanqi", L"zy=zhuanyi"}},
      // Not in GBK at all: kept as it is.
      {L"\u00e9", {L"\u00e9=\u00e9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(THZSpell::GetSpell(c.name)), c.lines) << c.name;
}

TEST(Spell, ExpansionIsCappedKeepingTheFirstLines) {
  // Four readings each: 4^8 combinations without the cap.
  const std::wstring name(8, L'乐');
  const TStringList lines = THZSpell::GetSpell(name);
  ASSERT_EQ(lines.Count(), THZSpell::kMaxSpellLines);
  EXPECT_EQ(lines[0], L"llllllll=lelelelelelelele");
  EXPECT_EQ(lines[1], L"llllllll=leleleleleleleluo");
  // 512 = 2 * 4^4: the fourth character has reached its second reading, the last four their last.
  EXPECT_EQ(lines[lines.Count() - 1], L"llllyyyy=leleleluoyueyueyueyue");
}

TEST(Spell, GeneratedTable) {
  const THZSpell& table = THZSpell::GetInstance();
  EXPECT_EQ(table.FirstHZCode(), 0x8140);
  EXPECT_EQ(table.LastHZCode(), 0xFD9B);
  const TStringList& lines = table.CharacterLibrary();
  ASSERT_EQ(lines.Count(), 0xFD9B - 0x8140 + 1);
  // Line number = code - first code, with no gap.
  for (const int i : {0, 1, 5000, 31835}) EXPECT_EQ(lines[i].substr(0, lines[i].find(L'=')), std::to_wstring(0x8140 + i));
  const std::pair<int, const wchar_t*> examples[] = {
      {46251, L"chuan,zhuan"}, {50918, L"ai,ji,qi,yi"}, {54222, L"liu,you"},
      {53175, L"hu,xi"},       {49366, L"le,luo,yao,yue"}, {53467, L"xiong"}, {41896, L""}};
  int withReading = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::wstring& line = lines[i];
    const std::wstring readings = line.substr(line.find(L'=') + 1);
    if (!readings.empty()) ++withReading;
    // Lower-case Latin letters and commas only, at most five sorted readings.
    ASSERT_EQ(readings.find_first_not_of(L"abcdefghijklmnopqrstuvwxyz,"), std::wstring::npos) << line;
    const auto r = table.Readings(0x8140 + i);
    ASSERT_LE(r.size(), 5u) << line;
    ASSERT_TRUE(std::is_sorted(r.begin(), r.end())) << line;
  }
  EXPECT_GT(withReading, 20000);  // the GBK characters with a reading (about 21,000)
  for (const auto& [code, readings] : examples) EXPECT_EQ(lines[code - 0x8140], std::to_wstring(code) + L"=" + readings);
}

}  // namespace
