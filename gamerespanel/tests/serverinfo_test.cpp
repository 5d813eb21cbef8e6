// Per-server objects against the suite stand-in's virtual-disk servers on 127.0.0.3 ("vds2",
// fixtures/vds2.json) and 127.0.0.4 ("vds3", defined per test).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

#include "LogDebug.h"
#include "OnlineBlock.h"
#include "OnlineStateUtils.h"
#include "ServerInfoHelper.h"
#include "StandinControl.h"
#include "base/FileSystem.h"
#include "base/Stream.h"

using testing_suite::StandinControl;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const wchar_t* kSlave = L"127.0.0.3";
constexpr const wchar_t* kSpare = L"127.0.0.4";

class ServerInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { StandinControl::Reset(); }

  // Sets the host and nothing else, so the port keeps its default. The tests use the object
  // straight away, without an explicit connect.
  static std::unique_ptr<TKAVOSerInfo> At(const wchar_t* host) {
    auto s = std::make_unique<TKAVOSerInfo>();
    s->SetHostname(host);
    return s;
  }
  // Gives "vds3" a new information reply, wrapped in "result". It reaches objects made for kSpare;
  // a later call replaces the reply, which is how a test changes the server between two reads.
  static void DefineInfo(const nlohmann::json& info) {
    StandinControl::Define("vds3", "TVDSSrvMethods.GetServerInfo", nlohmann::json::array(), "json",
                           {{"result", info}});
  }
};

TEST_F(ServerInfoTest, ReadsTheInformationReply) {
  auto s = At(kSlave);
  // The wide error text is narrowed character by character for the failure message, so text
  // outside ASCII does not survive.
  ASSERT_TRUE(s->UpdateInfomation()) << std::string(s->LastErrorMsg.begin(), s->LastErrorMsg.end());
  EXPECT_EQ(s->Name, L"SLAVE-01");
  EXPECT_EQ(s->VersionInfo, L"3.2.1.8");
  EXPECT_EQ(s->FServerVersion, 1);  // no "jsonver"
  EXPECT_EQ(s->Totalmemory, L"16384MB");
  EXPECT_EQ(s->FFreeMemory, 9000u);
  // The reply counts in megabytes and the field in bytes. 2048 * 1048576 is 2^31, one more than an
  // int can hold, hence the LL.
  EXPECT_EQ(s->FGlobalGameCache, 2048LL * 1048576);
  EXPECT_EQ(s->IPs.Count(), 2);
  EXPECT_FALSE(s->IsMaster());
  ASSERT_EQ(s->WriteBackList.Count(), 1);
  EXPECT_EQ(s->WriteBackList.Objects(0).Path, L"F:\\WriteBack");

  // Disk records are keyed by "name" and read their Name from "Name": one lookup for both.
  ASSERT_EQ(s->LocalDisks.Count(), 4);
  const TLocalDiskInfo& d = s->LocalDisks.Objects(0);
  EXPECT_EQ(d.Name, L"D");
  EXPECT_EQ(d.DiskTypeName(), L"普通游戏盘");
  // The text shows used and total megabytes; the number behind it is in bytes, so 100 MB is
  // 104857600.
  EXPECT_EQ(d.PhyCacheInfo, L"100 MB|  512 MB");
  EXPECT_EQ(d.NewData.PhyCache.Used, 100LL * 1048576);
  EXPECT_EQ(d.CacheState(), TLocalDiskInfo::csMinimum);
  EXPECT_EQ(s->LocalDisks.Objects(1).DiskTypeName(), L"SSD游戏盘");
  EXPECT_EQ(s->LocalDisks.Objects(1).DiskFlag, 1);
  EXPECT_EQ(s->LocalDisks.Objects(2).DiskType(), TLocalDiskInfo::dtImage);
  EXPECT_EQ(s->LocalDisks.Objects(3).DiskTypeName(), L"游戏同步盘");
  // Of the four disks, the image disk alone is listed, with a colon after its letter.
  EXPECT_EQ(s->FImageDiskLabels, L"F:");
  EXPECT_TRUE(s->FIsGameSrv);

  // The image is named after its member; restore points come ordered along their parents.
  ASSERT_EQ(s->VimgLst.Count(), 1);
  const TVtlimgInfo& image = s->VimgLst.Objects(0);
  EXPECT_EQ(image.Name, L"Win10");
  EXPECT_TRUE(image.IsUEFIImage);
  ASSERT_EQ(image.RestorePointList.Count(), 3);
  EXPECT_EQ(image.RestorePointList.Objects(0).FileName, L"a.rp");
  EXPECT_EQ(image.RestorePointList.Objects(1).FileName, L"b.rp");
  EXPECT_EQ(image.RestorePointList.Objects(2).FileName, L"c.rp");
  EXPECT_EQ(image.CurrentRestorePointShowName(), L"B");
  ASSERT_EQ(image.GroupList.Count(), 1);
  // Parent holds the address of the image record, so that record must stay where it is for as long
  // as its groups are in use.
  EXPECT_EQ(image.GroupList.Objects(0).Parent, &image);

  // A second read keeps the records that are still there.
  const TLocalDiskInfo* before = &s->LocalDisks.Objects(0);
  // The address is compared and not the content: the second read must update the existing record
  // in place, so a pointer taken before it stays valid.
  ASSERT_TRUE(s->UpdateInfomation());
  EXPECT_EQ(&s->LocalDisks.Objects(0), before);
}

TEST_F(ServerInfoTest, KeysInEitherCase) {
  // These member names differ in case from those of the other replies and must be found all the
  // same. The lower-case disk name "d" ends up as the label "D:", and server type 4 puts the disk
  // among the image disks.
  DefineInfo({{"NAME", "Spare"},
              {"JsonVer", 2},
              {"LOCALDISK", {{{"Name", "d"}, {"SRVTYPE", 4}, {"DiskFlag", 0}, {"PhyCache", -1}}}}});
  auto s = At(kSpare);
  ASSERT_TRUE(s->UpdateInfomation());
  EXPECT_EQ(s->Name, L"Spare");
  EXPECT_EQ(s->FServerVersion, 2);
  ASSERT_EQ(s->LocalDisks.Count(), 1);
  EXPECT_EQ(s->LocalDisks.Objects(0).SType, 4);
  EXPECT_EQ(s->FImageDiskLabels, L"D:");

  // Without "localdisk" the records of the last read stay.
  DefineInfo({{"name", "Spare"}});
  ASSERT_TRUE(s->UpdateInfomation());
  EXPECT_EQ(s->LocalDisks.Count(), 1);
  EXPECT_TRUE(s->FIsGameSrv);
}

// Each operation has its own failure value and none of them throws: false, a null JSON value, 1 or
// a null pointer.
TEST_F(ServerInfoTest, RefusedServerFailsWithinTheProbeTime) {
  StandinControl::Service("vds3", false);
  for (const wchar_t* host : {kSpare, L"127.0.0.9"}) {
    auto s = At(host);
    const auto start = Clock::now();
    EXPECT_FALSE(s->UpdateInfomation());
    EXPECT_TRUE(s->GetDiskInfo(L"D").is_null());
    EXPECT_EQ(s->SetAGameStatus({{"gid", 1}}), 1);
    EXPECT_EQ(s->ClearDirectoryFromList(nullptr), nullptr);
    EXPECT_FALSE(s->Connected());
    // Four operations above may each spend one probe time on the dead host, hence the factor 4.
    // Connected only reports the state and has no share in it.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4 * kServerProbeTimeoutMs));
  }
  // Up again: the next operation connects.
  StandinControl::Service("vds3", true);
  DefineInfo({{"name", "Spare"}});
  auto s = At(kSpare);
  EXPECT_TRUE(s->UpdateInfomation());
}

TEST_F(ServerInfoTest, RemoteOperations) {
  auto s = At(kSlave);
  EXPECT_EQ(s->GetDiskInfo(L"D")["D"]["free"], 400);
  auto invalid = s->GetInvalidDirectoryFromDriver(L"D");
  ASSERT_NE(invalid, nullptr);
  // The stream comes back rewound, so a caller can read from the first byte without a Seek.
  EXPECT_EQ(invalid->Position(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(invalid->Memory()), invalid->Size()),
            "D:\\Games\\Old1\r\nD:\\Games\\Old2\r\n");
  TMemoryStream list;
  // 13 is the length of the path without a line end.
  list.Write("D:\\Games\\Old1", 13);
  // Rewinds to the first byte before the list is handed over.
  list.Seek(0, TSeekOrigin::soBeginning);
  auto cleared = s->ClearDirectoryFromList(&list);
  ASSERT_NE(cleared, nullptr);
  EXPECT_EQ(cleared->Size(), 13);
  EXPECT_EQ(s->GetSrvGamesList()[0]["gid"], 1001);
  EXPECT_EQ(s->SetAGameStatus({{"gid", 1001}, {"status", 0}}), 0);
  EXPECT_TRUE(s->CacheXSetFlagOnReadHit(L"D", true));

  // A failed call closes the connection and leaves its text; the next call reconnects.
  StandinControl::Script("TVDSSrvMethods.GetDiskInfo", {{"error", {{"message", "disk gone"}}}}, 1);
  EXPECT_TRUE(s->GetDiskInfo(L"D").is_null());
  EXPECT_EQ(s->LastErrorMsg.rfind(L"Connect Error:", 0), 0u);
  EXPECT_FALSE(s->Connected());
  EXPECT_FALSE(s->GetDiskInfo(L"D").is_null());
}

TEST_F(ServerInfoTest, HostnameChangeClosesAndAssignCopiesAddresses) {
  auto s = At(kSlave);
  ASSERT_TRUE(s->UpdateInfomation());
  EXPECT_TRUE(s->Connected());
  TKAVOSerInfo copy;
  // Set before Assign, so the check below shows that Assign takes over host and addresses but
  // leaves the port alone.
  copy.Setport(9801);
  copy.Assign(*s);
  // Assign also affects its source: the connection of s is closed afterwards, although s is the
  // object being copied from.
  EXPECT_FALSE(s->Connected());
  EXPECT_EQ(copy.Hostname(), kSlave);
  EXPECT_EQ(copy.port(), 9801u);
  EXPECT_EQ(copy.IPs.Count(), 2);
  // Connects again because Assign closed the connection; without this the last check would hold
  // even if SetHostname closed nothing.
  ASSERT_TRUE(s->CheckConnection());
  s->SetHostname(kSpare);
  EXPECT_FALSE(s->Connected());
}

TEST_F(ServerInfoTest, OnlineTestMovesToAnOnlineAddress) {
  // The block must live through the whole test, since OnlineTest reads the list from it by name.
  OnlineBlock block(kOnlineListName);
  ASSERT_TRUE(block);
  // The counter goes up with each write below, because the text is read again only when the
  // counter differs from the last one seen.
  block.Write(1, L"SLAVE-01=127.0.0.3");
  auto s = At(L"127.0.0.30");
  s->IPs.Add(L"127.0.0.30");
  // The current address is not in the online list while this second one is, so OnlineTest has to
  // walk the known addresses and switch the host.
  s->IPs.Add(kSlave);
  EXPECT_TRUE(s->OnlineTest());
  EXPECT_EQ(s->Hostname(), kSlave);

  // Connected through the online address, then the list drops it: offline, address kept.
  ASSERT_TRUE(s->CheckConnection());
  block.Write(2, L"OTHER=127.0.0.40");
  // With no known address online there is nothing to switch to, so host and connection stay as
  // they are and just the answer changes.
  EXPECT_FALSE(s->OnlineTest());
  EXPECT_EQ(s->Hostname(), kSlave);
  EXPECT_TRUE(s->Connected());

  // Back under its first address: the switch closes the open connection.
  block.Write(3, L"SLAVE-01=127.0.0.30");
  EXPECT_TRUE(s->OnlineTest());
  EXPECT_EQ(s->Hostname(), L"127.0.0.30");
  EXPECT_FALSE(s->Connected());
}

TEST_F(ServerInfoTest, DiskTypeLabels) {
  auto s = At(kSlave);
  ASSERT_TRUE(s->UpdateInfomation());
  // D and E are a plain and an SSD disk in the fixture, Q is a letter the server does not have,
  // and the last item has no drive at all. The last two must pass through unlabelled.
  const std::wstring folders = L"D:\\Games\\A,E:\\Games\\B,Q:\\C,notapath";
  const std::wstring labelled = AddDiskTypeLabels(s.get(), folders);
  EXPECT_EQ(labelled, L"(普通盘)D:\\Games\\A,(SSD 盘)E:\\Games\\B,Q:\\C,notapath");
  // Removing the labels gives back the exact input, so labelled text can be shown and then stored
  // again without loss.
  EXPECT_EQ(RemoveDiskTypeLabels(labelled), folders);
  EXPECT_EQ(AddDiskTypeLabels(nullptr, folders), folders);
}

TEST_F(ServerInfoTest, DebugCopyOfTheReplyStaysInTheLogFolder) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"gameres_serverinfo_" + std::to_wstring(GetCurrentProcessId());
  const std::wstring logs = root + L"\\logs\\";
  ASSERT_TRUE(base::ForceDirectories(logs));
  TMemoryStream flag;
  // The file ".debug" in the flag folder switches the debug copy on; the logger is pointed at that
  // folder next.
  flag.Write("1", 1);
  flag.SaveToFile(root + L"\\.debug");
  GlobalLogDebug().SetFlagFilePath(root + L"\\");
  GlobalLogDebug().SetLogPath(logs);

  DefineInfo({{"name", "..\\..\\escaped"}});
  auto s = At(kSpare);
  // The copy is written under the name the object has; the reply's name is taken after it.
  const bool ok = s->UpdateInfomation() && s->UpdateInfomation();
  // Both backslashes of the reply's name are replaced by underscores, so the name becomes one
  // plain file name in the log folder. Two updates are needed because the first one runs before
  // the object has taken this name.
  const bool inside = base::FileExists(logs + L".._.._escaped-ServerInfo.txt");
  const bool outside = base::FileExists(root + L"\\escaped-ServerInfo.txt");
  // The logger is shared by the whole process, so its flag folder goes back to that of the test
  // program before the results are checked. The + 1 keeps the closing backslash.
  GlobalLogDebug().SetFlagFilePath(base::ModuleFileName(nullptr).substr(0, base::ModuleFileName(nullptr).rfind(L'\\') + 1));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(inside);
  EXPECT_FALSE(outside);
}

}  // namespace
