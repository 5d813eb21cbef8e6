// The About window's texts from the cafe information, and its information-page address.
#include <gtest/gtest.h>

#include <vector>

#include "AboutInfo.h"

namespace {

// Checks the folding step by step: "2.x.0.0" runs 2, 200, 20000, 2000000, so a part that is no
// number still takes up its two decimal places. With three parts "3.0.0" stops at 30000.
TEST(ConvertVersionToInteger, Table) {
  struct Case {
    const wchar_t* version;
    int value;
  };
  for (const Case& c : std::vector<Case>{{L"2.1.0.0", 2010000},
                                         {L"2.0.9.9", 2000909},
                                         {L"3.0.0", 30000},
                                         {L"2.x.0.0", 2000000},
                                         {L"", 0},
                                         {L"7", 7}})
    EXPECT_EQ(ConvertVersionToInteger(c.version), c.value) << c.version;
}

// One string with all the keys, so a mistyped key name shows up as an empty field. The version
// folds to exactly 2010000, the lowest value that gets the suffix.
TEST(AboutTexts, FromCafeInformation) {
  const TAboutTexts t = MakeAboutTexts(
      L"AppTitle=星海网咖&ver=2.1.0.0&LComments=值班&Lemail=a@b.cn&Ltelphone=0571&LQQ=10086&OwerLtd=星海&"
      L"ggdata=x|y|z&sid=ab12&uid=U9&helpUrl=http://h/");
  EXPECT_EQ(t.title, L"星海网咖");
  EXPECT_EQ(t.version, L"版本：2.1.0.0 SP2");
  EXPECT_EQ(t.comments, L"值班\r\na@b.cn\r\n0571\r\n10086");
  EXPECT_EQ(t.copyright, L"星海。");
  EXPECT_EQ(t.fuStr, (std::vector<std::wstring>{L"x", L"y", L"z"}));
  EXPECT_EQ(t.ServiceId, L"ab12");
  EXPECT_EQ(t.UserID, L"U9");
  EXPECT_EQ(t.HelpUrl, L"http://h/");
}

TEST(AboutTexts, EdgeCases) {
  // Both versions fold below 2010000, to 2000909 and 30000, so neither carries the suffix.
  EXPECT_EQ(MakeAboutTexts(L"ver=2.0.9.9").version, L"版本：2.0.9.9");
  EXPECT_EQ(MakeAboutTexts(L"ver=3.0.0").version, L"版本：3.0.0");
  // A blank splits items as "&" does.
  EXPECT_EQ(MakeAboutTexts(L"AppTitle=Star Cafe&ver=1").title, L"Star");
  // An empty list value must give no items rather than one empty item, since each item stands for
  // a page attempt.
  EXPECT_TRUE(MakeAboutTexts(L"AppTitle=A&ggdata=").fuStr.empty());
  const TAboutTexts none = MakeAboutTexts(L"");
  EXPECT_EQ(none.title, L"Velora网娱平台");
  EXPECT_EQ(none.version, L"");
  EXPECT_FALSE(none.comments.empty());
  EXPECT_FALSE(none.copyright.empty());
  EXPECT_TRUE(none.fuStr.empty());
  // The fallback invents no contact: no mail address, no phone number.
  for (const std::wstring& text : {none.comments, none.copyright}) {
    EXPECT_EQ(text.find(L'@'), std::wstring::npos);
    EXPECT_EQ(text.find_first_of(L"0123456789"), std::wstring::npos);
  }
}

TEST(AboutSettings, WithoutADeploymentSettingThePageHostIsAReservedName) {
  // Load reads the real configuration path, so this holds only where no InfoHost is set there.
  const std::wstring host = TAboutSettings::Load().infoHost;
  // Stops the test for a short name; otherwise size() - 8 would wrap round and substr would throw.
  ASSERT_GT(host.size(), 8u);
  EXPECT_EQ(host.substr(host.size() - 8), L".invalid");
}

// The signed text is "ABCDEFGHnetbartime=1700000000&u=U9". The service id appears only in the
// address, in upper case.
TEST(InfoPage, AddressAndSignature) {
  const TAboutSettings settings{L"info.example", L"ABCDEFGH"};
  EXPECT_EQ(BuildInfoPageUrl(settings, L"U9", L"ab12", L"1700000000"),
            L"http://info.example:9895/about/new_info.php?u=U9&s=AB12&time=1700000000"
            L"&sign=74e8e406d819d5acf4b967ae2059b20f");
  EXPECT_EQ(MakeInfoPageSign(L"ABCDEFGH", L"1700000000", L"U9"), L"74e8e406d819d5acf4b967ae2059b20f");
}

// The "&", "=" and blank inside the values must arrive as %26, %3D and %20. TIME in the expected
// text shows that upper-casing happens before escaping.
TEST(InfoPage, ValuesCannotAddParameters) {
  const TAboutSettings settings{L"info.example", L"Vn8qT3wz"};
  // The signature covers the user id as it is; the address carries it escaped.
  EXPECT_EQ(BuildInfoPageUrl(settings, L"u1&x=2", L"s 1&time=0", L"1700000000"),
            L"http://info.example:9895/about/new_info.php?u=u1%26x%3D2&s=S%201%26TIME%3D0&time=1700000000"
            L"&sign=" + MakeInfoPageSign(L"Vn8qT3wz", L"1700000000", L"u1&x=2"));
}

}  // namespace
