/*
 * Checks how the global settings are derived from a program path, the registry and ini files.
 * Tests hand a made-up program path to TGlobalParamsAccess::For, which runs Initialize on a new
 * object, and then read the getters, so registry values and files must be in place before that
 * call. The fixture clears the registry key before and after each test and removes the files
 * afterwards. All of this happens in HKEY_LOCAL_MACHINE and on drive C:, so the tests need write
 * access there and must not run side by side.
 */
#include "KSGlobalParams.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "LogDebug.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace fs = std::filesystem;

// Each call creates and initializes a separate object that the caller owns, so a changed registry
// value or ini file shows up with the next call.
struct TGlobalParamsAccess {
  static std::unique_ptr<TGlobalParams> For(const std::wstring& programFile) {
    std::unique_ptr<TGlobalParams> p(new TGlobalParams());
    p->Initialize(programFile);
    return p;
  }
};

namespace {

constexpr wchar_t kKey[] = L"SOFTWARE\\Larkspur Network\\velora";

// With null it only removes the key, which is what SetUp and TearDown need. KEY_WOW64_64KEY makes
// this 32-bit program work on the 64-bit view of the registry; without it the key would land in
// the redirected 32-bit branch.
void SetRegistryInstallDir(const wchar_t* value) {
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY, 0);
  if (!value) return;
  base::UniqueRegKey key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.put(),
                            nullptr),
            ERROR_SUCCESS);
  // REG_SZ data is sized in bytes and includes the terminating null: a two-letter value takes (2 +
  // 1) * 2 = 6 bytes.
  ASSERT_EQ(RegSetValueExW(key.get(), L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// Binary mode keeps CR LF as given; text mode would write CR CR LF. The temporary stream closes at
// the end of its statement, so the content is on disk before the settings are read.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class GlobalParamsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetRegistryInstallDir(nullptr); }
  void TearDown() override {
    SetRegistryInstallDir(nullptr);
    // The error_code overloads keep the cleanup from throwing when a test made no such file.
    std::error_code ignored;
    fs::remove(L"C:\\SERVERCONFIGS$\\MenuChk.ini", ignored);
    fs::remove_all(L"C:\\Suite", ignored);
  }
};

TEST_F(GlobalParamsTest, InstallDirFromRegistryIsTrimmedWithBackslash) {
  SetRegistryInstallDir(L"  D:\\Suite  ");
  // Both routines answer from the registry here, with the outer blanks cut and a backslash added.
  EXPECT_EQ(TGlobalParamsAccess::For(L"C:\\Suite\\Console\\Anything.exe")->InstallDir(), L"D:\\Suite\\");
  EXPECT_EQ(KSGlobalParams::GetInstallDirFor(L"C:\\Suite\\Console\\Anything.exe"), L"D:\\Suite\\");
  // The program name comes first for the unit routine.
  EXPECT_EQ(KSGlobalParams::GetInstallDirFor(L"C:\\Suite\\Console\\Console.exe"), L"C:\\Suite\\");
}

// The program name is matched without regard to case. KavoNetS.exe lies two folders below the
// install folder, the others one. ServerConsole.exe is known to the unit routine only; Initialize
// finds no folder for it and ends up with the lone backslash that is added to an empty path.
TEST_F(GlobalParamsTest, InstallDirByProgramNameWithoutRegistry) {
  struct Case {
    const wchar_t* program;
    const wchar_t* fromInitialize;
    const wchar_t* fromUnitRoutine;
  } cases[] = {
      {L"C:\\Suite\\Console\\console.EXE", L"C:\\Suite\\", L"C:\\Suite\\"},
      {L"C:\\Suite\\Manager\\Manager.exe", L"C:\\Suite\\", L"C:\\Suite\\"},
      {L"C:\\Suite\\Manager\\MerrowVirtualDisk.exe", L"C:\\Suite\\", L"C:\\Suite\\"},
      {L"C:\\Suite\\Manager\\KavoNet\\KavoNetS.exe", L"C:\\Suite\\", L"C:\\Suite\\"},
      {L"C:\\Suite\\Console\\ServerConsole.exe", L"\\", L"C:\\Suite\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TGlobalParamsAccess::For(c.program)->InstallDir(), c.fromInitialize) << c.program;
    EXPECT_EQ(KSGlobalParams::GetInstallDirFor(c.program), c.fromUnitRoutine) << c.program;
  }
}

TEST_F(GlobalParamsTest, PathsFollowTheProgramsDrive) {
  std::error_code ignored;
  // Removed first, so that finding the folder afterwards proves that Initialize created it.
  fs::remove_all(L"C:\\SERVERCONFIGS$", ignored);
  const auto p = TGlobalParamsAccess::For(L"C:\\Suite\\Console\\ServerConsole.exe");
  // The two data folders take only the drive from the program path; AppPath and the paths below it
  // take the whole folder.
  EXPECT_EQ(p->ServerDataDir(), L"C:\\SERVERCONFIGS$\\");
  EXPECT_TRUE(fs::is_directory(L"C:\\SERVERCONFIGS$"));
  EXPECT_EQ(p->UserDataDir(), L"C:\\USERDATA$\\");
  EXPECT_EQ(p->AppPath(), L"C:\\Suite\\Console\\");
  EXPECT_EQ(p->AppDir(), L"C:\\Suite\\Console");
  EXPECT_EQ(p->ConfigFile(), L"C:\\SERVERCONFIGS$\\config.ini");
  EXPECT_EQ(p->VDiskConfigFile(), L"C:\\USERDATA$\\GlobalConfig\\VDiskCfg.ini");
  EXPECT_EQ(p->checkcodeNetPath(), L"C:\\USERDATA$\\GlobalConfig\\ProcFeature_idc.ini");
  EXPECT_EQ(p->SkinsourcePath(), L"C:\\SERVERCONFIGS$\\Skins\\");
  EXPECT_EQ(p->TFTPRootDir(), L"C:\\Suite\\Console\\bin");
  EXPECT_EQ(p->WebsitEditxmlPath(), L"C:\\Suite\\Console\\Recreation\\headex.xml");
  EXPECT_EQ(p->DispatchPort(), 19701);
  EXPECT_EQ(p->UpdateAdPacketInterval(), 7200000u);
  EXPECT_EQ(p->KavoTrayIp(), L"127.0.0.1");
  EXPECT_EQ(p->KavoTrayPort(), 19501);
  EXPECT_TRUE(p->BootLoaderFilePath().empty());
}

// A missing file or key gives the defaults 1 and true. The send mode is passed on as a number,
// while any nonzero ClickTotal, such as 5, counts as true; "no" is not a number and falls back to
// the default.
TEST_F(GlobalParamsTest, MenuChkSwitches) {
  struct Case {
    const char* ini;  // nullptr: no file
    int cmdSendMode;
    bool clickTotal;
  } cases[] = {
      {nullptr, 1, true},
      {"[system]\r\ncmdsendmode=0\r\n[Menuchk]\r\nClickTotal=0\r\n", 0, false},
      {"[system]\r\ncmdsendmode=3\r\n[Menuchk]\r\nClickTotal=5\r\n", 3, true},
      {"[Menuchk]\r\nClickTotal=no\r\n", 1, true},
  };
  for (const auto& c : cases) {
    std::error_code ignored;
    // SetUp clears the registry only, so the row without a file needs the removal here.
    fs::remove(L"C:\\SERVERCONFIGS$\\MenuChk.ini", ignored);
    if (c.ini) WriteFile(L"C:\\SERVERCONFIGS$\\MenuChk.ini", c.ini);
    const auto p = TGlobalParamsAccess::For(L"C:\\Suite\\Console\\ServerConsole.exe");
    EXPECT_EQ(p->cmdSendMode(), c.cmdSendMode) << (c.ini ? c.ini : "no file");
    EXPECT_EQ(p->ClickTotal(), c.clickTotal) << (c.ini ? c.ini : "no file");
  }
}

TEST_F(GlobalParamsTest, BootLoaderFollowsTheFileBesideTheProgram) {
  EXPECT_EQ(TGlobalParamsAccess::For(L"C:\\Suite\\Console\\ServerConsole.exe")->BootLoaderFileName(),
            L"BootLoader.bin");
  // The presence of this file is enough to switch the name; its content is a single letter.
  WriteFile(L"C:\\Suite\\Console\\bin\\BootLoaderEx.bin", "x");
  EXPECT_EQ(TGlobalParamsAccess::For(L"C:\\Suite\\Console\\ServerConsole.exe")->BootLoaderFileName(),
            L"BootLoaderEx.bin");
}

TEST_F(GlobalParamsTest, AesPasswordIsADeploymentSettingAndNeverLogged) {
  const fs::path flagDir = fs::temp_directory_path() / ("gp_" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(flagDir);
  // The flag file turns trace output on. Without it the sink could stay empty and the searches for
  // the password would prove nothing, which is also why the begin message is looked for below.
  std::ofstream(flagDir / ".debug").put('x');
  std::wstring traced;
  GlobalLogDebug().SetFlagFilePath(flagDir.wstring());
  GlobalLogDebug().SetViewSinkForTesting([&](std::wstring_view s) { traced.append(s); });

  EXPECT_EQ(TGlobalParamsAccess::For(L"C:\\Suite\\Console\\ServerConsole.exe")->GlobalAESPassword(), "Qm4vTz8Lp2Rw");
  WriteFile(L"C:\\Suite\\Console\\Config\\Config.ini", "[Security]\r\nGlobalAESPassword=Zx9yWq1Kd3Lm\r\n");
  EXPECT_EQ(TGlobalParamsAccess::For(L"C:\\Suite\\Console\\ServerConsole.exe")->GlobalAESPassword(), "Zx9yWq1Kd3Lm");

  // The sink writes into the local string by reference, so it has to go before the test returns.
  GlobalLogDebug().SetViewSinkForTesting(nullptr);
  EXPECT_NE(traced.find(L"TGlobalParams.Initialize begin"), std::wstring::npos);
  EXPECT_EQ(traced.find(L"Qm4vTz8Lp2Rw"), std::wstring::npos);
  EXPECT_EQ(traced.find(L"Zx9yWq1Kd3Lm"), std::wstring::npos);
  std::error_code ignored;
  fs::remove_all(flagDir, ignored);
}

TEST_F(GlobalParamsTest, EveryConstructionYieldsTheSameObject) {
  TGlobalParams& a = TGlobalParams::GetInstance();
  TGlobalParams& b = GlobalParams();
  EXPECT_EQ(&a, &b);
  // Comes after the last use of both references.
  TGlobalParams::FreeInstance();
}

}  // namespace
