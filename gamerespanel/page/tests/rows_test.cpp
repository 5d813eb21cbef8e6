// Pure parts of the page: row derivations, exclude-file bytes, cell texts, sort state, tree counts.
#include <gtest/gtest.h>

#include <windows.h>

#include "WorkSpaceModel.h"
#include "base/FileSystem.h"

namespace {

using Names = std::vector<std::wstring>;

// A publishState of 4 or 5 decides the text alone, whatever the origin or category. With state 1,
// origin 2 comes next, and only then the category. The category must match in full: "单机游戏" gives
// the user-supplied text, while the shorter "单机" falls through to the cloud text.
TEST(PageRows, SourceText) {
  struct Case {
    int publishState, origin;
    const wchar_t* category;
    const wchar_t* from;
  } cases[] = {{4, 0, L"网络游戏", L"本地提供*"}, {5, 3, L"单机游戏", L"本地提供*"}, {1, 2, L"单机游戏", L"本地提供"},
               {1, 0, L"单机游戏", L"网友提供"},  {1, 0, L"常用工具", L"网友提供"},  {1, 0, L"休闲游戏", L"网友提供"},
               {1, 0, L"网络游戏", L"云端资源"},  {1, 0, L"单机", L"云端资源"}};
  for (const Case& c : cases) EXPECT_EQ(CloudResFromText(c.publishState, c.origin, c.category), c.from) << c.category;
}

// The first argument outranks the rest: false gives 0 even with values that would otherwise give
// 1. From the base case (1, 1, 5, 1), changing the second argument to 2, or the fourth or the last
// to 0, is each enough to turn 1 into 2.
TEST(PageRows, State) {
  EXPECT_EQ(CloudResStateOf(false, 1, 1, 5, 1), 0);
  EXPECT_EQ(CloudResStateOf(true, 1, 1, 5, 1), 1);
  EXPECT_EQ(CloudResStateOf(true, 2, 1, 5, 1), 2);
  EXPECT_EQ(CloudResStateOf(true, 1, 1, 0, 1), 2);
  EXPECT_EQ(CloudResStateOf(true, 1, 1, 5, 0), 2);
}

// Parts of the list are upper-cased, sorted and made unique, so "lol" and "LOL" become one entry,
// and empty parts vanish. The name joins the sort but keeps its own case, as "c" does in the last
// row. The longer words starting with "Orvo" are dropped, while plain "ORVO" stays.
TEST(PageRows, Keyword) {
  struct Case {
    const wchar_t* list;
    const wchar_t* name;
    const wchar_t* keyword;
  } cases[] = {
      {L"", L"英雄联盟", L"英雄联盟"},
      {L"yxlm|lol|LOL", L"英雄联盟", L"LOL|YXLM|英雄联盟"},
      {L"OrvoQuitPop|orvoquitsilence|OrvoXXvv|ORVO|AVV", L"Game", L"AVV|Game|ORVO"},
      {L"steam|zq", L"Steam", L"STEAM|ZQ"},  // the name is there already (any case)
      {L"a||b|", L"c", L"A|B|c"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildKeyword(c.list, c.name), c.keyword) << c.list;
}

// Builds the exclude file's bytes: a 4-byte length, then UTF-16 text with its terminator. The
// length counts itself and the terminator, so "a|b" gives 4 + 2 * 4 = 12. usedDelta falsifies only
// the length field; the bytes that follow stay the same.
std::string ExcludeBytes(std::u16string text, int usedDelta = 0) {
  text.push_back(u'\0');
  const std::uint32_t used = static_cast<std::uint32_t>(4 + 2 * text.size() + usedDelta);
  std::string bytes(reinterpret_cast<const char*>(&used), 4);
  bytes.append(reinterpret_cast<const char*>(text.data()), 2 * text.size());
  return bytes;
}

// An item under the profiles folder. The tests below expect such items to be hidden from the text
// the page shows, yet kept when the page writes a new text.
const std::u16string kProfile = u"$GameConfig$\\NetBarConfig\\NetbarProfiles\\a.ini";

TEST(PageExclude, TextOfFileBytes) {
  // The separator in front of the hidden profile item goes as well, so no trailing "|" is left.
  EXPECT_EQ(ExcludeTextOfFile(ExcludeBytes(u"*.log|save\\|" + kProfile)), L"*.log|save\\");
  // The profile prefix is recognised without regard to case.
  EXPECT_EQ(ExcludeTextOfFile(ExcludeBytes(u"$GAMECONFIG$\\netbarconfig\\NETBARPROFILES\\x")), L"");
  EXPECT_EQ(ExcludeTextOfFile(ExcludeBytes(u"  a|b  ")), L"a|b");
  EXPECT_EQ(ExcludeTextOfFile(""), L"");
  // The length field counts more bytes than the file has: nothing is read past the end.
  EXPECT_EQ(ExcludeTextOfFile(ExcludeBytes(u"a|b", 2)), L"");
  EXPECT_EQ(ExcludeTextOfFile(ExcludeBytes(u"a|b", 1000000)), L"");
  // A length of 0xFFFFFFFF, the largest the field can hold, with no text behind it: a bounds check
  // that overflows or turns negative would let it through.
  EXPECT_EQ(ExcludeTextOfFile(std::string("\xff\xff\xff\xff", 4)), L"");
}

// New items replace the ordinary old ones ("old" is gone), and the profile items of the old file
// follow them. With no old file and an empty text the result has no items at all.
TEST(PageExclude, NewItemsKeepProfiles) {
  const std::string old = ExcludeBytes(u"old|" + kProfile);
  EXPECT_EQ(NewExcludeItems(L"x|y", std::string_view(old)),
            (Names{L"x", L"y", std::wstring(kProfile.begin(), kProfile.end())}));
  EXPECT_EQ(NewExcludeItems(L"", std::string_view(old)), (Names{std::wstring(kProfile.begin(), kProfile.end())}));
  EXPECT_EQ(NewExcludeItems(L"", std::nullopt), Names{});
  // The old bytes claim 16 bytes but hold only the length field, so they contribute nothing, and
  // the new item is still taken. The explicit size 4 is needed because the literal contains zero
  // bytes.
  EXPECT_EQ(NewExcludeItems(L"x", std::string_view("\x10\0\0\0", 4)), Names{L"x"});
}

// Gives each test a game folder on disk below the temp folder. The process id in the path keeps
// test processes that run at the same time out of each other's files.
class PageExcludeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    game.LocalPath = std::wstring(tmp) + L"page_exclude_" + std::to_wstring(GetCurrentProcessId()) + L"\\游戏";
    base::ForceDirectories(game.LocalPath);
  }
  // RemoveDirectoryW removes only empty folders, so the order runs from the inside out: file,
  // metadata folder, game folder, then its parent. Calls for things a test never made simply fail,
  // and the results are ignored.
  void TearDown() override {
    DeleteFileW(game.ExcludeFileName().c_str());
    RemoveDirectoryW((game.LocalPath + L"\\$ResMetadata$").c_str());
    RemoveDirectoryW(game.LocalPath.c_str());
    RemoveDirectoryW(game.LocalPath.substr(0, game.LocalPath.rfind(L'\\')).c_str());
  }
  std::string FileBytes() {
    HANDLE h = CreateFileW(game.ExcludeFileName().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buf[4096];
    DWORD n = 0;
    ReadFile(h, buf, sizeof buf, &n, nullptr);
    CloseHandle(h);
    return std::string(buf, n);
  }
  TLocalGameData game;
};

TEST_F(PageExcludeFile, SetWritesTheFormatAndGetReadsItBack) {
  EXPECT_EQ(game.GetExcludeText(), L"");
  // SetUp makes only the game folder, so SetExcludeText itself has to create what the file still
  // needs.
  game.SetExcludeText(L"*.log|存档\\");
  EXPECT_EQ(FileBytes(), ExcludeBytes(u"*.log|存档\\"));
  EXPECT_EQ(game.GetExcludeText(), L"*.log|存档\\");
  // With an empty text and no profile items nothing is left to store, and the file is expected to
  // be deleted rather than written empty.
  game.SetExcludeText(L"");
  EXPECT_EQ(FileBytes(), "<missing>");
}

// Counterpart of the deletion above: the profile item keeps the file alive after the text is
// cleared. The file is written by hand because it must hold a profile item before SetExcludeText
// runs.
TEST_F(PageExcludeFile, EmptyTextKeepsProfileItems) {
  base::ForceDirectories(game.LocalPath + L"\\$ResMetadata$");
  HANDLE h = CreateFileW(game.ExcludeFileName().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  const std::string bytes = ExcludeBytes(u"a|" + kProfile);
  DWORD n = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(h);
  EXPECT_EQ(game.GetExcludeText(), L"a");
  game.SetExcludeText(L"");
  EXPECT_EQ(FileBytes(), ExcludeBytes(kProfile));
  EXPECT_EQ(game.GetExcludeText(), L"");
}

// 359999 seconds is 99 h 59 min 59 s, the last value that fits two-digit hours. From 360000 on the
// text is fixed at "99:99:99", also beyond the 32-bit range, and negative values show as zero.
TEST(PageTexts, RemainingTime) {
  struct Case {
    std::int64_t seconds;
    const wchar_t* text;
  } cases[] = {{0, L"00:00:00"},         {59, L"00:00:59"},        {60, L"00:01:00"},
               {3599, L"00:59:59"},      {3600, L"01:00:00"},      {359999, L"99:59:59"},
               {360000, L"99:99:99"},    {360001, L"99:99:99"},    {4000000000LL, L"99:99:99"},
               {-5, L"00:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(RemainingTimeText(c.seconds), c.text) << c.seconds;
}

// A task needs seven elements. Numbers may come as decimal text, but the name must be text, so the
// 2 in its place fails, as do "x" and null in number places.
TEST(PageTexts, DownloadTaskArrays) {
  using J = nlohmann::json;
  EXPECT_TRUE(ReadDownloadTask(J::array({1, "a", 10, 5, 2, "s", "p"})));
  EXPECT_TRUE(ReadDownloadTask(J::array({"1", "a", "10", "5", "2", "s", "p"})));  // decimal texts
  EXPECT_FALSE(ReadDownloadTask(J::array({1, "a", 10, 5, 2, "s"})));
  EXPECT_FALSE(ReadDownloadTask(J::array({1, 2, 10, 5, 2, "s", "p"})));
  EXPECT_FALSE(ReadDownloadTask(J::array({1, "a", "x", 5, 2, "s", "p"})));
  EXPECT_FALSE(ReadDownloadTask(J::array({1, "a", 10, 5, nullptr, "s", "p"})));
  EXPECT_FALSE(ReadDownloadTask(J::object()));
  EXPECT_FALSE(ReadDownloadTask(J("text")));
}

TEST(PageTexts, DownloadCells) {
  // With 10 MB in all, 4 MB done and 1 MB per second, the remaining 6 MB take 6 seconds. The
  // progress cell carries the size in bytes, and the path loses its trailing backslash.
  TDownloadTask t{1, L"英雄联盟", 1048576 * 10, 1048576 * 4, 1048576, L"下载中", L"E:\\网络游戏\\"};
  struct Case {
    const wchar_t* caption;
    const wchar_t* text;
  } cases[] = {{col::Name, L"英雄联盟"},       {col::Size, L"10.00 MB"},         {col::Done, L"4.00 MB"},
               {col::Speed, L"1,024.00 KB/S"}, {col::Remaining, L"00:00:06"},    {col::Progress, L"10485760"},
               {col::Status, L"下载中"},        {col::ServerPath, L"E:\\网络游戏"}};
  for (const Case& c : cases) EXPECT_EQ(DownloadCellText(t, c.caption, false), c.text) << c.caption;
  EXPECT_EQ(DownloadCellText(t, col::Speed, true), L"");
  // Zero values show as blank cells, not as "0.00", and without a speed no remaining time can be
  // worked out.
  t.Done = 0;
  t.Speed = 0;
  EXPECT_EQ(DownloadCellText(t, col::Done, false), L"");
  EXPECT_EQ(DownloadCellText(t, col::Speed, false), L"");
  EXPECT_EQ(DownloadCellText(t, col::Remaining, false), L"");
  EXPECT_EQ(DownloadCellText(t, col::Progress, false), L"");
}

// Clicking the current column flips the direction and returns an empty text. Clicking another
// returns the caption it replaces and starts descending again. FitTo keeps a caption the list has
// and otherwise falls back to the name column.
TEST(PageSort, StateTransitions) {
  TSortState s;
  EXPECT_EQ(s.Caption(), L"云端更新时间");
  EXPECT_TRUE(s.Descending());
  EXPECT_EQ(s.Click(L"云端更新时间"), L"");
  EXPECT_FALSE(s.Descending());
  EXPECT_EQ(s.Click(L"名称"), L"云端更新时间");
  EXPECT_TRUE(s.Descending());
  EXPECT_EQ(s.FitTo({L"名称", L"大小"}), L"名称");
  s.Click(L"期待值");
  EXPECT_EQ(s.FitTo({L"名称", L"大小"}), L"名称");
}

TEST(PageSort, KeysByRowKind) {
  TSortState s;
  // The two rows are set against each other so that the key in use shows in the result: b leads by
  // the last field, a leads by name when descending.
  TSrvGameData a{L"b", L"", 1, 10, 2, L"", L"", 0, L"", L"-"}, b{L"a", L"", 2, 20, 1, L"", L"", 0, L"", L"7"};
  s.Click(L"网吧点击率");  // "-" counts as -1
  EXPECT_LT(CompareSlaveRows(b, a, s), 0);
  s.Click(L"等级");  // no such key for slave rows: the default, update time
  EXPECT_LT(CompareSlaveRows(a, b, s), 0);
  s.Click(L"未知列");  // unknown caption: by name
  EXPECT_LT(CompareSlaveRows(a, b, s), 0);
  TCloudResData x, y;
  x.ResName = L"abc";
  y.ResName = L"ABD";
  s.Click(L"名称");
  // The second click on the same caption flips to ascending. "abc" then precedes "ABD" only if
  // case is ignored, since by character code "A" comes before "a".
  s.Click(L"名称");  // ascending
  EXPECT_LT(CompareCloudRows(x, y, s), 0);
}

TEST(PageTree, RootsAndCounts) {
  TTreeModel tree;
  tree.Rebuild(true, {L"网络游戏", L"网络游戏2", L"工具"}, {});
  ASSERT_EQ(tree.Roots().size(), 6u);
  EXPECT_EQ(tree.Roots()[0].Children.size(), 0u);
  EXPECT_EQ(tree.Roots()[4].Data, tgNotDownloaded);
  EXPECT_EQ(tree.Roots()[5].Children.size(), 3u);
  EXPECT_TRUE(tree.SetTreeNodeCount(7, L"云端", L""));
  EXPECT_EQ(tree.Roots()[3].Text, L"云端资源(7)");
  // The second count replaces the "(7)" instead of being appended to it.
  EXPECT_TRUE(tree.SetTreeNodeCount(8, L"云端", L""));
  EXPECT_EQ(tree.Roots()[3].Text, L"云端资源(8)");
  EXPECT_FALSE(tree.SetTreeNodeCount(1, L"", L"网络游戏"));  // no root expanded
  tree.Roots()[3].Expanded = true;
  // The caption must match in full, so "网络游戏2" is left alone although it begins with the same
  // text.
  EXPECT_TRUE(tree.SetTreeNodeCount(4, L"", L"网络游戏"));
  // "OtherZero" gives "(0)" to the children that have no count yet and spares the 4 set before;
  // "AllZero" below resets that one too.
  tree.SetTreeNodeCount(0, L"", L"OtherZero");
  EXPECT_EQ(tree.Roots()[3].Children[0].Text, L"网络游戏(4)");
  EXPECT_EQ(tree.Roots()[3].Children[1].Text, L"网络游戏2(0)");
  tree.SetTreeNodeCount(0, L"", L"AllZero");
  EXPECT_EQ(tree.Roots()[3].Children[0].Text, L"网络游戏(0)");
  tree.Rebuild(false, {L"x"}, {L"工具"});
  EXPECT_EQ(tree.Roots()[3].Children.size(), 0u);
  EXPECT_EQ(tree.Roots()[5].Children[0].Text, L"工具");
}

}  // namespace
