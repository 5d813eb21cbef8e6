// The home page's readings of the services' replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "HomeData.h"

using nlohmann::json;

namespace {

// The name is taken from barname2, then BarNiceName, then barname, and an empty value counts as
// absent. The cases take one away at a time: C, then B while barname2 is present but empty, then
// A. With no name key the reply still parses, with an empty name and its gid. An empty reply gives
// no result, which AccountStep answers by leaving its labels alone.
TEST(HomeData, CafeNameFallsBackInItsOrderAndAnEmptyReplyChangesNothing) {
  struct Case {
    const wchar_t* reply;
    const wchar_t* name;
  };
  for (const Case& c : {Case{L"barname=A&BarNiceName=B&barname2=C&gid=7", L"C"},
                        Case{L"barname=A&BarNiceName=B&barname2=&gid=7", L"B"}, Case{L"barname=A&gid=7", L"A"},
                        Case{L"gid=7", L""}}) {
    const auto info = home::ParseNetBarInfo(c.reply);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, c.name) << c.reply;
    EXPECT_EQ(info->gid, L"7");
  }
  EXPECT_FALSE(home::ParseNetBarInfo(L""));
}

// cnoproc=x is present but not a number, and WM is absent; both read as 0 and the other counts
// still come through.
TEST(HomeData, ClientCountsReadEachKeyAndZeroForMissingOrUnreadable) {
  const auto c = home::ParseClientCounts(L"cmax=24,conline=22,cnoproc=x,yjyc=3,BM=4,QM=18,BMOnLine=3,QMOnLine=17");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->total, 24);
  EXPECT_EQ(c->online, 22);
  EXPECT_EQ(c->unprotected, 0);
  EXPECT_EQ(c->anomalies, 3);
  EXPECT_EQ(c->bm, 4);
  EXPECT_EQ(c->qm, 18);
  EXPECT_EQ(c->wm, 0);
  EXPECT_EQ(c->bmOnline, 3);
  EXPECT_EQ(c->qmOnline, 17);
  EXPECT_FALSE(home::ParseClientCounts(L""));
}

TEST(HomeData, ServerListAndTheMasterRule) {
  // Four parts give three servers. The part with nothing before its equals sign is dropped, while
  // SLAVE-2 with nothing after it stays, so servers[2] is SLAVE-2 without addresses.
  const auto servers = home::ParseServerIpList(L"MASTER=192.168.0.2,10.0.0.2&SLAVE-1=192.168.0.3&=1.1.1.1&SLAVE-2=");
  ASSERT_EQ(servers.size(), 3u);
  EXPECT_EQ(servers[0].addresses, (std::vector<std::wstring>{L"192.168.0.2", L"10.0.0.2"}));
  EXPECT_TRUE(servers[2].addresses.empty());

  struct Case {
    const wchar_t* mainIp;
    const wchar_t* computer;
    bool master;
  };
  // Named like this computer counts only while the main service is reached on a loopback address.
  for (const Case& c : {Case{L"127.0.0.1", L"master", true}, Case{L"10.0.0.2", L"OTHER", true},
                        Case{L"192.168.0.9", L"MASTER", false}, Case{L"127.0.0.1", L"OTHER", false}}) {
    EXPECT_EQ(home::IsMasterServer(servers[0], c.mainIp, c.computer), c.master) << c.mainIp << " " << c.computer;
  }
}

json Disk(const char* name, const char* free, int type = 5) {
  return {{"name", name}, {"totalsize", "100 GB"}, {"freesize", free}, {"srvtype", type}};
}

// The rate travels as text in c with its percent sign, so the code under test has to parse it.
json Rate(const char* rate) { return {{"a", "D"}, {"b", "4096 MB"}, {"c", rate}}; }

TEST(HomeData, DisksAreFullBelowTenAndLowBetweenZeroAndThirtyAfterADay) {
  // 86400001 is one millisecond more than a day of 86400000, just enough for the hit rates to be
  // asked.
  const json info = {{"runtime", 86400001},
                     {"localdisk", json::array({Disk("D:", "9.99 GB"), Disk("E:", "10.00 GB"), Disk("F:", "1.00 GB", 1),
                                                Disk("G:", "?? GB"), Disk("H:", "5.0 GB")})}};
  const std::map<std::wstring, json> rates = {
      {L"D", Rate("29.9%")}, {L"E", Rate("30%")}, {L"F", Rate("0%")}, {L"G", json()}, {L"H", Rate("0.5%")}};
  std::vector<std::wstring> asked;
  std::vector<std::wstring> log;
  const home::DiskFigures f = home::AssessServerDisks(
      info,
      [&](std::wstring_view drive) {
        asked.emplace_back(drive);
        return rates.at(std::wstring(drive));
      },
      [&](const std::wstring& line) { log.push_back(line); });
  // 9.99 and an unreadable size (0) are full; 10.00 is not; type 1 is not looked at.
  EXPECT_EQ(f.full, 3);
  // 29.9 and 0.5 are low; 0 and 30 are not; a null reply is no rate.
  EXPECT_EQ(f.low, 2);
  // Drives are asked in list order by their letter without the colon. F is asked too: its type
  // keeps it out of the full count only.
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"D", L"E", L"F", L"G", L"H"}));
  EXPECT_NE(std::find(log.begin(), log.end(), L"diskName:D:rate:29.9iCacheRate:29.900000"), log.end());
}

TEST(HomeData, HitRatesAreAskedOnlyAfterMoreThanADay) {
  // Exactly a day, a text and a missing runtime must all leave the callback uncalled. The null
  // stands for missing, since the key is then not set.
  for (const json& runtime : {json(86400000), json("x"), json()}) {
    json info = {{"localdisk", json::array({Disk("D:", "50 GB")})}};
    if (!runtime.is_null()) info["runtime"] = runtime;
    int asked = 0;
    home::AssessServerDisks(
        info, [&](std::wstring_view) { return ++asked, Rate("10%"); }, [](const std::wstring&) {});
    EXPECT_EQ(asked, 0) << runtime.dump();
  }
}

TEST(HomeData, NoDisksAndUnexpectedShapes) {
  const auto none = [](std::wstring_view) { return json(); };
  const auto quiet = [](const std::wstring&) {};
  EXPECT_EQ(home::AssessServerDisks({{"localdisk", nullptr}}, none, quiet).full, 0);
  EXPECT_EQ(home::AssessServerDisks(json::object(), none, quiet).full, 0);
  // Wrong shapes throw: an array at the top, a text as disk list, a number as disk, and a valid
  // disk whose rate reply is an array. DiskStep catches this for each server, so the others still
  // count.
  for (const json& bad : {json::array(), json({{"localdisk", "D:"}}), json({{"localdisk", json::array({1})}}),
                          json({{"localdisk", json::array({Disk("D:", "1 GB")})}, {"runtime", 90000000}})})
    EXPECT_THROW(home::AssessServerDisks(bad, [](std::wstring_view) { return json::array(); }, quiet),
                 std::exception)
        << bad.dump();
}

TEST(HomeData, DamagedDisksAndJsonLists) {
  // Only E and F count. The value must be exactly 0, so 00 does not count, nor does the last part,
  // which has no name.
  EXPECT_EQ(home::CountDamagedDisks(L"D:=1,E:=0,F:=0,G:=00,0"), 2);
  EXPECT_EQ(home::CountDamagedDisks(L""), 0);
  // An entry that is not text is left out, but an object or a null pointer gives no list at all,
  // which is not the same as an empty list.
  const json names = json::array({"A", 1, "B"});
  EXPECT_EQ(home::JsonStrings(&names), (std::vector<std::wstring>{L"A", L"B"}));
  const json object = json::object();
  EXPECT_FALSE(home::JsonStrings(&object));
  EXPECT_FALSE(home::JsonStrings(nullptr));
}

TEST(HomeData, LongServerNamesWrapOnceAfterTheLongestFittingPrefix) {
  // One unit per character.
  const auto width = [](std::wstring_view t) { return static_cast<int>(t.size()); };
  struct Case {
    const wchar_t* name;
    int labelWidth;
    const wchar_t* shown;
  };
  // Sixteen letters at width 12 break after the twelfth. At width 5 the break still comes after
  // the ninth, the rest stays on one line although it is wider than 5, and a name of eight letters
  // is not broken.
  for (const Case& c : {Case{L"SHORT", 12, L"SHORT"}, Case{L"ABCDEFGHIJKLMNOP", 12, L"ABCDEFGHIJKL\r\nMNOP"},
                        Case{L"ABCDEFGHIJKLMNOP", 5, L"ABCDEFGHI\r\nJKLMNOP"}, Case{L"ABCDEFGH", 5, L"ABCDEFGH"}}) {
    EXPECT_EQ(home::WrapServerName(c.name, c.labelWidth, width), c.shown) << c.name << " " << c.labelWidth;
  }
}

}  // namespace
