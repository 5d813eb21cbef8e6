/*
 * Checks the speed model on literal texts, without a window or a service. The parsers are tested
 * by tables of input and expected result, with the input added to the failure message. The row
 * tests then run SetClients, Rebuild and SortBy together and read the outcome through Row and
 * SpeedCellText. The range test and the row test share kLimits, so a change to its numbers affects
 * the expectations of both.
 */
#include <gtest/gtest.h>

#include "SpeedModel.h"
#include "base/StringList.h"

namespace {

// Splits the text into the NAME=VALUE lines that Rebuild reads by index.
TStringList Lines(const wchar_t* text) {
  TStringList lines;
  lines.SetText(text);
  return lines;
}

// Each side of the bar fails on its own: in "1|2|3" the upload is still 1 while "2|3" is
// unreadable and gives 0. The value 9000000000 needs more than 32 bits.
TEST(SpeedLines, UploadBeforeTheBarDownloadAfterIt) {
  struct Case {
    const wchar_t* value;
    int64_t up, down;
  } cases[] = {
      {L"2048|10240", 2048, 10240},
      {L"10240", 0, 10240},  // no bar: all of it is download
      {L"|512", 0, 512},
      {L"x|y", 0, 0},
      {L"1|2|3", 1, 0},
      {L"", 0, 0},
      {L"9000000000|1", 9000000000LL, 1},
  };
  for (const Case& c : cases) {
    const auto [up, down] = ParseSpeedPair(c.value);
    EXPECT_EQ(up, c.up) << c.value;
    EXPECT_EQ(down, c.down) << c.value;
  }
}

TEST(SpeedLines, AddressesAsHostOrderNumbers) {
  struct Case {
    const wchar_t* ip;
    std::optional<uint32_t> number;
  } cases[] = {
      {L"192.168.10.101", 0xC0A80A65u}, {L"0.0.0.0", 0u}, {L"255.255.255.255", 0xFFFFFFFFu},
      {L"", std::nullopt},              {L"192.168.1", std::nullopt}, {L"192.168.1.1.1", std::nullopt},
      {L"256.1.1.1", std::nullopt},     {L"1..1.1", std::nullopt},    {L"a.b.c.d", std::nullopt},
      {L"1.1.1.1 ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(IpToNumber(c.ip), c.number) << c.ip;
}

// The cafe's two rooms as the service writes them: 192.168.10.100-149 and .150-.250 (the upper
// range beyond 2^31 written as the signed twin of the number).
constexpr const wchar_t* kLimits =
    L"[spdsetup]\r\nenabled=1\r\nipspdlimitenabled=1\r\n"
    L"[room1]\r\nBeginIp=3232238180\r\nEndIp=3232238229\r\nMaxUpload=2048\r\nMaxDownload=10240\r\n"
    L"[room2]\r\nBeginIp=-1062729066\r\nEndIp=-1062728966\r\nMaxUpload=1024\r\nMaxDownload=5120\r\n";

TEST(SpeedLimits, RangesCompareAsUnsignedAddresses) {
  const TSpeedLimitSettings settings = TSpeedLimitSettings::Parse(kLimits);
  ASSERT_TRUE(settings.enabled);
  // Three, because the settings section counts as a range beside the two rooms.
  ASSERT_EQ(settings.ranges.size(), 3u);
  struct Case {
    const wchar_t* ip;
    int64_t download;  // -1: no range
  } cases[] = {
      {L"192.168.10.100", 10240}, {L"192.168.10.149", 10240}, {L"192.168.10.150", 5120},
      {L"192.168.10.250", 5120},  {L"192.168.10.251", -1},    {L"10.0.0.1", -1},
      // The settings section's own range is 0-0: a client without an address must not land in it.
      {L"", -1},                  {L"not-an-ip", -1},
  };
  for (const Case& c : cases) {
    const TSpeedLimitSettings::Range* range = settings.Match(c.ip);
    // -1 stands for no match, since 0 is a valid download limit.
    EXPECT_EQ(range ? range->download : -1, c.download) << c.ip;
  }
}

// The one range covers every address, so a null result can only come from the switches. The last
// setup leaves both keys out, which reads as 0.
TEST(SpeedLimits, DisabledLimitsApplyToNobody) {
  for (const wchar_t* setup : {L"enabled=1\r\nipspdlimitenabled=0\r\n", L"enabled=0\r\nipspdlimitenabled=1\r\n", L""}) {
    const TSpeedLimitSettings settings = TSpeedLimitSettings::Parse(
        std::wstring(L"[spdsetup]\r\n") + setup + L"[a]\r\nBeginIp=0\r\nEndIp=4294967295\r\nMaxUpload=1\r\nMaxDownload=1\r\n");
    EXPECT_FALSE(settings.enabled) << setup;
    EXPECT_EQ(settings.Match(L"192.168.10.101"), nullptr) << setup;
  }
}

// One client per situation: AA-01 has a temporary limit, AA-02 only its room's, AA-03 a name but
// no address, and AA-09 is not in the client list. The speed line "aa-02" is in lower case to show
// that MACs match regardless of case.
TEST(SpeedRows, NamesLimitsAndTemporaryOverride) {
  SpeedModel model;
  model.SetClients({{L"AA-01", L"KF001"}, {L"AA-02", L"KF002"}, {L"AA-03", L"KF003"}},
                   {{L"AA-01", L"192.168.10.101"}, {L"AA-02", L"192.168.10.160"}, {L"AA-03", L""}});
  const bool unknown = model.Rebuild(Lines(L"AA-01=2048|3072\r\naa-02=512\r\nAA-03=0|0\r\nAA-09=1|1\r\n"),
                                     TSpeedLimitSettings::Parse(kLimits), Lines(L"AA-01=4096|8192\r\n"));
  EXPECT_TRUE(unknown);  // AA-09 has no name yet
  ASSERT_EQ(model.RowCount(), 4);
  const TSpeedData& a = model.Row(0);
  EXPECT_EQ(a.ComputerName, L"KF001");
  // The address .101 lies in the first room, whose 2048 and 10240 would apply without the
  // temporary line.
  EXPECT_EQ(a.UpLoadLimit, 4096);  // the temporary limit wins over the room's
  EXPECT_EQ(a.DownLoadLimit, 8192);
  const TSpeedData& b = model.Row(1);
  EXPECT_EQ(b.ComputerName, L"KF002");
  EXPECT_EQ(b.UpLoad, 0);
  EXPECT_EQ(b.DownLoad, 512);
  // From the second room, as .160 lies in its range; the speed line without a bar filled only the
  // download.
  EXPECT_EQ(b.DownLoadLimit, 5120);
  EXPECT_EQ(model.Row(2).DownLoadLimit, 0);  // no address, no range
  EXPECT_EQ(model.Row(3).ComputerName, L"");

  // 2048 / 1024 is shown with one decimal, whereas the limit 4096 below is shown as a whole
  // number.
  EXPECT_EQ(SpeedCellText(a, scUpload), L"2.0");
  EXPECT_EQ(SpeedCellText(a, scDownload), L"3.0");
  EXPECT_EQ(SpeedCellText(b, scDownload), L"0.5");
  EXPECT_EQ(SpeedCellText(a, scUploadLimit), L"4");
  EXPECT_EQ(SpeedCellText(b, scDownloadLimit), L"5");

  // The names from SetClients are still in place, so the second Rebuild finds AA-01 and reports
  // nothing unknown.
  EXPECT_FALSE(model.Rebuild(Lines(L"AA-01=1|1\r\n"), {}, Lines(L"")));
}

// Three sorts follow the shared direction: ascending, descending, then ascending again although
// the column has changed. The upload order is 5, 300, 9000000000.
TEST(SpeedRows, FirstClickSortsAscending) {
  SpeedModel model;
  model.SetClients({{L"A", L"kf2"}, {L"B", L"KF1"}, {L"C", L"kf3"}}, {});
  model.Rebuild(Lines(L"A=300|1\r\nB=9000000000|2\r\nC=5|3\r\n"), {}, Lines(L""));
  model.SortBy(scUpload);
  EXPECT_EQ(model.Row(0).Mac, L"C");
  EXPECT_EQ(model.Row(2).Mac, L"B");  // 64-bit speeds
  model.SortBy(scUpload);
  EXPECT_EQ(model.Row(0).Mac, L"B");
  model.SortBy(scName);
  EXPECT_EQ(model.Row(0).ComputerName, L"KF1");  // without regard to case
}

// Whole numbers are multiplied by 1024, so 20 gives 20480, and blanks around the number are
// dropped. "0" gives the same result as 无限制. The last entry consists of digits only but does not
// fit 32 bits, so it is refused by the conversion.
TEST(SpeedLimitDialog, Choices) {
  struct Case {
    const wchar_t* text;
    std::optional<int64_t> limit;
  } cases[] = {
      {L"无限制", 0}, {L"1", 1024}, {L"20", 20480}, {L" 5 ", 5120}, {L"0", 0},
      {L"-1", std::nullopt}, {L"abc", std::nullopt}, {L"", std::nullopt}, {L"1.5", std::nullopt},
      {L"99999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLimitChoice(c.text), c.limit) << c.text;
}

}  // namespace
