// Error texts, size texts, the game record, the operation-log datagram, and the parsers of the
// online list and the local-disk configuration: tables of cases, no peer needed.
#include <gtest/gtest.h>

#include <windows.h>

#include "ErrorTexts.h"
#include "FileHelpers.h"
#include "GameDiskConfig.h"
#include "OnlineListText.h"
#include "OpLogText.h"
#include "Publicfun.h"

namespace {

// Expected texts are fetched at run time because they vary with the system's language. Inserts are
// ignored since no arguments are passed, and an unknown code yields n = 0 and so an empty string.
std::wstring SystemText(DWORD code) {
  wchar_t buffer[401] = {};
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                 400, nullptr);
  return std::wstring(buffer, n);
}

TEST(ErrorTexts, DownloadCodes) {
  EXPECT_EQ(DownloadErrorText(0xA000F000u + 1), L"UNKNOWN_ERROR");
  EXPECT_EQ(DownloadErrorText(0xA000F000u + 15), L"快照或文件系统损坏");
  EXPECT_EQ(DownloadErrorText(0xA000F000u + 31), L"REQUEST_ABORTED");
  // Offset 0 has a form of its own, with the code in hexadecimal, while codes past the table are
  // shown in decimal.
  EXPECT_EQ(DownloadErrorText(0xA000F000u), L"UnDefine Error Code:A000F000");
  // One past the table is a plain code: parenthesised decimal, then whatever the system has.
  EXPECT_EQ(DownloadErrorText(0xA000F000u + 32), L"(2684416032)" + SystemText(0xA000F000u + 32));
  EXPECT_EQ(DownloadErrorText(5), L"(5)" + SystemText(5));
  // Without this check, the comparison above would also pass if the system had no text for code 5
  // and both sides ended after the parenthesis.
  EXPECT_FALSE(SystemText(5).empty());
}

TEST(ErrorTexts, KavoNetCodes) {
  EXPECT_EQ(KavoNetErrorText(0xE0010001u), L"KVN_ERROR_ERROR");
  EXPECT_EQ(KavoNetErrorText(0xE00101F6u), L"资源快照损坏 请尝试修复更新 KVN_ERROR_BAD_RES_SNAPSHOT");
  // This code has no description in front of its name, yet the separating space stays.
  EXPECT_EQ(KavoNetErrorText(0xE0010193u), L" KVN_ERROR_END_OF_FILE");
  EXPECT_EQ(KavoNetErrorText(0xE0010258u), L"网络连接不稳定 KVN_ERROR_INFERIOR_CONNECTION");
  // Inside the range without a text, below and above it: the shared code form.
  for (const std::uint32_t code : {0xE0010002u, 0xE0010000u, 0xE0010259u, 5u}) {
    // The code is printed as unsigned decimal, so 0xE0010002 gives (3758161922) and not a negative
    // number.
    EXPECT_EQ(KavoNetErrorText(code), L"(" + std::to_wstring(code) + L")" + SystemText(code)) << code;
  }
  EXPECT_EQ(SysErrorText(2), L"(2)" + SystemText(2));
}

// Automatic units start at KB, so 1023 bytes is 0.999 KB and rounds to 1.00. 10 GB would be 10,240
// MB, too large for the MB form, and so shows as 10.00 GB. The LL suffixes keep the products from
// overflowing int.
TEST(FormatSize, Table) {
  struct Case {
    int unit;
    bool withUnit;
    std::int64_t size;
    const wchar_t* text;
  } cases[] = {
      {suAuto, true, 0, L"0.00 KB"},
      {suAuto, true, 1023, L"1.00 KB"},
      {suAuto, true, 10239 * 1024, L"10.00 MB"},  // 9,999.99 KB is the most KB shows
      {suAuto, true, 9999 * 1024, L"9,999.00 KB"},
      {suAuto, false, 5LL * 1073741824, L"5,120.00"},  // 5,120 MB is below 10,000
      {suAuto, false, 10LL * 1073741824, L"10.00"},
      {suAuto, true, 20000LL * 1099511627776LL, L"20,000.00 TB"},  // nothing above TB
      {suMB, true, 0, L"0.00 MB"},
      {suGB, true, 1610612736, L"1.50 GB"},
      {suKB, false, 1536, L"1.50"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSize(c.unit, c.withUnit, c.size), c.text) << c.size;
}

TEST(GameRec, LevelAndRunModeNames) {
  EXPECT_EQ(GameLevelName(0), L"最低");
  EXPECT_EQ(GameLevelName(3), L"一般");
  EXPECT_EQ(GameLevelName(9), L"最热");
  EXPECT_STREQ(kRunPatternNames[rpVirtualDisk], L"虚拟盘运行");
}

TEST(GameRec, GroupRunPatterns) {
  TGameRec game;
  game.SetGroupRunPatternStr(L"2:1,1:2");
  ASSERT_EQ(game.GroupRunPattern().Count(), 2);
  // Each entry is group:mode. Group 1 was written second but comes first here, so the entries are
  // kept sorted and not in input order.
  EXPECT_EQ(game.GroupRunPattern()[0], L"1:2");
  EXPECT_EQ(game.RunPatterns(), RunPatternBit(rpLocalDisk) | RunPatternBit(rpVirtualDisk));
  EXPECT_EQ(game.RunPatternsShow(), L"本地|虚拟盘");
  EXPECT_TRUE(game.IsGeekGame());

  // The same text again changes nothing, even after the derived flag was moved.
  game.SetGroupRunPatternStr(L"2:1,1:2");
  EXPECT_TRUE(game.IsGeekGame());

  game.SetGroupRunPatternStr(L"3:x");  // a mode that is no number counts as auto
  EXPECT_EQ(game.RunPatternsShow(), L"自动");
  EXPECT_FALSE(game.IsGeekGame());

  game.SetGroupRunPatternStr(L"");
  // With no entries the set of modes is still not empty: it holds the auto bit.
  EXPECT_EQ(game.RunPatterns(), RunPatternBit(rpAuto));
  EXPECT_EQ(game.GroupRunPattern().Count(), 0);
}

TEST(GameRec, StartFileAndSource) {
  TGameRec game;
  EXPECT_EQ(game.ResFrom(), L"云端资源");
  game.SetInstDir(L"D:\\Games\\LOL");
  game.SetExeFile(L"d:\\games\\lol\\bin\\client.exe");
  // The install folder is cut off without regard to case, leaving a relative path. FullExeFile
  // joins it to the folder again, using the folder's own spelling.
  EXPECT_EQ(game.ExeFile(), L"bin\\client.exe");
  EXPECT_EQ(game.FullExeFile(), L"D:\\Games\\LOL\\bin\\client.exe");

  game.SetCategory(L"单机游戏");
  EXPECT_EQ(game.ResFrom(), L"网友提供");
  game.SetOrigin(1);
  EXPECT_EQ(game.ResFrom(), L"本地提供");
  game.SetPublishState(4);
  EXPECT_EQ(game.ResFrom(), L"本地提供*");

  TGameRec copy;
  copy.SetGroupRunPatternStr(L"1:1");
  // The copy starts with a run pattern and no folder, so the matching full path below can only
  // come from Assign.
  copy.Assign(game);
  EXPECT_EQ(copy.FullExeFile(), game.FullExeFile());
  EXPECT_EQ(copy.ResFrom(), L"本地提供");  // the publishing state is not copied
}

TEST(GameRec, LastRunTime) {
  TGameRec game;
  // In UTC this moment is still 2023-11-14 22:13, so the expected date also shows that the value
  // is converted to local time. Zero means no run and gives an empty text, not a date in 1970.
  game.SetLastRunTime(1700000000);  // 2023-11-15 06:13 in Shanghai
  EXPECT_EQ(game.LastRunTimeStr(), L"2023-11-15");
  game.SetLastRunTime(0);
  EXPECT_EQ(game.LastRunTimeStr(), L"");
}

TEST(GameRec, GroupNames) {
  TStringList groups;
  groups.Add(L"一楼=1");
  groups.Add(L"二楼=2");
  TGameRec game;
  game.SetGroupRunPatternStr(L"2:1,1:1,3:2");
  // Only groups in local-disk mode (1) are named. Group 3 uses mode 2 and is left out, but it is
  // missing from the group list, so the next check reports a removed group.
  EXPECT_EQ(RunPatternGroupNames(groups, game), L"一楼|二楼");
  EXPECT_TRUE(HasRemovedGroups(groups, game.GroupRunPattern()));

  game.SetGroupRunPatternStr(L"9:1");  // local-disk entries of deleted groups only
  // A local-disk entry exists but no name can be found for it, so the text asks for a new
  // assignment. With no local-disk entry, as in the next case, the text is empty.
  EXPECT_EQ(RunPatternGroupNames(groups, game), L"请重新分配");
  game.SetGroupRunPatternStr(L"1:2");
  EXPECT_EQ(RunPatternGroupNames(groups, game), L"");
  EXPECT_FALSE(HasRemovedGroups(groups, game.GroupRunPattern()));
  EXPECT_FALSE(HasRemovedGroups(groups, TStringList()));
}

TEST(OperationLog, LineQuotesOnlyFieldsThatNeedIt) {
  const std::wstring line = oplog::BuildLine({1700000000, 1, L"资源更新服务", L"磁盘[D:],\"坏\"", 1});
  // The comma and quotes in the text cause the whole logtext=... field to be quoted, name
  // included. Inner quotes are doubled, so the field ends in three: two for the inner quote and
  // one that closes the field.
  EXPECT_EQ(line, L"action=addlog,time=1700000000,actiontype=1,logtype=资源更新服务,"
                  L"\"logtext=磁盘[D:],\"\"坏\"\"\",loglevel=1");
}

// A reply counts when one of its comma-separated fields, after unquoting, equals param=succed in
// any case. The match covers the whole field: param=succeded starts the same way and is refused.
TEST(OperationLog, Acknowledgement) {
  struct Case {
    const wchar_t* reply;
    bool ack;
  } cases[] = {
      {L"param=succed", true},       {L"result=1,PARAM=SUCCED", true}, {L"\"param=succed\"", true},
      {L"succed", false},            {L"param=failed", false},         {L"", false},
      {L"param=succeded", false},    {L"params=succed", false},
  };
  for (const Case& c : cases) EXPECT_EQ(oplog::IsAcknowledgement(c.reply), c.ack) << c.reply;
}

// The counter is at offset 0 and the text length at offset 8. A negative length gives no text, and
// one above 2036 is cut to 2036, so 2037 and 0x7fffffff both yield 2036 characters. A 4-byte view
// has no room for the length and yields none.
TEST(OnlineList, BlockLengthIsChecked) {
  std::vector<std::uint8_t> view(onlinelist::kViewSize, 'x');
  auto put = [&](size_t at, std::int32_t v) { memcpy(view.data() + at, &v, 4); };
  put(0, 7);
  struct Case {
    std::int32_t length;
    size_t expected;
  } cases[] = {{5, 5}, {0, 0}, {-1, 0}, {2036, 2036}, {2037, 2036}, {0x7fffffff, 2036}};
  for (const Case& c : cases) {
    put(8, c.length);
    const onlinelist::Block block = onlinelist::ReadBlock(view.data(), view.size());
    EXPECT_EQ(block.counter, 7);
    EXPECT_EQ(block.text.size(), c.expected) << c.length;
  }
  EXPECT_EQ(onlinelist::ReadBlock(view.data(), 4).text.size(), 0u);
}

TEST(OnlineList, Addresses) {
  const auto list = onlinelist::ParseAddresses(
      L"SVR1=192.168.1.2, 10.0.0.2\r\nSVR2=\nNOEQUALS 1.1.1.1\rSVR3=10.0.0.2,\"1.2.3.4 \"\nSVR4=ABC,abc");
  const std::vector<std::wstring> expected = {L"1.2.3.4 ", L"10.0.0.2", L"192.168.1.2", L"ABC"};
  EXPECT_EQ(list, expected);
  EXPECT_TRUE(onlinelist::ContainsAddress(list, L"abc"));
  EXPECT_FALSE(onlinelist::ContainsAddress(list, L"1.1.1.1"));
}

// The type is the second comma-separated field, and a quoted "D,1" counts as one field. A missing
// field gives nullopt, while one that is no number or does not fit an int gives 260.
TEST(GameDiskConfig, ServiceType) {
  struct Case {
    const wchar_t* value;
    std::optional<int> type;
  } cases[] = {
      {L"D,0,x", 0},       {L"D,5", 5},          {L"\"D,1\",2", 2}, {L"D,abc", 260},
      {L"D,99999999999", 260}, {L"D", std::nullopt}, {L"", std::nullopt}, {L"D, 2", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(gamedisk::ServiceType(c.value), c.type) << c.value;
}

}  // namespace
