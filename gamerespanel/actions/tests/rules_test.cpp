// The workspace actions' decisions without windows or services: enabling, the repair check, the
// auto-download size calculator, the sync record's lists and texts built from selections.
#include <gtest/gtest.h>

#include "WorkspaceActionRules.h"

using nlohmann::json;

namespace {

// The pair list becomes a JSON object because each entry is a two-item list starting with a
// string. There is no "localpaths" key, so the repair tests can use this for a resource without a
// save path.
json Element(int hr, const char* name) { return {{"hr", hr}, {"name", name}}; }

}  // namespace

// The first state alone decides start or pause: {5, 0} gives pause, while {0, 1} gives start,
// although both contain a 0. Priority is on only in the cases with exactly one row, and an empty
// selection turns everything off.
TEST(EnablingTest, DownloadFollowsTheFirstSelectedState) {
  struct Case {
    std::vector<int> states;
    bool start, pause, remove, priority;
  } cases[] = {
      {{}, false, false, false, false},
      {{1}, false, true, true, true},
      {{5, 0}, false, true, true, false},
      {{0, 1}, true, false, true, false},
      {{4}, true, false, true, true},
  };
  for (const auto& c : cases) {
    const auto e = DownloadEnabling(c.states);
    SCOPED_TRACE(c.states.size());
    EXPECT_EQ(e.start, c.start);
    EXPECT_EQ(e.pause, c.pause);
    EXPECT_EQ(e.remove, c.remove);
    // Opening the folder shares the expected value of remove, so the table has no column of its
    // own for it.
    EXPECT_EQ(e.openDir, c.remove);
    EXPECT_EQ(e.priority, c.priority);
  }
}

// Download needs only a selected row. The first field switches openDir and repair, and the last
// switches remove. Sync is stricter: with the first field true, the number 1 enables it, while 0
// and 8 do not.
TEST(EnablingTest, CloudFollowsTheSelectedRow) {
  struct Case {
    std::optional<TCloudSelection> row;
    bool download, openDir, sync, remove;
  } cases[] = {
      {std::nullopt, false, false, false, false},
      {TCloudSelection{false, 0, false}, true, false, false, false},
      {TCloudSelection{true, 1, true}, true, true, true, true},
      {TCloudSelection{true, 0, true}, true, true, false, true},
      {TCloudSelection{true, 8, false}, true, true, false, false},
      {TCloudSelection{false, 2, true}, true, false, false, true},
  };
  for (const auto& c : cases) {
    const auto e = CloudEnabling(c.row);
    EXPECT_EQ(e.download, c.download);
    EXPECT_EQ(e.openDir, c.openDir);
    EXPECT_EQ(e.repair, c.openDir);
    EXPECT_EQ(e.sync, c.sync);
    EXPECT_EQ(e.remove, c.remove);
  }
}

// One game with a 0 blocks modify but leaves the other actions on. An empty selection must not
// count as "every game local", so modify is off there too.
TEST(EnablingTest, EditorModifyNeedsEveryGameLocal) {
  EXPECT_FALSE(EditorEnabling({}).update);
  EXPECT_FALSE(EditorEnabling({}).modify);
  const auto mixed = EditorEnabling({1, 0});
  EXPECT_TRUE(mixed.update && mixed.repair && mixed.remove && mixed.resConfig && mixed.openDir && mixed.sync &&
              mixed.move && mixed.geekDeploy);
  EXPECT_FALSE(mixed.modify);
  EXPECT_TRUE(EditorEnabling({1, 1}).modify);
}

// Being offline overrides the row count, so three selected rows still enable nothing. Once online,
// remove and move also need a row, while import, clearDir and refresh work with none.
TEST(EnablingTest, SlaveActionsNeedAnOnlineSlave) {
  const auto offline = SlaveEnabling(false, 3);
  EXPECT_FALSE(offline.remove || offline.move || offline.import || offline.clearDir || offline.refresh);
  const auto noRows = SlaveEnabling(true, 0);
  EXPECT_FALSE(noRows.remove || noRows.move);
  EXPECT_TRUE(noRows.import && noRows.clearDir && noRows.refresh);
  EXPECT_TRUE(SlaveEnabling(true, 1).move);
}

// A missing "localpaths" key and an empty one give the same message when hr is 0.
TEST(RepairTest, StopsOnlyWithoutPathOrWhenQueued) {
  const json noPath = json::array({Element(0, "A")});
  EXPECT_EQ(CheckRepairPreview(&noPath), L"无法生成资源保存路径：磁盘空间不足。");
  // This element has no path either, yet the queued message is expected, so code 183 must take
  // precedence over the path check.
  const json queued = json::array({Element(183, "A")});
  EXPECT_EQ(CheckRepairPreview(&queued), L"该资源正在下载列表中。");
  const json emptyPath = json::array({{{"hr", 0}, {"name", "A"}, {"localpaths", ""}}});
  EXPECT_EQ(CheckRepairPreview(&emptyPath), L"无法生成资源保存路径：磁盘空间不足。");
  // Code 2 lets the repair go on even without a path, as does a null preview.
  const json missing = json::array({Element(2, "A")});
  EXPECT_EQ(CheckRepairPreview(&missing), std::nullopt);
  EXPECT_EQ(CheckRepairPreview(nullptr), std::nullopt);
}

namespace {

// The parameter order differs from the field order: vitality comes after publishState and origin
// in the struct. All three are ints here, so a mix-up would still compile.
TCloudRowFacts Row(const wchar_t* name, const wchar_t* category, int vitality, std::int64_t size, bool downloaded = false,
                   int publishState = 1, int origin = 0) {
  return {name, category, publishState, origin, vitality, downloaded, size};
}

}  // namespace

// Row d (publish state 4) and row e (origin 2) are left out of the total as well as their
// category, so five rows give 3 = 2 + 1, with the total line first.
TEST(AutoDownloadTest, CategoryLinesLeaveOutHeldBackRows) {
  const std::vector<TCloudRowFacts> rows = {Row(L"a", L"网络游戏", 1, 1), Row(L"b", L"单机游戏", 1, 1),
                                            Row(L"c", L"网络游戏", 1, 1), Row(L"d", L"网络游戏", 1, 1, false, 4),
                                            Row(L"e", L"网络游戏", 1, 1, false, 1, 2)};
  EXPECT_EQ(AutoDownloadCategoryLines(rows),
            (std::vector<std::wstring>{L"所有类别=3", L"网络游戏=2", L"单机游戏=1"}));
}

// By falling vitality the usable rows are hot, have, solo, cold; "held" would lead with 99 but its
// publish state 5 keeps it out. For quotas 3 and 1, hot 200 + cold 100 + solo 1000 gives 1300.
// With a leading "all" quota of 3, hot, have and solo use it up, giving 1200 even though solo's
// own line says 0.
TEST(AutoDownloadTest, SizeCalculatorWalksByPopularityWithinQuotas) {
  const std::vector<TCloudRowFacts> rows = {
      Row(L"cold", L"网络游戏", 10, 100),       Row(L"hot", L"网络游戏", 90, 200),
      Row(L"have", L"网络游戏", 80, 400, true), Row(L"solo", L"单机游戏", 50, 1000),
      Row(L"held", L"网络游戏", 99, 5000, false, 5),
  };
  struct Case {
    std::vector<std::wstring> lines;
    std::int64_t size;
    // Counts only rows still to be downloaded, so it can be lower than the quota units used.
    int count;
  } cases[] = {
      // Two units of 网络游戏: "hot", then the downloaded "have" uses one and adds nothing.
      {{L"网络游戏=2"}, 200, 1},
      {{L"网络游戏=3", L"单机游戏=1"}, 1300, 3},
      // The "all" quota alone counts any category, most popular first.
      {{L"所有类别=2"}, 200, 1},
      {{L"所有类别=3", L"单机游戏=0"}, 1200, 2},
      // An "all" line that is not first is an ordinary category.
      {{L"单机游戏=1", L"所有类别=5"}, 1000, 1},
      {{L"网络游戏=0"}, 0, 0},
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    // The empty check is needed because front() on an empty vector is undefined, and the last case
    // has no lines.
    SCOPED_TRACE(c.lines.empty() ? std::wstring() : c.lines.front());
    const auto r = CalcAutoDownloadSize(rows, c.lines);
    EXPECT_EQ(r.totalSize, c.size);
    EXPECT_EQ(r.count, c.count);
  }
}

// Names match without regard to case, and the spelling already stored wins: adding "s1" keeps
// "S1". A name with a comma or line break is dropped, since it would split the list or the INI
// line. Removing the last server leaves an empty string.
TEST(SyncRecordTest, ServerListsStaySortedWithoutDuplicates) {
  EXPECT_EQ(AddSyncServers(L"", {L"S2", L"S1"}), L"S1,S2");
  EXPECT_EQ(AddSyncServers(L"S1,S3", {L"s1", L"S2"}), L"S1,S2,S3");
  EXPECT_EQ(AddSyncServers(L"S1", {L"S9\r\n[x]", L"a,b"}), L"S1");
  EXPECT_EQ(RemoveSyncServer(L"S1,S2,S3", L"s2"), L"S1,S3");
  EXPECT_EQ(RemoveSyncServer(L"S1", L"S1"), L"");
}

// A space inside a name is fine, but a leading one is refused, as are an empty name, brackets, a
// leading semicolon, an equals sign and line breaks.
TEST(SyncRecordTest, NamesThatWouldBreakTheIniAreRefused) {
  struct Case {
    std::wstring name;
    bool safe;
  } cases[] = {
      {L"英雄联盟", true}, {L"Counter-Strike 2", true}, {L"", false},        {L"a]b", false},
      {L"[a", false},      {L";a", false},              {L"a\r\nb", false}, {L"a\nb", false},
      {L" a", false},      {L"a=b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeIniName(c.name), c.safe) << c.name.size();
}

// The flag selects the wording for a fully queued selection, which leaves out the names; otherwise
// they are joined with "、". No names gives an empty text, so there is nothing to show.
TEST(TextsTest, QueuedMovesAndRunModes) {
  EXPECT_EQ(QueuedMoveMessage({}, false), L"");
  EXPECT_EQ(QueuedMoveMessage({L"A", L"B"}, false),
            L"已选资源中的以下资源：\r\n\r\nA、B\r\n\r\n在移动任务列表中。请在任务完成或取消任务后继续操作。");
  EXPECT_EQ(QueuedMoveMessage({L"A"}, true), L"已选的资源都在移动任务列表中。\r\n\r\n请在任务完成或取消任务后继续操作。");
  EXPECT_EQ(GroupRunModeText(7, 1), L"7:1");
}
