// The classic home page against the suite stand-in: services read on this machine (through the
// page's seam), servers online by the shared-memory list, the operation record and the click
// reports through the reporting library's stand-in.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "../../home/tests/HomeStandin.h"
#include "DataSnapConnCore.h"
#include "DataSnapHelper.h"
#include "DataReport.h"
#include "KSGlobalParams.h"
#include "LogDebug.h"
#include "NetUtils.h"
#include "OnlineStateUtils.h"
#include "OperationRecord.h"
#include "ServiceMethods.h"
#include "SharedUnits.h"
#include "TestSupport.h"
#include "base/DateTime.h"
#include "base/FileSystem.h"
#include "base/ModuleInit.h"
#include "base/Text.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/TesselVclStyle.h"
#include "ui/TestSeams.h"
#include "untWorkSpace.h"

using namespace home_test;
using Calls_t = std::vector<std::string>;

namespace {

constexpr const wchar_t* kSuiteKey = L"SOFTWARE\\Larkspur Network\\velora";

// The run's own folder: process ids come round again, and an earlier run's library may still be
// mapped by a process that is ending.
std::wstring TempFolder() {
  static const std::wstring folder = [] {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"ks_classic_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(GetTickCount64()) + L"\\";
  }();
  return folder;
}

// A registry value of the suite set for the test run and put back as it was afterwards.
class SuiteValue {
 public:
  SuiteValue(const wchar_t* name, const std::wstring& value) : name_(name) {
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSuiteKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key_,
                    nullptr);
    wchar_t old[512] = {};
    DWORD size = sizeof old - sizeof(wchar_t);
    had_ = RegQueryValueExW(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
    old_ = old;
    RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  ~SuiteValue() {
    if (had_)
      RegSetValueExW(key_, name_, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_.c_str()),
                     static_cast<DWORD>((old_.size() + 1) * sizeof(wchar_t)));
    else
      RegDeleteValueW(key_, name_);
    RegCloseKey(key_);
  }

 private:
  const wchar_t* name_;
  HKEY key_ = nullptr;
  bool had_ = false;
  std::wstring old_;
};

std::wstring ReadAnsiFile(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return base::AnsiToWide(text.str());
}

std::wstring OpLog() { return ReadAnsiFile(TOperationRecordManager::Instance().LogWrite().CurrentLogFileName()); }

size_t Occurrences(const std::wstring& text, const std::wstring& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The online list as the local heartbeat service publishes it.
class OnlineList {
 public:
  explicit OnlineList(const std::string& text) {
    block_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2048,
                                (std::wstring(L"Global\\Orvo_SMM_") + kOnlineListName).c_str());
    auto* view = static_cast<std::uint8_t*>(MapViewOfFile(block_, FILE_MAP_WRITE, 0, 0, 2048));
    const std::int32_t counter = 7, length = static_cast<std::int32_t>(text.size());
    std::memcpy(view, &counter, 4);
    std::memcpy(view + 8, &length, 4);
    std::memcpy(view + 12, text.data(), text.size());
    UnmapViewOfFile(view);
  }
  ~OnlineList() { CloseHandle(block_); }

 private:
  HANDLE block_ = nullptr;
};

class ClassicPage : public ::testing::Test {
 protected:
  void SetUp() override {
    StandinControl::Service("main", false);
    StandinControl::Service("main", true);
    GrobalServiceMethodsModule()->ServerUnixTime();
    StandinControl::Reset();
    DefineCafe();
    seams_.StartClock(EncodeDateTime(2026, 12, 18, 1, 0, 0, 0));
    host_.Create({.caption = L"监控中心", .clientWidth = 900, .clientHeight = 550});
  }
  void TearDown() override { page_.reset(); }

  void Open() {
    page_ = std::make_unique<TFrmWorkSpace>();
    page_->mainFormHandle = [this] { return jumpHost_.Handle(); };
    page_->readServiceState = [this](const std::wstring& name) {
      ++stateReads_;
      return running_ ? DWORD{SERVICE_RUNNING} : DWORD{SERVICE_STOPPED};
    };
    page_->CreateParented(host_.Handle());
    ShowWindow(page_->Handle(), SW_SHOW);
  }
  void Post(UINT msg, bool active) {
    PostMessageW(page_->Handle(), msg, 0, active ? 1 : 0);
    ui::testing::Pump();
  }

  ui::TestSeams seams_;
  ui::Form host_;
  JumpHost jumpHost_;
  std::unique_ptr<TFrmWorkSpace> page_;
  bool running_ = false;
  int stateReads_ = 0;
};

// Runs first: the reporting library is not in place yet.
TEST_F(ClassicPage, ActionsReachTheOperationLogAlsoWithoutTheReportLibrary) {
  Open();
  // A second registration keeps the one record set.
  TOperationRecordManager::Instance().StartOpRecord(*page_, L"控制台首页");
  const size_t before = Occurrences(OpLog(), L"控制台首页-硬件异常客户机查看");
  page_->BtnHardWare.Click();
  EXPECT_EQ(Occurrences(OpLog(), L"控制台首页-硬件异常客户机查看"), before + 1);
  // The button still does its own work.
  ASSERT_EQ(JumpHost::Jumps().size(), 1u);
  EXPECT_EQ(JumpHost::Jumps()[0].text, L"OpenHardWareLog");
  EXPECT_NE(ReadAnsiFile(GlobalLogDebug().CurrentLogFileName()).find(L"Error: SendDataByAnyWay no exist."),
            std::wstring::npos);

  const size_t closed = Occurrences(OpLog(), L"控制台首页-关闭");
  page_.reset();
  EXPECT_EQ(Occurrences(OpLog(), L"控制台首页-关闭"), closed + 1);
}

TEST_F(ClassicPage, ClicksAreReportedThroughTheReportLibrary) {
  const std::wstring manager = KSGlobalParams::GetInstallDir() + L"Manager\\";
  base::ForceDirectories(manager);
  ASSERT_TRUE(CopyFileW((base::ExtractFilePath(base::ModuleFileName(nullptr)) + L"standins\\Tallyfin.dll").c_str(),
                        (manager + L"Tallyfin.dll").c_str(), FALSE))
      << GetLastError();
  const std::wstring record = TempFolder() + L"tallyfin.txt";
  DeleteFileW(record.c_str());
  SetEnvironmentVariableW(L"KS_TALLYFIN_RECORD", record.c_str());
  Open();
  page_->Btn_About.Click();
  page_->lblSvrMore.onClick();  // the link label is recorded too; its dialog is cancelled
  SetEnvironmentVariableW(L"KS_TALLYFIN_RECORD", nullptr);

  const std::wstring lines = ReadAnsiFile(record);
  const std::wstring about =
      L"mq=tessel_server_click&data=" + UrlEncodeGBK(L"model=控制台首页&page=关于&click=&ver=3.2.1.8&time_stamp=");
  EXPECT_EQ(lines.find(about), 0u) << base::WideToUtf8(lines);
  EXPECT_NE(lines.find(L"&app=home_classic_test.exe\n"), std::wstring::npos);
  EXPECT_NE(lines.find(UrlEncodeGBK(L"page=更多>")), std::wstring::npos);
  EXPECT_NE(OpLog().find(L"控制台首页-更多>"), std::wstring::npos);
}

TEST_F(ClassicPage, ServicesOnThisMachineGateTheLoadAndTheOnlineListDecidesTheServers) {
  const std::wstring computer = base::Trim(ReadComputerName());
  StandinControl::Define("main", "TSMMethodsModule.GetAllServerIpList", json::array(), "text",
                         {{"result", base::WideToUtf8(computer) + "=127.0.0.9&从服务器A=127.0.0.3&从服务器B=127.0.0.4"}});
  OnlineList online("SLAVE-A=127.0.0.3\r\nOTHER=10.0.0.8, 10.0.0.9\r\n");
  Open();
  EXPECT_TRUE(page_->BtnStartMasterService.Visible());

  // The interface's activation message activates the page, and the services are read at once.
  Post(WM_INTERNAL_SETACTIVE, true);
  EXPECT_TRUE(page_->Actived());
  EXPECT_GT(stateReads_, 0);
  EXPECT_TRUE(page_->tmrSvcState.Enabled());
  EXPECT_TRUE(page_->BtnStartKavoNet.Visible());
  EXPECT_TRUE(page_->BtnStartAppService.Visible());
  EXPECT_EQ(page_->Img_ServerState.ImageIndex(), 1);
  // Stopped services: the initial load and the cycle read nothing.
  seams_.Advance(5000);
  EXPECT_EQ(Count(Calls(), "main GetNetBarInfo"), 0);

  running_ = true;
  seams_.Advance(19200);  // the next first step at 21.1 s, then the account, client and server steps
  EXPECT_FALSE(page_->BtnStartMasterService.Visible());
  EXPECT_EQ(page_->Img_ServerState.ImageIndex(), 0);
  seams_.Advance(3000);
  const Calls_t calls = Calls();
  EXPECT_EQ(Count(calls, "main GetAllServerIpList"), 1);
  for (const std::string& call : calls) EXPECT_EQ(call.rfind("udp ", 0), std::string::npos) << call;
  // The master by this computer's name, offline as its address is not in the list.
  EXPECT_EQ(page_->ServerShowData().Text(), computer + L"=False\r\n从服务器A=True\r\n从服务器B=False\r\n");
  EXPECT_EQ(page_->Img_Master.ImageIndex(), 1);
  EXPECT_EQ(page_->Img_Slave1.ImageIndex(), 3);
  // The older page shows the 100-Mbit view button for such adapters.
  EXPECT_TRUE(page_->BtnBM.Visible());

  // The older activation message works as well.
  Post(2202, false);
  EXPECT_FALSE(page_->Actived());
  EXPECT_FALSE(page_->tmrSvcState.Enabled());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  CreateDirectoryW(TempFolder().c_str(), nullptr);
  SuiteValue installDir(L"InstallDir", TempFolder());
  SuiteValue version(L"ProductVersion", L"3.2.1.8");
  ManagerDataSnapDefaultServerIp = testing_suite::kStandinHost;
  std::vector<base::UnitEntry> units(SharedUnits().begin(), SharedUnits().end());
  units.push_back({L"ui", ui::UiUnit::Initialize, ui::UiUnit::Finalize});
  units.push_back({L"TesselVclStyle", TesselVclStyleUnit::Initialize, TesselVclStyleUnit::Finalize});
  units.push_back({L"DataSnapHelper", DataSnapHelperUnit::Initialize, DataSnapHelperUnit::Finalize});
  units.push_back({L"ServiceMethods", nullptr, ServiceMethodsUnit::Finalize});
  units.push_back({L"KavoUtils", KavoUtilsUnit::Initialize, KavoUtilsUnit::Finalize});
  units.push_back({L"DataReport", nullptr, DataReportUnit::Finalize});
  units.push_back({L"OperationRecord", OperationRecordUnit::Initialize, OperationRecordUnit::Finalize});
  base::InitializeUnits(units);
  ui::Application::Instance().Initialize(L"HomeClassicTest");
  const int rc = RUN_ALL_TESTS();
  ui::Application::Instance().Finalize();
  base::FinalizeUnits();
  return rc;
}
