// The load-time game-disk check and tracker reset over ini fixtures. Under Wine, C: and Z: are
// ready drives and most other letters do not exist; a key of more than one letter passes the drive
// test (which takes its first letter) but fails the size query (which takes the whole key).
#include <gtest/gtest.h>

#include <windows.h>

#include "FileHelpers.h"
#include "KNetGlobal.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/Stream.h"

namespace {

constexpr const wchar_t* kNoGameDisk = L"请检查是否未配置游戏盘。";

std::wstring NotReady(const std::wstring& key) { return L"磁盘[" + key + L":]未准备就绪。请检查磁盘或服务配置文件。"; }

class KNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    install_ = GetTempFolder() + L"gameres_knet_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
               std::to_wstring(++serial) + L"\\";
    files_ = KNetConfigFiles(install_);
    ASSERT_TRUE(base::ForceDirectories(install_ + L"Manager\\Config"));
  }
  void TearDown() override { DeleteFolderTree(install_); }

  void WriteFile(const std::wstring& path, const std::string& text) {
    TMemoryStream s;
    s.Write(text.data(), static_cast<std::int64_t>(text.size()));
    s.SaveToFile(path);
  }
  std::vector<std::wstring> Check(const std::string& ini, std::vector<std::wstring>& reports) {
    WriteFile(files_.vdsConfig, ini);
    return CheckGameDisks(files_.vdsConfig, [&](const std::wstring& m) { reports.push_back(m); });
  }

  std::wstring install_;
  TKNetConfigFiles files_;
};

TEST_F(KNetTest, FilesBelowTheInstallFolder) {
  EXPECT_EQ(files_.vdsConfig, install_ + L"Manager\\Config\\VDSRVConfig.ini");
  EXPECT_EQ(files_.knetConfig, install_ + L"Manager\\Config\\KavoNetConfig.ini");
  EXPECT_EQ(files_.knetData, install_ + L"Manager\\Config\\KavoNetData.dat");
}

TEST_F(KNetTest, GameDiskCheck) {
  struct Case {
    const char* name;
    std::string ini;
    std::vector<std::wstring> disks;
    std::vector<std::wstring> reports;
  } cases[] = {
      {"empty section", "[LOCALDISKSET]\r\n", {}, {kNoGameDisk}},
      {"no section", "[OTHER]\r\nC=C,0\r\n", {}, {kNoGameDisk}},
      {"game disk and other kind", "[LOCALDISKSET]\r\nC=C,0,x\r\nZ=Z,5\r\n", {L"C"}, {}},
      {"type that is no number", "[LOCALDISKSET]\r\nC=C,abc\r\n", {}, {kNoGameDisk}},
      {"too few items", "[LOCALDISKSET]\r\nC=C\r\n", {}, {kNoGameDisk}},
      // Walked from Z towards A: the missing drive is reported, the walk goes on.
      {"missing drive", "[LOCALDISKSET]\r\nQ=Q,0\r\nc=c,1\r\n", {L"c"}, {NotReady(L"Q")}},
      // The failed size query of "Zx" ends the check: Q and C are never tested, no summary follows.
      {"size query fails", "[LOCALDISKSET]\r\nC=C,0\r\nQ=Q,0\r\nZx=Z,0\r\n", {L"C", L"Q", L"Zx"}, {NotReady(L"Zx")}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> reports;
    std::vector<std::wstring> disks = Check(c.ini, reports);
    EXPECT_EQ(reports, c.reports) << c.name;
    EXPECT_EQ(disks, c.disks) << c.name;
  }
}

TEST_F(KNetTest, MissingConfigurationIsSilent) {
  std::vector<std::wstring> reports;
  EXPECT_TRUE(CheckGameDisks(files_.vdsConfig, [&](const std::wstring& m) { reports.push_back(m); }).empty());
  EXPECT_TRUE(reports.empty());
  ResetTrackerIfNoData(files_);
  EXPECT_FALSE(base::FileExists(files_.knetConfig));
}

TEST_F(KNetTest, TrackerSectionErasedOnlyWithoutDataFile) {
  const std::string config = "[KAVONETSET]\r\nPort=1\r\n[TrackerToLoad]\r\nT1=10.0.0.1\r\nT2=10.0.0.2\r\n";
  WriteFile(files_.knetConfig, config);
  WriteFile(files_.knetData, "data");
  ResetTrackerIfNoData(files_);
  {
    TMemIniFile ini(files_.knetConfig);
    EXPECT_TRUE(ini.SectionExists(L"TrackerToLoad"));
  }
  DeleteFileW(files_.knetData.c_str());
  ResetTrackerIfNoData(files_);
  TMemIniFile ini(files_.knetConfig);
  EXPECT_FALSE(ini.SectionExists(L"TrackerToLoad"));
  EXPECT_EQ(ini.ReadString(L"KAVONETSET", L"Port", L""), L"1");
}

}  // namespace
