// The dialogs' decisions without their windows, one table per dialog.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ResDialogLogic.h"
#include "ResDialogTexts.h"
#include "base/Text.h"

using namespace resdialogs;

namespace {

// Each literal becomes one entry, in the given order; the tests mostly pass name=value entries,
// such as a group name with its id.
TStringList Lines(std::initializer_list<const wchar_t*> lines) {
  TStringList list;
  for (const wchar_t* line : lines) list.Add(line);
  return list;
}

// A plain literal converts to a view that ends at its first zero byte, so data with embedded zeros
// has to arrive as a std::string of explicit length.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// ---- Property editor ----

struct GameRow {
  int priority;
  // Comma-separated group:mode pairs, so "2:1,5:2" gives group 2 mode 1 and group 5 mode 2.
  const wchar_t* runParam;
  int visual;
};

struct MergeCase {
  const char* what;
  std::vector<GameRow> rows;
  // In each case below this equals the priority of the first row.
  int oldLevel;
  bool multiLevel;
  // 0 also stands for a group that a row does not name, and -1 for no selection, either because
  // rows differ or because the mode is unknown.
  std::vector<int> selections;  // per group (ids 1, 2, 5)
  TGameValuesMerge::TVisual visual;
};

// In "one game", the text "2:1,5:2" leaves out group 1, so the selections for ids 1, 2, 5 are 0,
// 1, 2. In the three-row group case the last row repeats the first, which must not undo the mixed
// state. Priorities 0 and 1 do not count as differing levels. Group 9 is not in the list and is
// ignored, while mode 7 for group 5 yields -1.
TEST(ResEditLogic, MergesTheGamesValues) {
  const TStringList groups = Lines({L"默认分组=1", L"VIP区=2", L"包间=5"});
  const std::vector<MergeCase> cases = {
      {"one game", {{4, L"2:1,5:2", 1}}, 4, false, {0, 1, 2}, TGameValuesMerge::vsChecked},
      {"equal levels, a differing group", {{3, L"1:1,2:2", 1}, {3, L"1:1,2:0", 1}}, 3, false, {1, -1, 0},
       TGameValuesMerge::vsChecked},
      {"differing levels and visibility", {{3, L"", 0}, {5, L"", 1}, {3, L"", 0}}, 3, true, {0, 0, 0},
       TGameValuesMerge::vsMixed},
      {"a group that differs stays mixed", {{1, L"1:1", 1}, {1, L"1:2", 1}, {1, L"1:1", 1}}, 1, false, {-1, 0, 0},
       TGameValuesMerge::vsChecked},
      {"levels out of range share the name", {{0, L"", 0}, {1, L"", 0}}, 0, false, {0, 0, 0},
       TGameValuesMerge::vsUnchecked},
      {"an unknown mode selects nothing", {{2, L"5:7,9:1", 1}}, 2, false, {0, 0, -1}, TGameValuesMerge::vsChecked},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TGameValuesMerge merge(groups);
    // Rows accumulate in one merge object, and the results are read only after the last row is in.
    for (const GameRow& row : c.rows) merge.AddRow(row.priority, row.runParam, 0, row.visual);
    EXPECT_EQ(merge.OldGameLevel(), c.oldLevel);
    EXPECT_EQ(merge.MultiGameLevel(), c.multiLevel);
    std::vector<int> selections;
    for (size_t g = 0; g < 3; ++g) selections.push_back(merge.RunModeSelection(g));
    EXPECT_EQ(selections, c.selections);
    EXPECT_EQ(merge.Visual(), c.visual);
  }
}

// The result names each id that is missing from the groups once, in ascending order, with mode -1.
// Groups 0, 2 and 5 exist, so 1, 3, 4 and 7 remain: 1 occurs twice but is written once, 4 counts
// although its mode is 0, and 05 is read as the existing group 5.
TEST(ResEditLogic, RemovedGroupsAreTheOnesTheGamesName) {
  const TStringList groups = Lines({L"A=0", L"B=2", L"C=5"});
  // Ids above the largest group and ids that are no number are handled too.
  EXPECT_EQ(ClearRemovedGroupsText(groups, {L"1:1,3:2", L"4:0,7:1,1:2", L"x:1,2:1,05:1"}), L"1:-1,3:-1,4:-1,7:-1");
  // When all named groups still exist, or a game has no text, there is nothing to clear and the
  // result is empty.
  EXPECT_EQ(ClearRemovedGroupsText(groups, {L"0:1,2:2,5:0", L""}), L"");
}

TEST(ResEditLogic, ChangeSetTexts) {
  const TStringList groups = Lines({L"默认分组=1", L"VIP区=2", L"包间=5"});
  // Selections match groups by position, and -1 drops the group: ids 1, 2, 5 with 1, -1, 2 leave
  // 1:1 and 5:2.
  EXPECT_EQ(GroupRunParamText(groups, {1, -1, 2}), L"1:1,5:2");
  EXPECT_EQ(GroupRunParamText(groups, {-1, -1, -1}), L"");

  // An empty optional means the value was left alone, so it yields no entry; false is a real value
  // and yields VS=0. LP comes before VS.
  struct EntryCase {
    std::optional<int> level;
    std::optional<bool> visual;
    std::vector<std::wstring> entries;
  };
  for (const EntryCase& c : std::vector<EntryCase>{{std::nullopt, std::nullopt, {}},
                                                   {6, std::nullopt, {L"LP=6"}},
                                                   {std::nullopt, false, {L"VS=0"}},
                                                   {2, true, {L"LP=2", L"VS=1"}}})
    EXPECT_EQ(AdditionalDataEntries(c.level, c.visual), c.entries);

  // The largest 32-bit unsigned id must be printed as such; passing through a signed int would
  // turn it into -1.
  EXPECT_EQ(GameSelectSql({101, 4294967295u}), L"select * from Game where ID in (101,4294967295)");
  // A name with a space, comma or quote is put in quotes with inner quotes doubled, so the commas
  // between names stay unambiguous.
  EXPECT_EQ(NamesCommaText({L"英雄联盟", L"Red \"Alert\" 2", L"a,b"}), L"英雄联盟,\"Red \"\"Alert\"\" 2\",\"a,b\"");
  // The two mappings must be inverse for items 0 to 5, so no two items may share a level.
  for (int item = 0; item < 6; ++item) EXPECT_EQ(ItemOfLevel(LevelOfItem(item)), item);
  // With no item selected the level falls back to 1.
  EXPECT_EQ(LevelOfItem(-1), 1);
}

// Names whose entry has the value 3 move from the list to the result, keeping their order. The
// entry with value 1 stays, and an entry for a name not in the list adds nothing.
TEST(ResEditLogic, RepublishingGamesAreTakenOut) {
  std::vector<std::wstring> names = {L"英雄联盟", L"Red Alert", L"梦幻西游"};
  // The quotes enclose the whole entry, name and value together, because the name contains a
  // space.
  const auto taken = TakeRepublishing(names, L"英雄联盟=1,\"Red Alert=3\",梦幻西游=3,其它=3");
  EXPECT_EQ(taken, (std::vector<std::wstring>{L"Red Alert", L"梦幻西游"}));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"英雄联盟"}));
  std::vector<std::wstring> unchanged = {L"英雄联盟"};
  EXPECT_TRUE(TakeRepublishing(unchanged, L"").empty());
  EXPECT_EQ(unchanged.size(), 1u);
}

// ---- Delete dialog ----

TEST(DeleteLogic, OptionBits) {
  struct Case {
    bool serverDir, clientDir;
    std::int32_t options;
  };
  // The value starts at 4, the server folder adds 9 and the client folder adds 2: 4 + 9 = 13, 4 +
  // 2 = 6, and both give 15.
  for (const Case& c : {Case{false, false, 4}, Case{true, false, 13}, Case{false, true, 6}, Case{true, true, 15}})
    EXPECT_EQ(DeleteOptions(c.serverDir, c.clientDir), c.options) << c.serverDir << c.clientDir;
}

// The flags stand in the order: list exists, game has a section, server folder asked for, folder
// existed before, folder exists now. Deletion counts when the list exists without the game and, if
// the folder was asked for, it was there before and is not now. A folder never seen proves
// nothing, so that case is false.
TEST(DeleteLogic, AFalseAnswerCountsOnlyWhenTheConsoleSeesTheGameGone) {
  struct Case {
    const char* what;
    TLocalDeleteCheck check;
    bool deleted;
  };
  const std::vector<Case> cases = {
      {"list gone, no folder asked", {true, false, false, false, true}, true},
      {"no game list to look at", {false, false, false, false, true}, false},
      {"the game is still listed", {true, true, false, false, true}, false},
      {"folder was there and is gone", {true, false, true, true, false}, true},
      {"folder still there", {true, false, true, true, true}, false},
      {"folder never seen", {true, false, true, false, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(DeletedLocally(c.check), c.deleted) << c.what;
  EXPECT_EQ(DeleteFinalText(0), L"执行完毕！");
  EXPECT_EQ(DeleteFinalText(2), L"执行完毕，有2个资源删除失败。");
}

// ---- Node sync options ----

TEST(SyncLogic, DestinationsFromChecksAndChoices) {
  // A value lists disks separated by &, each with a | suffix. The choices drop the suffix but keep
  // a label such as "(SSD 盘)".
  const TStringList disks = Lines({L"SLAVE-01=(SSD 盘)E:\\|2&F:\\|2", L"SLAVE-03=G:\\|2"});
  EXPECT_EQ(DiskChoices(disks, L"SLAVE-01"), (std::vector<std::wstring>{L"(SSD 盘)E:\\", L"F:\\"}));
  // A server without an entry has no choices, which is not an error.
  EXPECT_TRUE(DiskChoices(disks, L"SLAVE-02").empty());

  // Each row holds the server name, whether it is checked, and the chosen disk text.
  struct Case {
    const char* what;
    std::vector<TSyncRow> rows;
    std::vector<std::wstring> dest;
    std::vector<std::wstring> servers;
  };
  // A label in front of the path is stripped, so "(SSD 盘)E:\" becomes E:\. The automatic choice
  // gives an empty value after the equals sign, and an unchecked row gives no line.
  const std::vector<Case> cases = {
      {"labelled disk, automatic, unchecked",
       {{L"SLAVE-01", true, L"(SSD 盘)E:\\"}, {L"SLAVE-02", true, L"自动选择"}, {L"SLAVE-03", false, L"G:\\"}},
       {L"SLAVE-01=E:\\", L"SLAVE-02="},
       {L"SLAVE-01=10.0.0.1", L"SLAVE-02=10.0.0.2,10.0.1.2"}},
      {"ordinary label, case of the automatic choice",
       {{L"SLAVE-01", true, L"(普通盘)F:\\"}, {L"SLAVE-02", false, L""}, {L"SLAVE-03", true, L"自动选择"}},
       {L"SLAVE-01=F:\\", L"SLAVE-03="},
       {L"SLAVE-01=10.0.0.1", L"SLAVE-03=10.0.0.3"}},
      {"nothing checked", {{L"SLAVE-01", false, L"自动选择"}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rebuilt for each case because ReduceServerList edits the list in place.
    TStringList servers = Lines({L"SLAVE-01=10.0.0.1", L"SLAVE-02=10.0.0.2,10.0.1.2", L"SLAVE-03=10.0.0.3"});
    TStringList dest;
    // This leftover entry must vanish, which shows that BuildDestList replaces the old content
    // instead of appending to it.
    dest.Add(L"stale=");
    BuildDestList(c.rows, dest);
    EXPECT_EQ(dest.Items(), c.dest);
    // Needs the finished destination list: servers without a destination line are removed, so an
    // empty destination list empties this one too.
    ReduceServerList(servers, dest);
    EXPECT_EQ(servers.Items(), c.servers);
  }
}

// ---- Folder cleaning ----

TEST(CleaningLogic, ReplyLinesWithAndWithoutByteOrderMark) {
  // Each case holds the same two paths in another encoding, so one expected result serves them
  // all.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // The literals are split after the byte order marks because a hex escape takes in as many hex
  // digits as follow, and the D of the path is one. The first case also ends in an empty line,
  // which must be dropped, and the UTF-16 case separates its lines by a bare line feed.
  const std::vector<Case> cases = {
      {"UTF-8 mark", Bytes("\xEF\xBB\xBF" "D:\\\xE6\xB8\xB8\xE6\x88\x8F\r\nD:\\Old\r\n\r\n")},
      {"code page 936", Bytes("D:\\\xD3\xCE\xCF\xB7\r\nD:\\Old")},
      {"UTF-16 mark", Bytes(std::string("\xFF\xFE" "D\0:\0\\\0\x38\x6E\x0F\x62\n\0D\0:\0\\\0O\0l\0d\0", 26))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplyLines(c.bytes), (std::vector<std::wstring>{L"D:\\游戏", L"D:\\Old"})) << c.what;
  EXPECT_TRUE(ReplyLines({}).empty());
}

TEST(CleaningLogic, FiltersAndRows) {
  struct Case {
    const wchar_t* candidate;
    bool offered;
  };
  for (const Case& c : {Case{L"X:\\Games\\$RECYCLE.BIN\\S-1-5", false}, Case{L"x:\\lockinggamelist.txt", false},
                        Case{L"X:\\a\\Recycler\\b", false}, Case{L"X:\\System Volume Information\\x", false},
                        Case{L"D:\\LockingGameList.txt", true}, Case{L"X:\\Games\\LockingGameList.txt", true},
                        Case{L"X:\\Games\\旧游戏", true}})
    EXPECT_EQ(OfferedForCleaning(c.candidate, L"X:\\"), c.offered) << base::WideToAnsi(c.candidate);

  // Five candidates become four, because D:\b and d:\B are the same path when case is ignored.
  // Sorting keeps the recycle bin entry; CleaningRows drops it later.
  const std::vector<TDirCandidate> sorted = SortedCandidates(
      {{L"D:\\b", std::nullopt}, {L"D:\\A", std::nullopt}, {L"d:\\B", L"dup"}, {L"D:\\c", L"游戏C"},
       {L"D:\\$RECYCLE.BIN\\x", std::nullopt}});
  // A fatal check, since the lines below index into the list.
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(sorted[0].path, L"D:\\$RECYCLE.BIN\\x");
  EXPECT_EQ(sorted[1].path, L"D:\\A");
  EXPECT_EQ(sorted[2].path, L"D:\\b");  // the first of two equal paths stays
  EXPECT_FALSE(sorted[2].gameName);
  // The drive text carries a label after the root, which DriveRootOf cuts off. Without the recycle
  // bin entry, A, b and c remain, so index 2 is D:\c.
  const auto slave = CleaningRows(sorted, DriveRootOf(L"D:\\ 游戏盘"), false);
  ASSERT_EQ(slave.size(), 3u);
  EXPECT_EQ(slave[2].gameName, std::optional<std::wstring>(L"游戏C"));
  // With the last argument true the rows carry no game name, even for D:\c.
  for (const TCleanRow& row : CleaningRows(sorted, L"D:\\", true)) EXPECT_FALSE(row.gameName);
}

TEST(CleaningLogic, ClearRequestAndReply) {
  // The path is sent as code page 936 bytes ending in CR LF.
  EXPECT_EQ(ClearRequest(L"D:\\游戏"), Bytes("D:\\\xD3\xCE\xCF\xB7\r\n"));
  // The first line of the reply decides, ignoring case; the same path on the second line, as in
  // the next check, confirms nothing.
  EXPECT_TRUE(ClearReplyConfirms(Bytes("d:\\old\r\nD:\\Other\r\n"), L"D:\\Old"));
  EXPECT_FALSE(ClearReplyConfirms(Bytes("D:\\Other\r\nD:\\Old\r\n"), L"D:\\Old"));
  EXPECT_FALSE(ClearReplyConfirms({}, L"D:\\Old"));
  EXPECT_EQ(GameStatusRequest(L"游戏C"), nlohmann::json::parse(R"({"name":"游戏C","otype":1})"));
}

// ---- Auto-download rules ----

TEST(AutoDownLogic, DefaultsAndStoredRules) {
  struct Case {
    const wchar_t* category;
    std::vector<std::wstring> options;
    int defaultIndex;
  };
  // The index points into the options: 0 is "1000" for the overall category, 1 is "200" and 2 is
  // "100". A category without a default of its own, like the last one, gets 2.
  for (const Case& c : {Case{L"所有类别", {L"1000", L"800", L"500"}, 0},
                        Case{L"网络游戏", {L"所有", L"200", L"100", L"50"}, 1},
                        Case{L"其它类别", {L"所有", L"200", L"100", L"50"}, 2},
                        Case{L"赛车游戏", {L"所有", L"200", L"100", L"50"}, 2}}) {
    const TCategoryOptions options = CategoryOptions(c.category);
    EXPECT_EQ(options.options, c.options);
    EXPECT_EQ(options.defaultIndex, c.defaultIndex);
  }

  // A modifiable copy, because SelectRuleOption appends a value it does not find: 30 becomes a
  // fifth option at index 4. The star picks the first option, and an empty rule selects nothing.
  std::vector<std::wstring> options = CategoryOptions(L"网络游戏").options;
  EXPECT_EQ(SelectRuleOption(options, L"*"), 0);
  EXPECT_EQ(SelectRuleOption(options, L"100"), 2);
  EXPECT_EQ(SelectRuleOption(options, L"30"), 4);
  EXPECT_EQ(options.back(), L"30");
  EXPECT_EQ(SelectRuleOption(options, L""), -1);

  // Only the ResAutoDown section counts, so the value 1 under Other is ignored. Values are
  // trimmed, and comment lines or lines without an equals sign are skipped.
  const auto rules = ReadAutoDownRules({L"[Other]", L"网络游戏=1", L"[ResAutoDown]", L"网络游戏= 30 ", L"所有类别=*",
                                        L"; 单机游戏=5", L"broken"});
  EXPECT_EQ(rules, (std::map<std::wstring, std::wstring>{{L"网络游戏", L"30"}, {L"所有类别", L"*"}}));
}

TEST(AutoDownLogic, ChoicesAndKeys) {
  struct Case {
    const wchar_t* option;
    std::int32_t count;
    const wchar_t* value;
  };
  // The two functions differ on purpose-made input: " 30 " counts as 0 because of its spaces,
  // while the rule value is trimmed to 30. Zero, negative and non-numeric options give an empty
  // rule value.
  for (const Case& c : {Case{L"所有", 2147483647, L"*"}, Case{L"200", 200, L"200"}, Case{L" 30 ", 0, L"30"},
                        Case{L"0", 0, L""}, Case{L"-5", -5, L""}, Case{L"abc", 0, L""}}) {
    EXPECT_EQ(OptionCount(c.option), c.count) << base::WideToAnsi(c.option);
    EXPECT_EQ(RuleValue(c.option), c.value) << base::WideToAnsi(c.option);
  }
  for (const wchar_t* key : {L"网络游戏", L"Racing Games"}) EXPECT_TRUE(IsSafeRuleKey(key));
  // As a line of an INI file these keys would read back as a section, a comment, another key or
  // several lines, or lose their outer spaces.
  for (const wchar_t* key : {L"", L"[赛车]", L";注释", L"a=b", L"a\r\nb", L" 前空格", L"后空格 "})
    EXPECT_FALSE(IsSafeRuleKey(key)) << base::WideToAnsi(key);
  EXPECT_EQ(RowCaption(L"网络游戏=80"), L"网络游戏 (80)");
  // RowCategory undoes RowCaption by cutting off the count in brackets.
  EXPECT_EQ(RowCategory(L"网络游戏 (80)"), L"网络游戏");
}

TEST(AutoDownLogic, SummaryAndOkAgainstTheCalculator) {
  constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;
  // The stub answers 1 GiB per resource asked for, capped at 300 resources, and keeps the request.
  std::vector<std::wstring> request;
  // The cap applies to each entry, so 2147483647 counts as 300 and, together with an entry of 50,
  // gives 350. The total goes back through count and the size through the return value.
  const TCalcSizeProc calc = [&](const TStringList& entries, std::int32_t& count) {
    request = entries.Items();
    std::int64_t n = 0;
    for (int i = 0; i < entries.Count(); ++i) n += std::min<std::int64_t>(300, base::StrToIntDef(entries.ValueFromIndex(i), 0));
    count = static_cast<std::int32_t>(n);
    return n * kGiB;
  };
  struct Case {
    const char* what;
    // A row holds the category, whether it is checked, whether it has a combo box, and the chosen
    // option.
    std::vector<TAutoDownRow> rows;
    std::int64_t free;
    std::vector<std::wstring> request;
    bool visible, ok;
    std::uint32_t color;
    const wchar_t* text;
  };
  // OK is refused only when the size exceeds a known free space, as with 350 GB against 100 GB.
  // Free space 0 means unknown and blocks nothing. A checked row without a combo box still shows
  // the summary, with zero resources.
  const std::vector<Case> cases = {
      {"nothing checked", {{L"网络游戏", false, true, L"200"}}, 10 * kGiB, {}, false, true, kSummaryFitsColor, L""},
      {"fits", {{L"网络游戏", true, true, L"50"}, {L"单机游戏", false, true, L"200"}}, 100 * kGiB, {L"网络游戏=50"},
       true, true, kSummaryFitsColor, L"50个资源将自动下载，总计：50.00 GB，本机可用空间：100.00 GB"},
      {"all of a category is too big", {{L"网络游戏", true, true, L"所有"}, {L"单机游戏", true, true, L"50"}},
       100 * kGiB, {L"网络游戏=2147483647", L"单机游戏=50"}, true, false, kSummaryTooBigColor,
       L"350个资源将自动下载，总计：350.00 GB，本机可用空间：100.00 GB"},
      {"unknown free space", {{L"网络游戏", true, true, L"所有"}}, 0, {L"网络游戏=2147483647"}, true, true,
       kSummaryFitsColor, L"300个资源将自动下载，总计：300.00 GB，本机可用空间：未知"},
      {"a row without combo is not asked for", {{L"网络游戏", true, false, L""}}, 10 * kGiB, {}, true, true,
       kSummaryFitsColor, L"0个资源将自动下载，总计：0.00 GB，本机可用空间：10.00 GB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Otherwise a case that never reaches the calculator would be compared with the request of the
    // case before it.
    request.clear();
    const TAutoDownSummary s = Summarize(c.rows, calc, c.free);
    EXPECT_EQ(request, c.request);
    EXPECT_EQ(s.visible, c.visible);
    EXPECT_EQ(s.okEnabled, c.ok);
    EXPECT_EQ(s.color, c.color);
    EXPECT_EQ(s.text, c.text);
  }
}

}  // namespace
