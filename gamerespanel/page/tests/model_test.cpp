// The page model driven headless: a recording view, scripted services, a fixed clock and tick.
#include <gtest/gtest.h>

#include "PageFakes.h"

using namespace pagetest;

namespace {

using Names = std::vector<std::wstring>;

// Each test starts from a model that has done its first load and stands on the download tab, with
// the call log emptied so that counts cover the test's own calls alone.
class PageModel : public ::testing::Test, public ModelFixture {
 protected:
  void SetUp() override {
    model.FirstLoad();
    services.calls.clear();
  }
  // Two list ticks: the first only announces a heavy refresh, the second runs it.
  void TwoTicks() {
    model.OnListTimer();
    model.OnListTimer();
  }
  // A click on a new column sorts it descending and a click on the current one flips it, so the
  // second click is made only when the first left the wrong direction.
  void SortBy(TPageList list, const wchar_t* caption, bool descending) {
    model.SortClick(list, caption);
    if (model.Sort().Descending() != descending) model.SortClick(list, caption);
  }
};

// Pins the order of the service calls as well as the results. Five fixture rows carry today's
// update time, but the today root counts 2, because the rows with publish state 4 or 0 or origin 2
// are left out of the tree's counts.
TEST(PageModelFirstLoad, CallsInOrderAndFillsTheTree) {
  ModelFixture f;
  f.model.FirstLoad();
  EXPECT_EQ(f.services.calls, (Names{L"GetCatalogNameList", L"ViewerGetServiceGlobalStatus",
                                     L"GetKavoNetResource:select * from KNet", L"GetLocalGameDataSet",
                                     L"ViewerGetDownloadingList", L"ViewerGetDownLoadSpeed",
                                     L"ViewerGetDownLoadedSize"}));
  EXPECT_TRUE(f.model.Initialed());
  EXPECT_EQ(f.model.LastRefreshTick(), f.tick);
  // The service names 工具 second; the model puts the categories in its own preferred order.
  EXPECT_EQ(f.model.CloudResCategory(), (Names{L"网络游戏", L"单机游戏", L"休闲游戏", L"工具", L"常用工具"}));
  EXPECT_EQ(f.model.BarName(), L"示例网吧");
  EXPECT_TRUE(f.model.ServiceIsStart());
  EXPECT_EQ(f.RootText(tgUpdatedToday), L"今日更新资源(2)");
  EXPECT_EQ(f.RootText(tgNewlyAdded), L"近期新增资源(2)");
  EXPECT_EQ(f.RootText(tgCloud), L"云端资源(5)");
  EXPECT_EQ(f.RootText(tgNotDownloaded), L"未下载资源(2)");
  EXPECT_EQ(f.RootText(tgDownloaded), L"已下载资源(3)");
  EXPECT_EQ(f.view.selected, (std::pair<int, int>{0, -1}));
}

// The fixture's tick is 1000000, so a last refresh of 0 lies further back than the 300000 ms
// IsStale allows and the next check asks for a reload.
TEST(PageModelFirstLoad, EmptyCloudListLeavesTheReloadDue) {
  ModelFixture f;
  f.services.resourcesUp = false;
  f.model.FirstLoad();
  EXPECT_EQ(f.model.LastRefreshTick(), 0u);
}

// State 0 is a row not downloaded. State 1 needs equal versions and a Reserve5 of 1, as 英雄联盟 has
// with 5 and 5; a downloaded row failing either condition gets 2, as 网易云音乐 does with version 7
// against local 6.
TEST_F(PageModel, RowDerivations) {
  const auto& rows = model.CloudResAllData();
  const auto row = [&](const wchar_t* name) -> const TCloudResData& { return *rows.at(name); };
  EXPECT_EQ(row(L"英雄联盟").ResState, 1);
  EXPECT_EQ(row(L"网易云音乐").ResState, 2);  // versions differ
  EXPECT_EQ(row(L"WinRAR").ResState, 2);      // Reserve5 is 0
  EXPECT_EQ(row(L"植物大战僵尸").ResState, 0);
  EXPECT_EQ(row(L"本地自制").ResFrom, L"本地提供*");
  EXPECT_EQ(row(L"外来游戏").ResFrom, L"本地提供");
  EXPECT_EQ(row(L"网易云音乐").ResFrom, L"网友提供");
  EXPECT_EQ(row(L"英雄联盟").ResFrom, L"云端资源");
  EXPECT_EQ(row(L"英雄联盟").Keyword, L"LOL|YXLM|英雄联盟");
}

// An empty child selects the group's root, and an empty search leaves the search text alone.
struct FilterCase {
  const char* label;
  int group;
  const wchar_t* child;
  const wchar_t* search;
  Names expected;  // by name, ascending
};

class PageModelFilters : public PageModel, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PageModelFilters, ShowsTheRowsOfTheNode) {
  const FilterCase& c = GetParam();
  // Clicked on the cloud list before the node is selected; the editor cases expect the same order,
  // so the sort has to carry over to the other tab.
  SortBy(TPageList::Cloud, col::Name, false);
  Select(c.group, c.child);
  if (*c.search) {
    model.SetSearchText(c.search);
    // Setting the text is followed by a refresh that runs at once, so no timer tick is needed
    // before the rows are read.
    model.StartRefreshTimers(true);
  }
  const TPageList list = c.group == tgDownloaded ? TPageList::Editor : TPageList::Cloud;
  EXPECT_EQ(view.tab, list);
  EXPECT_EQ(list == TPageList::Editor ? EditorNames() : CloudNames(), c.expected);
  // Status field 0 shows the number of rows left after node and search filters, not the size of
  // the whole table.
  EXPECT_EQ(view.status[0], std::to_wstring(c.expected.size()));
}

// Chinese names are expected in pinyin order, wang, ying, zhi; by character code 植物大战僵尸 would come
// before the other two. The search is trimmed and ignores case, so " lol " finds the keyword LOL.
// It looks at keywords, not names, so "winrar" misses the row whose keyword is YSRJ, and a bar,
// which separates keywords, matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Groups, PageModelFilters,
    ::testing::Values(
        FilterCase{"cloud", tgCloud, L"", L"", {L"O'Brien's Quest", L"WinRAR", L"网易云音乐", L"英雄联盟", L"植物大战僵尸"}},
        FilterCase{"today", tgUpdatedToday, L"", L"", {L"WinRAR", L"英雄联盟"}},
        FilterCase{"recent", tgNewlyAdded, L"", L"", {L"WinRAR", L"植物大战僵尸"}},
        FilterCase{"not_downloaded", tgNotDownloaded, L"", L"", {L"O'Brien's Quest", L"植物大战僵尸"}},
        // The whole category: "工具" is part of "常用工具" but no row of one shows under the other.
        FilterCase{"cloud_category", tgCloud, L"常用工具", L"", {L"网易云音乐"}},
        FilterCase{"cloud_category_short", tgCloud, L"工具", L"", {L"WinRAR"}},
        FilterCase{"editor_all", tgDownloaded, L"", L"", {L"WinRAR", L"网易云音乐", L"英雄联盟"}},
        FilterCase{"editor_category", tgDownloaded, L"工具", L"", {L"WinRAR"}},
        FilterCase{"search_keyword", tgCloud, L"", L" lol ", {L"英雄联盟"}},
        FilterCase{"search_name_case", tgCloud, L"", L"winrar", {}},
        FilterCase{"search_bar", tgCloud, L"", L"LOL|", {}},
        FilterCase{"editor_search_bar", tgDownloaded, L"", L"|", {}}),
    [](const auto& info) { return std::string(info.param.label); });

// The toggle expands the root, whose children then carry counts. Three fixture rows have the
// category 网络游戏, but one is counted, since the other two are not cloud list rows.
TEST_F(PageModel, CategoryCountsGoToTheExpandedRoot) {
  Select(tgCloud, L"", true);
  EXPECT_EQ(ChildText(tgCloud, L"网络游戏"), L"网络游戏(1)");
  EXPECT_EQ(ChildText(tgCloud, L"工具"), L"工具(1)");
  EXPECT_EQ(ChildText(tgCloud, L"常用工具"), L"常用工具(1)");
  EXPECT_EQ(ChildText(tgCloud, L"单机游戏"), L"单机游戏(1)");
  // A category whose last row leaves shows 0, not its old count.
  services.rows.erase(services.rows.begin() + 3);  // WinRAR
  // Requests the reload; the two ticks that follow carry it out, so the child's text changes after
  // them.
  model.OnRefreshAll();
  TwoTicks();
  EXPECT_EQ(ChildText(tgCloud, L"工具"), L"工具(0)");
}

// Captions are trimmed before they are compared, so the padded name finds its column. Moving to
// the size column starts descending again although the name column was left ascending, which puts
// the row of size 3000 first.
TEST_F(PageModel, SortClicksFlipAndMove) {
  Select(tgCloud);
  EXPECT_EQ(view.arrow[TPageList::Cloud], L"云端更新时间↓");
  model.SortClick(TPageList::Cloud, L" 名称 ");
  EXPECT_EQ(view.arrow[TPageList::Cloud], L"名称↓");
  EXPECT_EQ(CloudNames().front(), L"植物大战僵尸");
  model.SortClick(TPageList::Cloud, L"名称");
  EXPECT_EQ(view.arrow[TPageList::Cloud], L"名称↑");
  EXPECT_EQ(CloudNames().front(), L"O'Brien's Quest");
  model.SortClick(TPageList::Cloud, L"大小");
  EXPECT_EQ(view.arrow[TPageList::Cloud], L"大小↓");
  EXPECT_EQ(CloudNames().front(), L"英雄联盟");
}

// The ranking column is present for the today and newly added nodes. When it leaves while the list
// is sorted by it, the sort must move to a column that still exists, here the name, descending.
// The width of 90 is the one RemoveColumn handed back, kept until the column is inserted again.
TEST_F(PageModel, RankingColumnComesAndGoesAndTheSortFollows) {
  Select(tgUpdatedToday);
  EXPECT_TRUE(model.RankingShown());
  EXPECT_EQ(view.columns[TPageList::Cloud][2].caption, col::Ranking);
  view.columns[TPageList::Cloud][2].width = 90;  // the operator widened it
  model.SortClick(TPageList::Cloud, col::Ranking);
  EXPECT_EQ(CloudNames(), (Names{L"英雄联盟", L"WinRAR"}));
  Select(tgCloud);
  EXPECT_FALSE(model.RankingShown());
  EXPECT_EQ(model.Sort().Caption(), col::Name);
  EXPECT_EQ(view.arrow[TPageList::Cloud], L"名称↓");
  Select(tgNewlyAdded);
  EXPECT_EQ(view.columns[TPageList::Cloud][2].width, 90);
}

TEST_F(PageModel, DownloadedColumnLeavesForNotDownloadedAndReturnsInPlace) {
  Select(tgCloud);
  auto& cols = view.columns[TPageList::Cloud];
  cols[5].width = 71;
  Select(tgNotDownloaded);
  // The fake returns -1 for a caption it does not find, so this call proves the column is gone and
  // changes nothing.
  EXPECT_EQ(view.RemoveColumn(TPageList::Cloud, col::Downloaded), -1);
  Select(tgCloud);
  const Names captions = view.ColumnCaptions(TPageList::Cloud);
  EXPECT_EQ(captions, (Names{col::Name, col::Category, col::Vitality, col::Size, col::CloudUpdateTime,
                             col::Downloaded, col::From}));
  EXPECT_EQ(cols[5].width, 71);
}

// Follows one changed name through the timer: the notification turns the list timer on, the first
// tick sets the flag and the heavy interval without a query, and the second sends a query for that
// name. The answer is merged into the eight known rows, and the pending count returns to 0.
TEST_F(PageModel, OneNotificationRereadsOnlyItsRow) {
  Select(tgCloud);
  services.calls.clear();
  services.rows[4].vitality = 999;
  services.rows[0].vitality = 1;  // not re-read: keeps 900
  model.OnStatusChanged(L"O'Brien's Quest");
  EXPECT_TRUE(view.listTimerOn);
  model.OnListTimer();
  EXPECT_EQ(services.Count(L"GetKavoNetResource"), 0);
  EXPECT_TRUE(model.CloudResNeedRefresh());
  EXPECT_EQ(view.listInterval, TWorkSpaceModel::kHeavyInterval);
  model.OnListTimer();
  // The quote in the name is doubled inside the literal; the fake undoes that to find the row.
  EXPECT_EQ(services.calls.front(), L"GetKavoNetResource:select * from KNet where Name = 'O''Brien''s Quest'");
  EXPECT_EQ(model.CloudResAllData().at(L"O'Brien's Quest")->Vitality, 999);
  EXPECT_EQ(model.CloudResAllData().at(L"英雄联盟")->Vitality, 900);
  EXPECT_EQ(model.CloudResAllData().size(), 8u);
  EXPECT_EQ(model.CloudResRefreshCount(), 0);
}

// Count matches by prefix, so the first pattern would include queries with a condition as well.
// One match for it and none for the longer pattern together mean a single full read.
TEST_F(PageModel, TwoNotificationsRereadEverything) {
  Select(tgCloud);
  services.calls.clear();
  model.OnStatusChanged(L"英雄联盟");
  model.OnStatusChanged(L"WinRAR");
  TwoTicks();
  EXPECT_EQ(services.Count(L"GetKavoNetResource:select * from KNet"), 1);
  EXPECT_EQ(services.Count(L"GetKavoNetResource:select * from KNet where"), 0);
}

// The first load leaves the download tab selected. The notification stays counted as pending there
// instead of being dropped or queried.
TEST_F(PageModel, NotificationOnTheDownloadTabWaitsForAResourceTab) {
  model.OnStatusChanged(L"英雄联盟");
  model.OnListTimer();
  EXPECT_EQ(services.Count(L"GetKavoNetResource"), 0);
  EXPECT_EQ(model.CloudResRefreshCount(), 1);
}

// An empty name asks for the whole table. Quotes are doubled and backslashes stay as they are,
// while a name with an embedded NUL gives an empty query. The explicit length of 6 keeps the
// characters after the NUL, which a plain literal would cut off.
TEST(PageModelQuery, NamesStayInsideTheLiteral) {
  EXPECT_EQ(CloudResQuery(L""), L"select * from KNet");
  EXPECT_EQ(CloudResQuery(L"a'b"), L"select * from KNet where Name = 'a''b'");
  EXPECT_EQ(CloudResQuery(L"x' or '1'='1"), L"select * from KNet where Name = 'x'' or ''1''=''1'");
  EXPECT_EQ(CloudResQuery(L"C:\\游戏\\"), L"select * from KNet where Name = 'C:\\游戏\\'");
  EXPECT_EQ(CloudResQuery(std::wstring(L"a\0' --", 6)), L"");
}

// The length 6 covers four characters, the NUL and the x. Even after both ticks no request goes
// out, neither for the name nor for the whole table.
TEST_F(PageModel, NameWithNulIsNotQueried) {
  Select(tgCloud);
  services.calls.clear();
  model.OnStatusChanged(std::wstring(L"英雄联盟\0x", 6));
  TwoTicks();
  EXPECT_EQ(services.Count(L"GetKavoNetResource"), 0);
  EXPECT_EQ(model.CloudResAllData().size(), 8u);
}

// The null reply must also release the flag that blocks nested refreshes; if it stayed set, the
// second refresh would return early and the count would remain 8 instead of 7.
TEST_F(PageModel, FailedResourceReadKeepsTheListAndClearsTheGuard) {
  Select(tgCloud);
  services.resourcesUp = false;
  model.RefreshCloudResData();
  EXPECT_EQ(model.CloudResAllData().size(), 8u);
  services.resourcesUp = true;
  services.rows.pop_back();
  model.RefreshCloudResData();
  EXPECT_EQ(model.CloudResAllData().size(), 7u);
}

// One of two rows arrives before the read throws. The new rows may replace the old ones only after
// the whole table was read, so all 8 rows and the 5 listed ones remain until a read completes.
TEST_F(PageModel, ReadThatBreaksOffKeepsThePreviousRows) {
  Select(tgCloud);
  services.rows.resize(2);
  services.breakAfterRows = 1;
  model.RefreshCloudResData();
  EXPECT_EQ(model.CloudResAllData().size(), 8u);
  EXPECT_EQ(CloudNames().size(), 5u);
  services.breakAfterRows = -1;
  model.RefreshCloudResData();
  EXPECT_EQ(model.CloudResAllData().size(), 2u);
}

// A null local table keeps the rows, their server paths and the tree count. The later read
// succeeds without 英雄联盟, and the list shrinks to 2, so a real removal is still followed.
TEST_F(PageModel, EditorListSurvivesAFailedRead) {
  Select(tgDownloaded);
  ASSERT_EQ(EditorNames().size(), 3u);
  services.localUp = false;
  model.StartRefreshTimers(true);
  EXPECT_EQ(EditorNames().size(), 3u);
  EXPECT_EQ(model.CellText(TPageList::Editor, 0, col::ServerPath).empty(), false);
  EXPECT_EQ(RootText(tgDownloaded), L"已下载资源(3)");
  services.localUp = true;
  services.local.erase(services.local.begin());
  model.StartRefreshTimers(true);
  EXPECT_EQ(EditorNames().size(), 2u);
}

// The hook runs while the outer refresh waits for its reply, and both nested refreshes, full and
// by name, must return without a request. The nested counter limits the hook to one round, so a
// missing guard fails the count instead of recursing without end.
TEST_F(PageModel, ReentryDuringASlowReplyRunsOnce) {
  Select(tgCloud);
  services.calls.clear();
  int nested = 0;
  services.duringResourceCall = [&] {
    if (nested++ == 0) {
      model.RefreshCloudResData();
      model.RefreshCloudResData(L"英雄联盟");
    }
  };
  model.RefreshCloudResData();
  EXPECT_EQ(services.Count(L"GetKavoNetResource"), 1);
}

// Twelve failed reads in a row change nothing on screen. The thirteenth blanks speed and remaining
// time, sets the speed field to zero and repaints once; the fourteenth does not repaint again. An
// empty array is a successful answer and resets the error count.
TEST_F(PageModel, ThirteenthFailedDownloadReadRepaintsOnce) {
  services.tasks = nlohmann::json::array({nlohmann::json::array({1, "英雄联盟", 1000, 500, 100, "下载中", "E:\\"})});
  model.RefreshDownloadList();
  // The fifth element is the speed in bytes: 100 / 1024 gives 0.098, shown as 0.10.
  EXPECT_EQ(model.CellText(TPageList::Download, 0, col::Speed), L"0.10 KB/S");
  services.tasks.reset();
  for (int i = 1; i <= 12; ++i) model.RefreshDownloadList();
  EXPECT_EQ(view.repaints[TPageList::Download], 0);
  EXPECT_FALSE(model.DownloadReadFailing());
  model.RefreshDownloadList();
  EXPECT_EQ(view.repaints[TPageList::Download], 1);
  EXPECT_EQ(view.status[4], L"0 KB/S");
  EXPECT_TRUE(model.DownloadReadFailing());
  EXPECT_EQ(model.CellText(TPageList::Download, 0, col::Speed), L"");
  EXPECT_EQ(model.CellText(TPageList::Download, 0, col::Remaining), L"");
  model.RefreshDownloadList();
  EXPECT_EQ(view.repaints[TPageList::Download], 1);
  services.tasks = nlohmann::json::array();
  model.RefreshDownloadList();
  EXPECT_EQ(model.DownloadDataErrorCount(), 0);
}

// Of six entries three are usable: the short array, the one with text in place of a number and the
// plain string are skipped without losing the rest. Entries starting with 1 and 5 count as active
// and come before the waiting one, so field 2 shows 3 tasks and field 3 shows 2.
TEST_F(PageModel, DownloadTasksActiveFirstMalformedSkipped) {
  services.loaded = L"52428800";
  services.tasks = nlohmann::json::array({
      nlohmann::json::array({2, "植物大战僵尸", 100, 0, 0, "等待", "E:\\休闲游戏\\"}),
      nlohmann::json::array({1, "魔兽世界", 1000, 10, 100, "下载中", "E:\\网络游戏\\"}),
      nlohmann::json::array({1, "短数组"}),
      nlohmann::json::array({"x", "类型错误", 1, 1, 1, "", ""}),
      "不是数组",
      nlohmann::json::array({5, "英雄联盟", 10, 5, 1, "更新中", "E:\\"}),
  });
  model.RefreshDownloadList();
  ASSERT_EQ(model.RowCount(TPageList::Download), 3);
  EXPECT_EQ(model.CellText(TPageList::Download, 0, col::Name), L"魔兽世界");
  EXPECT_EQ(model.CellText(TPageList::Download, 1, col::Name), L"英雄联盟");
  EXPECT_EQ(model.CellText(TPageList::Download, 2, col::Name), L"植物大战僵尸");
  // The trailing backslash of the task's path is removed.
  EXPECT_EQ(model.CellText(TPageList::Download, 2, col::ServerPath), L"E:\\休闲游戏");
  EXPECT_EQ(model.RowImage(TPageList::Download, 0), 1);
  EXPECT_EQ(view.status[2], L"3");
  EXPECT_EQ(view.status[3], L"2");
  EXPECT_EQ(RootText(tgDownloading), L"正在下载资源(3)");
  // 2048 / 1024 gives 2.00 KB/S, and below it 52428800 / 1048576 gives 50.00 MB.
  EXPECT_EQ(view.status[4], L"2.00 KB/S");
  EXPECT_EQ(view.status[5], L"50.00 MB");
  // A row not downloaded that is a download task shows image 4.
  Select(tgNotDownloaded);
  SortBy(TPageList::Cloud, col::Name, false);
  EXPECT_EQ(model.CellText(TPageList::Cloud, 1, col::Name), L"植物大战僵尸");
  EXPECT_EQ(model.RowImage(TPageList::Cloud, 1), 4);
  EXPECT_EQ(model.RowImage(TPageList::Cloud, 0), 0);
}

// A task whose name is in the cloud data is matched by that row's keywords; another task is
// matched by its name or the pinyin of it. This is why the full spelling finds 魔兽世界 but not 英雄联盟.
TEST_F(PageModel, DownloadSearchUsesKeywordsOrPinyin) {
  services.tasks = nlohmann::json::array({
      nlohmann::json::array({1, "英雄联盟", 10, 1, 1, "", ""}),
      nlohmann::json::array({1, "魔兽世界", 10, 1, 1, "", ""}),
  });
  const auto shown = [&](const wchar_t* search) {
    model.SetSearchText(search);
    model.RefreshDownloadList();
    Names names;
    for (int i = 0; i < model.RowCount(TPageList::Download); ++i)
      names.push_back(model.CellText(TPageList::Download, i, col::Name));
    return names;
  };
  EXPECT_EQ(shown(L"yxlm"), (Names{L"英雄联盟"}));     // the cloud row's keyword
  EXPECT_EQ(shown(L"yingxiong"), (Names{}));            // a cloud row is matched by its keywords only
  EXPECT_EQ(shown(L"mssj"), (Names{L"魔兽世界"}));     // no cloud row: initials
  EXPECT_EQ(shown(L"moshou"), (Names{L"魔兽世界"}));   // no cloud row: full spelling
  EXPECT_EQ(shown(L"魔兽"), (Names{L"魔兽世界"}));
  EXPECT_EQ(view.status[2], L"2");  // the task field counts every task
}

// The age is an unsigned 32-bit difference, which stays right when the tick counter wraps: 100 -
// 0xFFFFFF00 gives 356. An age of exactly 300000 is still fresh, 300001 is stale.
TEST(PageModelStale, ThirtyTwoBitTicks) {
  struct Case {
    std::uint32_t now, last;
    bool stale;
  } cases[] = {
      {1000, 1000, false},
      {300000, 0, false},
      {300001, 0, true},
      {100, 0xFFFFFF00u, false},             // wrapped, 356 ms later
      {5, 0xFFFFFFFFu - 300000u, true},      // wrapped, 300006 ms later
      {0xFFFFFFFFu, 0xFFFFFFFFu - 300000u, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TWorkSpaceModel::IsStale(c.now, c.last), c.stale) << c.now << " " << c.last;
}

TEST_F(PageModel, StaleReloadTakesTwoTicksAndRestartsTheClock) {
  model.OnServiceActive(true);
  // One past the limit, because an age equal to kStaleMs does not count as stale.
  tick += TWorkSpaceModel::kStaleMs + 1;
  model.OnListTimer();
  EXPECT_TRUE(services.calls.empty());
  EXPECT_TRUE(view.listTimerOn);
  EXPECT_EQ(view.listInterval, TWorkSpaceModel::kHeavyInterval);
  model.OnListTimer();
  EXPECT_EQ(services.Count(L"GetCatalogNameList"), 1);
  EXPECT_EQ(services.Count(L"GetKavoNetResource:select * from KNet"), 1);
  EXPECT_EQ(services.Count(L"GetLocalGameDataSet"), 1);
  // The reload stores the current tick, so the age starts from zero and the interval drops back to
  // the normal one.
  EXPECT_EQ(model.LastRefreshTick(), tick);
  EXPECT_TRUE(view.listTimerOn);
  EXPECT_EQ(view.listInterval, TWorkSpaceModel::kListInterval);
}

// The first tick has set the flag and the heavy interval. Leaving the resource tab must withdraw
// both at once; otherwise the timer would keep the heavy interval with no refresh to run.
TEST_F(PageModel, AnnouncedRefreshWhoseReasonWentAwayEndsTheFastTicks) {
  model.OnServiceActive(true);
  Select(tgCloud);
  model.OnStatusChanged(L"WinRAR");
  model.OnListTimer();
  EXPECT_EQ(view.listInterval, TWorkSpaceModel::kHeavyInterval);
  Select(tgDownloading);  // the notification now waits for a resource tab
  EXPECT_FALSE(model.CloudResNeedRefresh());
  EXPECT_TRUE(view.listTimerOn);
  EXPECT_EQ(view.listInterval, TWorkSpaceModel::kListInterval);
}

// Whether the timer runs depends on the service being active, the tab and pending notifications.
// The download tab polls while active, the editor tab needs a notification, and deactivating stops
// both timers even with one pending.
TEST_F(PageModel, ListTimerRunsOnTheDownloadTabOnlyWhileActive) {
  model.OnListTimer();
  EXPECT_FALSE(view.listTimerOn);  // inactive
  model.OnServiceActive(true);
  model.OnListTimer();
  EXPECT_TRUE(view.listTimerOn);
  Select(tgDownloaded);
  EXPECT_FALSE(view.listTimerOn);  // the editor tab polls only when told
  model.OnStatusChanged(L"WinRAR");
  EXPECT_TRUE(view.listTimerOn);
  model.OnServiceActive(false);
  EXPECT_FALSE(view.listTimerOn);
  EXPECT_FALSE(view.serviceTimerOn);
}

// Uses a bare ModelFixture because PageModel would have done the first load before the activation.
TEST(PageModelActive, ActivationBeforeTheFirstLoadStartsNoTimerButTheLoadDoes) {
  ModelFixture f;
  f.model.OnServiceActive(true);
  EXPECT_FALSE(f.view.listTimerOn);
  EXPECT_FALSE(f.view.serviceTimerOn);
  f.model.FirstLoad();  // its tree selection refreshes at once, which starts the timers
  EXPECT_TRUE(f.view.listTimerOn);
  EXPECT_TRUE(f.view.serviceTimerOn);
}

// The status fields are taken in order, bar name, start flag, ggdata, and reading ends at the
// first one missing. The new bar name is therefore stored, while the "x" is not. With timer
// refreshes disabled, neither timer handler calls a service.
TEST_F(PageModel, ServiceTimerRereadsTheStatus) {
  services.status = nlohmann::json{{"barname", "新网吧"}, {"ggdata", "x"}};  // "srvstart" missing: stop there
  model.OnServiceActive(true);
  model.OnServiceTimer();
  EXPECT_EQ(model.BarName(), L"新网吧");
  EXPECT_TRUE(model.ServiceIsStart());  // kept from the first load
  EXPECT_EQ(model.ggdata(), L"");
  EXPECT_TRUE(view.serviceTimerOn);
  model.SetTimerRefreshDisabled(true);
  services.calls.clear();
  model.OnServiceTimer();
  model.OnListTimer();
  EXPECT_TRUE(services.calls.empty());
}

// No tick is run between the call and the checks, so the reload must happen inside
// OnRemoveFinished. The local table may be read more than once, hence the lower bound.
TEST_F(PageModel, RemoveFinishedReloadsAtOnce) {
  Select(tgDownloaded);
  services.calls.clear();
  model.OnRemoveFinished();
  EXPECT_EQ(services.Count(L"GetKavoNetResource:select * from KNet"), 1);
  EXPECT_GE(services.Count(L"GetLocalGameDataSet"), 1);
}

// Commas and blanks separate the categories, and quotes hold a name with a blank together, so 对战
// 平台 stays one entry. 网络游戏 moves to the front although the service names it last.
TEST_F(PageModel, ChangedCategoriesRebuildTheTreeInPreferredOrder) {
  services.catalog = L"棋牌游戏 \"对战 平台\",网络游戏";
  model.RefreshCategoryTree(true);
  EXPECT_EQ(model.CloudResCategory(), (Names{L"网络游戏", L"棋牌游戏", L"对战 平台"}));
  EXPECT_EQ(model.LocalResCategory(), model.CloudResCategory());
  const int rebuilds = view.treeRebuilds;
  services.catalog = L"";  // no answer keeps the categories
  model.RefreshCategoryTree(true);
  EXPECT_EQ(model.CloudResCategory().size(), 3u);
  EXPECT_EQ(view.treeRebuilds, rebuilds);
}

// Sorted by name, cloud row 0 is O'Brien's Quest and row 1 WinRAR; the size 400 / 1048576 rounds
// to 0.00 MB. An index past the end gives empty text and image -1 instead of failing.
TEST_F(PageModel, CellTextsOfTheLists) {
  Select(tgCloud);
  SortBy(TPageList::Cloud, col::Name, false);
  EXPECT_EQ(model.CellText(TPageList::Cloud, 1, col::Category), L"工具");
  EXPECT_EQ(model.CellText(TPageList::Cloud, 1, col::Downloaded), L"是");
  EXPECT_EQ(model.CellText(TPageList::Cloud, 0, col::Downloaded), L"否");
  EXPECT_EQ(model.CellText(TPageList::Cloud, 0, col::Size), L"0.00 MB");
  EXPECT_EQ(model.CellText(TPageList::Cloud, 99, col::Name), L"");
  EXPECT_EQ(model.RowImage(TPageList::Cloud, 99), -1);
  Select(tgDownloaded);
  SortBy(TPageList::Editor, col::Name, false);
  EXPECT_EQ(model.CellText(TPageList::Editor, 2, col::Level), GameLevelName(6));
  // The local table has no path column; this path comes from the cloud row of the same name.
  EXPECT_EQ(model.CellText(TPageList::Editor, 2, col::ServerPath), L"E:\\网络游戏\\英雄联盟");
  EXPECT_EQ(model.CellText(TPageList::Editor, 0, col::Visual), L"否");
  EXPECT_EQ(model.CellText(TPageList::Editor, 2, col::ClickRate), L"120");
  EXPECT_EQ(model.RowImage(TPageList::Editor, 2), 1);
}

}  // namespace
