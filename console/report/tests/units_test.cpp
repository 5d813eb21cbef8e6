// The usage report's pure parts: URL encoding, the request target, the machine record's texts,
// the report clock and the first-run state.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <vector>

#include "DSSubmitAgent.h"
#include "IPHelperMac.h"
#include "KSGlobalParams.h"
#include "NetUtils.h"
#include "PjSysUtils.h"
#include "UsageReport.h"
#include "VeloraUtils.h"
#include "WininetRoutine.h"
#include "base/IniFiles.h"

namespace {

// One input with the expected output of both encoders.
struct EncodeCase {
  const wchar_t* text;
  const wchar_t* whole;  // UrlEncodeGBK
  const wchar_t* value;  // UrlEncodeValueGBK
};

TEST(UrlEncodeGBK, Table) {
  // The two encoders differ only on the separators: in "a=b&c?d/e:f" the whole-text form keeps "="
  // and "&", while the value form writes %3D and %26; "?", "/" and ":" pass through both. A
  // Chinese character takes two GBK bytes, so three of them become six escapes.
  const std::vector<EncodeCase> cases = {
      {L"abcXYZ019-_.!*'()+$;@", L"abcXYZ019-_.!*'()+$;@", L"abcXYZ019-_.!*'()+$;@"},
      {L"a=b&c?d/e:f", L"a=b&c?d/e:f", L"a%3Db%26c?d/e:f"},
      {L"my pc", L"my%20pc", L"my%20pc"},
      {L" ,<>#\"{}%~|\\^[]`", L"%20%2C%3C%3E%23%22%7B%7D%25%7E%7C%5C%5E%5B%5D%60",
       L"%20%2C%3C%3E%23%22%7B%7D%25%7E%7C%5C%5E%5B%5D%60"},
      {L"\t\x1F\x7F\xE9", L"%09%1F%7F%E9", L"%09%1F%7F%E9"},
      {L"中网咖", L"%D6%D0%CD%F8%BF%A7", L"%D6%D0%CD%F8%BF%A7"},
      {L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UrlEncodeGBK(c.text), c.whole) << c.text;
    EXPECT_EQ(UrlEncodeValueGBK(c.text), c.value) << c.text;
  }
}

TEST(ParseUrlPort, Table) {
  struct Case {
    const wchar_t* url;
    const wchar_t* host;
    int port;
  };
  // Without text on both sides of the colon the input stays whole as the host, so "host:" keeps
  // its colon. "host:abc" does split, but its port falls back to 80.
  for (const Case& c : std::vector<Case>{{L"report.example:8888", L"report.example", 8888},
                                         {L"host", L"host", 80},
                                         {L"host:", L"host:", 80},
                                         {L":8888", L":8888", 80},
                                         {L"host:abc", L"host", 80},
                                         {L"127.0.0.3:8888", L"127.0.0.3", 8888}}) {
    std::wstring host;
    // Zero is not a valid result, so a port that is left unset fails the comparison.
    int port = 0;
    ParseUrlPort(c.url, host, port);
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
  }
}

TEST(ReportObject, ExactTextAndValuesCannotAddParameters) {
  // The group id and the computer name are encoded as values, while the product and the trailing
  // event text go in with their separators intact. So "1&mq=x" becomes "1%26mq%3Dx" and cannot add
  // a second mq parameter.
  TSendDataBySelfParam m;
  m.sMac = L"0011223344AB";
  m.sPcName = L"前台 PC";
  m.sBootId = L"6B9B8D79ED5CDF7B251FC7D4F683B87B";
  EXPECT_EQ(BuildReportObject(L"1001", L"kv_reshelper", L"first_run=0&event=2&dt=1200&t=600", m),
            L"opt=put&mq=kv_reshelper&data=gid=1001&mac=0011223344AB&pcname=%C7%B0%CC%A8%20PC"
            L"&bootid=6B9B8D79ED5CDF7B251FC7D4F683B87B&first_run=0&event=2&dt=1200&t=600");
  // A group id or computer name holding "&" or "=" stays inside its own parameter.
  m.sPcName = L"a&opt=del";
  EXPECT_EQ(BuildReportObject(L"1&mq=x", L"kv_reshelper", L"first_run=1&event=1&dt=0&t=0", m),
            L"opt=put&mq=kv_reshelper&data=gid=1%26mq%3Dx&mac=0011223344AB&pcname=a%26opt%3Ddel"
            L"&bootid=6B9B8D79ED5CDF7B251FC7D4F683B87B&first_run=1&event=1&dt=0&t=0");
}

TEST(MachineRecord, BootIdAndBootTimeText) {
  // The expected id is 32 hexadecimal digits made from the three texts, so a change in how they
  // are joined or hashed breaks this line.
  EXPECT_EQ(MakeBootId(L"G", L"M", L"T"), L"6B9B8D79ED5CDF7B251FC7D4F683B87B");
  // 2024-03-05 01:02:03.004 UTC is 09:02:03.004 in Shanghai; no leading zeros.
  SYSTEMTIME utc{2024, 3, 2, 5, 1, 2, 3, 4};
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
  // The text runs from milliseconds up to hours, then day, month and year: 4 ms, 3 s, 2 min and
  // hour 1 + 8 = 9, then 5/3/2024.
  EXPECT_EQ(FormatBootTime(ft), L"4:3:2:9-5/3/2024");
}

TEST(MachineRecord, SystemFacts) {
  const std::wstring mac = IpHlp_GetAdaptersInfo_GetMac();
  // A machine may have no usable adapter, so an empty address is accepted; otherwise it must be 12
  // upper-case hexadecimal digits without separators.
  if (!mac.empty()) {
    EXPECT_EQ(mac.size(), 12u);
    EXPECT_EQ(mac.find_first_not_of(L"0123456789ABCDEF"), std::wstring::npos) << mac;
  }
  const std::wstring name = GetPcName();
  EXPECT_FALSE(name.empty());
  // Fifteen characters is the limit of a NetBIOS computer name.
  EXPECT_LE(name.size(), 15u);

  SendDataBySelfPrarmInitial();
  // This is a copy, not a reference, because the second call below works on the same global
  // record.
  const TSendDataBySelfParam first = SendDataBySelfParam;
  EXPECT_TRUE(first.filled);
  // The boot id must be derivable from the other fields of the same record.
  EXPECT_EQ(first.sBootId, MakeBootId(first.sGid, first.sMac, first.sBootTime));
  // Within ten minutes the record is not filled again.
  SendDataBySelfPrarmInitial();
  EXPECT_EQ(SendDataBySelfParam.TimeStamp, first.TimeStamp);
}

TEST(GetGID, ReadsTheRegistryValue) {
  HKEY key = nullptr;
  // The key is created in the 64-bit view because GetGID reads that one; a 32-bit process would
  // otherwise write to the redirected view. Writing under HKEY_LOCAL_MACHINE needs elevated
  // rights.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Dravsen", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t gid[] = L"G-4711";
  // The size is in bytes and includes the terminator: 7 characters of 2 bytes make 14.
  RegSetValueExW(key, L"GID", 0, REG_SZ, reinterpret_cast<const BYTE*>(gid), sizeof gid);
  EXPECT_EQ(GetGID(), L"G-4711");
  RegDeleteValueW(key, L"GID");
  // The key itself still exists here, so this covers a missing value and not a missing key.
  EXPECT_EQ(GetGID(), L"");
  RegCloseKey(key);
}

TEST(FirstSetupState, TrueOnlyTheFirstTime) {
  // Other test programs keep settings in the same file: remove only this key.
  const std::wstring file = KSGlobalParams::DeploymentConfigFile(GlobalParams().AppPath());
  if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) TIniFile(file).DeleteKey(L"appstate", L"state");
  // The first call answers true and stores the state, so the second answers false. Reading the
  // file afresh below shows that the state is on disk and not only in memory.
  EXPECT_TRUE(GetFirstSetupState());
  EXPECT_FALSE(GetFirstSetupState());
  EXPECT_EQ(TMemIniFile(file).ReadString(L"appstate", L"state", L""), L"enabled");
}

// The report timer with a fake clock, group id and sender.
class UsageReportTest : public ::testing::Test {
 protected:
  // The clock, group id, first-run state and sender are replaced by functions that read the
  // fixture's fields at each call, so a test moves time just by assigning to now.
  void SetUp() override {
    report.tickCount = [this] { return now; };
    report.getGid = [this] {
      ++gidCalls;
      return gid;
    };
    // Hands out the set value once and false from then on, as GetFirstSetupState does.
    report.firstSetupState = [this] { return std::exchange(firstSetup, false); };
    report.send = [this](const std::wstring& g, const std::wstring& product, const std::wstring& data) {
      sent.push_back(g + L"|" + product + L"|" + data);
      return true;
    };
  }
  TUsageReport report;
  std::uint32_t now = 0;
  std::wstring gid;
  bool firstSetup = false;
  int gidCalls = 0;
  std::vector<std::wstring> sent;
};

TEST_F(UsageReportTest, WithoutGroupIdTicksEveryMinuteAndSendsNothing) {
  report.Start();
  // While the id is unknown the timer comes back after one minute instead of ten, and it asks for
  // the id again each time.
  EXPECT_EQ(report.Tick(), 60000u);
  EXPECT_EQ(report.Tick(), 60000u);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(gidCalls, 2);
  EXPECT_TRUE(report.FFirstSend);
  gid = L"1001";
  now = 125000;
  EXPECT_EQ(report.Tick(), 600000u);
  ASSERT_EQ(sent.size(), 1u);
  // The report covers the whole time since Start, including the ticks without an id: 125000 ms
  // gives 125 seconds. It is still event 1, because nothing had been sent before.
  EXPECT_EQ(sent[0], L"1001|kv_reshelper|first_run=0&event=1&dt=125&t=125");
  EXPECT_EQ(gidCalls, 3);
  report.Tick();
  EXPECT_EQ(gidCalls, 3);  // known once, asked no more
}

TEST_F(UsageReportTest, EventsFirstRunAndClock) {
  gid = L"7";
  firstSetup = true;
  now = 5000;
  report.Start();
  // With Start at 5000, dt counts whole seconds since Start and t those since the last report. The
  // third tick, at 1200900 ms, gives dt=1200, and 1200900 - 600400 = 600500 ms gives t=600;
  // fractions are cut off.
  now = 5000 + 1;
  report.Tick();
  now = 5000 + 600400;
  report.Tick();
  now = 5000 + 1200900;
  report.Tick();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], L"7|kv_reshelper|first_run=1&event=1&dt=0&t=0");
  EXPECT_EQ(sent[1], L"7|kv_reshelper|first_run=0&event=2&dt=600&t=600");
  EXPECT_EQ(sent[2], L"7|kv_reshelper|first_run=0&event=2&dt=1200&t=600");
}

TEST_F(UsageReportTest, FailingStepKeepsTheTimerAndTheNextTickReports) {
  gid = L"7";
  report.Start();
  report.firstSetupState = []() -> bool { throw std::runtime_error("settings file is read-only"); };
  // Tick swallows the exception and keeps its normal interval. Nothing was sent, so the first-send
  // flag stays up and the next report is again event 1.
  EXPECT_EQ(report.Tick(), 600000u);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(report.FFirstSend);
  report.firstSetupState = [] { return false; };
  EXPECT_EQ(report.Tick(), 600000u);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], L"7|kv_reshelper|first_run=0&event=1&dt=0&t=0");
}

TEST_F(UsageReportTest, TickCountWrapAround) {
  gid = L"7";
  now = 0xFFFFFFFFu - 299999;  // 300 s before the wrap
  report.Start();
  // Unsigned subtraction carries across the wrap: 300000 ms before it and 300000 ms after it make
  // 600 seconds.
  now = 300000;  // 300 s after it
  report.Tick();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], L"7|kv_reshelper|first_run=0&event=1&dt=600&t=600");
  // The start comes first: 0x100 up to the wrap and 0x100 beyond it make 0x200.
  EXPECT_EQ(TickDuration(0xFFFFFF00u, 0x100u), 0x200u);
}

}  // namespace
