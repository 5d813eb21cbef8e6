// The preview reader and the name rules of the add-game and download dialogs.
#include <gtest/gtest.h>

#include <set>

#include "DownloadPreview.h"

namespace {

using nlohmann::json;

// Six elements go in and three come out. Indexes 0, 1 and 5 are read, while 2 (hr as text), 3 (no
// name) and 4 (not an object) are reported by index, so one bad element does not cost the others.
TEST(Preview, ReadsElementsAndSkipsThoseItCannotRead) {
  // The raw literal leaves "\\" doubled for the JSON parser, which halves it; the parsed paths
  // then equal the ordinary literals below.
  const json reply = json::parse(R"([
    {"hr":0,"name":"穿越火线","CataLogName":"网络游戏","ressize":"16986931200","rclass":4,"pathstatus":1,
     "localpaths":"E:\\网络游戏\\穿越火线,F:\\网络游戏\\穿越火线","localver":"133497792000000000","localpri":3},
    {"hr":183,"name":"绝地求生"},
    {"hr":"0","name":"bad hr"},
    {"hr":2},
    7,
    {"hr":0,"name":"sizes as numbers","ressize":1024,"localver":5}
  ])");
  const auto preview = ReadPreview(reply);
  ASSERT_TRUE(preview);
  ASSERT_EQ(preview->items.size(), 3u);
  const TPreviewItem& a = preview->items[0];
  EXPECT_EQ(a.name, L"穿越火线");
  EXPECT_EQ(a.catalog, L"网络游戏");
  EXPECT_EQ(a.size, 16986931200LL);
  EXPECT_EQ(a.rclass, 4);
  EXPECT_EQ(a.pathStatus, 1);
  EXPECT_EQ(a.priority, 3);
  EXPECT_EQ(a.localVersion, 133497792000000000ULL);
  EXPECT_EQ(a.localPaths, L"E:\\网络游戏\\穿越火线,F:\\网络游戏\\穿越火线");
  // A nonzero hr does not make an element unreadable, and absent fields stay unset instead of
  // becoming zero or empty text.
  EXPECT_EQ(preview->items[1].hr, 183);
  EXPECT_FALSE(preview->items[1].localPaths);
  EXPECT_FALSE(preview->items[1].size);
  // Sizes and versions are accepted as digit strings, as in the first element, and as JSON
  // numbers.
  EXPECT_EQ(preview->items[2].size, 1024);
  EXPECT_EQ(preview->items[2].localVersion, 5u);
  // A set makes the check independent of the order of the errors and of several errors for one
  // element.
  std::set<std::size_t> skipped;
  for (const auto& e : preview->errors) skipped.insert(e.index);
  EXPECT_EQ(skipped, (std::set<std::size_t>{2, 3, 4}));
}

// A reply that is not an array gives no result, whereas an empty array is a valid result with no
// items.
TEST(Preview, NoArrayIsNoAnswer) {
  for (const char* text : {"null", "{}", "\"x\"", "3"}) EXPECT_FALSE(ReadPreview(json::parse(text))) << text;
  const auto empty = ReadPreview(json::array());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->items.empty());
}

TEST(Preview, SavePathsSplitAtCommasOnly) {
  // The blank inside the first path survives, and the empty pieces left by the trailing commas are
  // dropped.
  EXPECT_EQ(SplitSavePaths(L"E:\\网络 游戏\\a,F:\\b,,"), (std::vector<std::wstring>{L"E:\\网络 游戏\\a", L"F:\\b"}));
  EXPECT_TRUE(SplitSavePaths(L"").empty());
  EXPECT_EQ(ReplaceDriveRoot(L"E:\\网络游戏\\CS2", L"F:\\"), L"F:\\网络游戏\\CS2");
}

TEST(Names, GameDiskItems) {
  const struct {
    const wchar_t* item;
    wchar_t letter;
  } cases[] = {{L"E:", L'E'}, {L"f", L'F'}, {L"\"G:\\\"", L'G'}, {L"", 0}, {L"1:", 0}};
  for (const auto& c : cases) EXPECT_EQ(DiskLetter(c.item), c.letter) << c.item;
}

// Each forbidden character or tab becomes one underscore, so C:\x gives C__x. Trailing dots and
// blanks are cut, and a name with nothing left becomes "_", so the result is never empty here.
TEST(Names, FileNamesFromGameNamesStayInTheirFolder) {
  const struct {
    const wchar_t* name;
    const wchar_t* file;
  } cases[] = {{L"英雄联盟", L"英雄联盟"}, {L"..\\..\\boot", L".._.._boot"}, {L"C:\\x", L"C__x"},
               {L"a/b*c?d\"e<f>g|h", L"a_b_c_d_e_f_g_h"}, {L"..", L"_"}, {L"", L"_"}, {L"game. ", L"game"},
               {L"tab\tname", L"tab_name"}};
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.name), c.file) << c.name;
}

TEST(Names, NewFolderTakesTheFirstFreeNumber) {
  std::set<std::wstring> existing;
  // The set is captured by reference, so the second call sees the folders assigned after the
  // first.
  auto exists = [&](const std::wstring& p) { return existing.count(p) > 0; };
  EXPECT_EQ(NewFolderPath(L"E:\\g\\", exists), L"E:\\g\\新建文件夹");
  existing = {L"E:\\g\\新建文件夹", L"E:\\g\\新建文件夹 (1)"};
  EXPECT_EQ(NewFolderPath(L"E:\\g\\", exists), L"E:\\g\\新建文件夹 (2)");
}

// LOL2 shares the text of LOL but is a different folder, so a prefix match must end at a
// backslash. The folder itself has no relative name.
TEST(Names, ExecutableRelativeToItsFolder) {
  auto same = [](std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (towlower(a[i]) != towlower(b[i])) return false;
    return true;
  };
  const struct {
    const wchar_t* folder;
    const wchar_t* file;
    const wchar_t* relative;  // nullptr: outside
  } cases[] = {{L"E:\\Games\\LOL", L"e:\\games\\lol\\Game\\lol.exe", L"Game\\lol.exe"},
               {L"E:\\Games\\LOL\\", L"E:\\Games\\LOL\\a.bat", L"a.bat"},
               {L"E:\\Games\\LOL", L"E:\\Games\\LOL2\\a.exe", nullptr},
               {L"E:\\Games\\LOL", L"E:\\Games\\a.exe", nullptr},
               {L"E:\\Games\\LOL", L"E:\\Games\\LOL", nullptr}};
  for (const auto& c : cases) {
    const auto relative = RelativeToFolder(c.folder, c.file, same);
    if (c.relative)
      EXPECT_EQ(relative, std::wstring(c.relative)) << c.file;
    else
      EXPECT_FALSE(relative) << c.file;
  }
}

}  // namespace
