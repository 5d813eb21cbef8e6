// The home page against the suite stand-in: the page form in this program, its timers on the
// test clock, the cafe's three servers answering their probes on their own addresses.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "DataSnapHelper.h"
#include "HomeStandin.h"
#include "KSGPJumpCommand.h"
#include "KSGPPluginParamDef.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "OnlineStateUtils.h"
#include "ServiceMethods.h"
#include "SharedUnits.h"
#include "TestSupport.h"
#include "base/DateTime.h"
#include "base/ModuleInit.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/TesselVclStyle.h"
#include "ui/TestSeams.h"
#include "untMoreServer.h"
#include "untWorkSpace.h"

using namespace home_test;
using Calls_t = std::vector<std::string>;

namespace {

// A fresh main-service connection for each case: commands prepared earlier keep the answer they
// were prepared with.
void Restart() {
  StandinControl::Service("main", false);
  StandinControl::Service("main", true);
  GrobalServiceMethodsModule()->ServerUnixTime();
  StandinControl::Reset();
  DefineCafe();
}

class HomePage : public ::testing::Test {
 protected:
  void SetUp() override {
    Restart();
    seams_.StartClock(EncodeDateTime(2026, 12, 18, 1, 0, 0, 0));
    host_.Create({.caption = L"监控中心", .clientWidth = 900, .clientHeight = 550});
    page_ = std::make_unique<TFrmWorkSpace>();
    page_->mainFormHandle = [this] { return jumpHost_.Handle(); };
    page_->CreateParented(host_.Handle());
    ShowWindow(page_->Handle(), SW_SHOW);
  }
  void TearDown() override { page_.reset(); }

  void SetActive(bool active) {
    PostMessageW(page_->Handle(), WM_INTERNAL_SETACTIVE, 0, active ? 1 : 0);
    ui::testing::Pump();
  }
  // The first activation and its initial load.
  void LoadFirst() {
    SetActive(true);
    seams_.Advance(100);
  }
  Calls_t CallsSince(size_t from) {
    const Calls_t all = Calls();
    return Calls_t(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
  }

  ui::TestSeams seams_;
  ui::Form host_;
  JumpHost jumpHost_;
  std::unique_ptr<TFrmWorkSpace> page_;
};

TEST_F(HomePage, InitialLoadThenTheCycleInItsOrder) {
  SetActive(true);
  seams_.Advance(100);
  const Calls_t initial = Calls();
  EXPECT_EQ(initial, (Calls_t{"udp 19901@127.0.0.2", "main GetNetBarInfo", "main GetClientInfoMainViewInfo",
                              "main GetAllServerIpList", "udp 19800@127.0.0.2", "udp 19800@127.0.0.3",
                              "udp 19800@127.0.0.4"}));
  // The nice name comes before the plain one.
  EXPECT_EQ(page_->lbl_NetbarName.Text(), L"名称：星海");
  EXPECT_EQ(page_->lbl_NetBarGid.Text(), L"帐号：1001");
  EXPECT_EQ(page_->lbl_clientcount.Text(), L"在线22/24台");
  EXPECT_EQ(page_->lbl_noprotectedcount.Text(), L"未保护2台");
  EXPECT_EQ(page_->lblyjbg.Text(), L"硬件异常3次");
  EXPECT_EQ(page_->lbl_BM.Text(), L"百兆3/4台");
  EXPECT_EQ(page_->lbl_QM.Text(), L"千兆17/18台");
  EXPECT_EQ(page_->lbl_WM.Text(), L"万兆2/2台");
  EXPECT_EQ(page_->lbl_noprotectedcount.FontColor(), RGB(255, 59, 0));
  EXPECT_TRUE(page_->BtnHardWare.Visible());
  EXPECT_EQ(page_->Img_ClientState.ImageIndex(), 1);
  EXPECT_EQ(page_->Img_Net.ImageIndex(), 1);

  // Servers: the master by its address, then the slaves in list order; the first address of
  // slave A never answers.
  EXPECT_EQ(page_->ServerShowData().Text(), L"主服务器=True\r\n从服务器A=True\r\n从服务器B=True\r\n");
  EXPECT_EQ(page_->IPOnlineState().Text(), L"127.0.0.2=1\r\n127.0.0.30=0\r\n127.0.0.3=1\r\n127.0.0.4=1\r\n");
  EXPECT_EQ(page_->lbl_MasterServerName.Text(), L"主服务器");
  EXPECT_EQ(page_->lbl_SlaveServer1Name.Text(), L"从服务器A");
  EXPECT_EQ(page_->lbl_SlaveServer2Name.Text(), L"从服务器B");
  EXPECT_EQ(page_->Img_Master.ImageIndex(), 0);
  EXPECT_EQ(page_->Img_Slave1.ImageIndex(), 3);
  EXPECT_EQ(page_->Img_Slave2.ImageIndex(), 3);
  EXPECT_EQ(page_->Img_Connected.ImageIndex(), 0);
  EXPECT_FALSE(page_->lblSvrMore.Visible());

  seams_.Advance(5000);
  const Calls_t cycle = CallsSince(initial.size());
  EXPECT_EQ(cycle, (Calls_t{
                       // 1: services
                       "udp 19901@127.0.0.2", "udp 19800@127.0.0.2", "download connect",
                       // 2, 3: account and clients
                       "main GetNetBarInfo", "main GetClientInfoMainViewInfo",
                       // 4: servers
                       "main GetAllServerIpList", "udp 19800@127.0.0.2", "udp 19800@127.0.0.3", "udp 19800@127.0.0.4",
                       // 5: disks; slave A through its second address, asked for no hit rate after
                       // exactly a day
                       "main GetServerNames", "main GetServerIPAddresses", "main GetServerIPAddresses",
                       "main GetServerIPAddresses", "vds GetServerInfo", "vds GetAlocalDriveCacheXInfo",
                       "vds GetAlocalDriveCacheXInfo", "vds GetAlocalDriveCacheXInfo", "vds GetDiskState",
                       "vds2 GetServerInfo", "vds2 GetDiskState", "vds3 GetServerInfo", "vds3 GetAlocalDriveCacheXInfo",
                       "vds3 GetAlocalDriveCacheXInfo", "vds3 GetDiskState"}));
  // The download service's connection of the check is closed with it.
  EXPECT_TRUE(ui::testing::PumpUntil([] {
    int open = 0;
    for (const auto& e : StandinControl::Record()) {
      if (e.value("service", "") != "download") continue;
      const std::string event = e.value("event", "");
      open += event == "connect" ? 1 : event == "closed" ? -1 : 0;
    }
    return open == 0;
  }));
  EXPECT_EQ(page_->Img_MasterServiceState.ImageIndex(), 0);
  EXPECT_EQ(page_->Img_AppService.ImageIndex(), 2);
  EXPECT_EQ(page_->Img_DovuzovEvurude.ImageIndex(), 4);
  EXPECT_EQ(page_->Img_ServerState.ImageIndex(), 0);
  EXPECT_FALSE(page_->BtnStartAppService.Visible());
  EXPECT_EQ(page_->lblLess10GB.Text(), L"容量满2块");
  EXPECT_EQ(page_->lbldiskerror.Text(), L"损坏2块");
  EXPECT_EQ(page_->lblCacheRate.Text(), L"命中率低2块");
  EXPECT_EQ(page_->Img_Disk.ImageIndex(), 1);
  EXPECT_EQ(page_->RefreshStep(), 0);

  // The next cycle 20 s later; the damaged disks are asked again only after an hour, and their
  // count stands meanwhile.
  const size_t before = Calls().size();
  seams_.Advance(24000);
  const Calls_t next = CallsSince(before);
  EXPECT_EQ(Count(next, "main GetNetBarInfo"), 1);
  EXPECT_EQ(Count(next, "vds GetDiskState"), 0);
  EXPECT_EQ(page_->lbldiskerror.Text(), L"损坏2块");
}

TEST_F(HomePage, ASilentServerIsShownOfflineAndTheOthersAsBefore) {
  StandinControl::Script("udp:19800@127.0.0.3", {{"silent", true}});
  LoadFirst();
  seams_.Advance(5000);
  EXPECT_EQ(page_->ServerShowData().Text(), L"主服务器=True\r\n从服务器A=False\r\n从服务器B=True\r\n");
  EXPECT_EQ(page_->IPOnlineState().Values(L"127.0.0.3"), L"0");
  EXPECT_EQ(page_->Img_Master.ImageIndex(), 0);
  EXPECT_EQ(page_->Img_Slave1.ImageIndex(), 4);
  EXPECT_EQ(page_->Img_Slave2.ImageIndex(), 3);
  EXPECT_EQ(page_->Img_Connected.ImageIndex(), 1);
  const Calls_t calls = Calls();
  EXPECT_EQ(Count(calls, "vds2 GetServerInfo"), 0);
  EXPECT_EQ(Count(calls, "vds3 GetServerInfo"), 1);
  EXPECT_EQ(page_->lblLess10GB.Text(), L"容量满1块");
  EXPECT_EQ(page_->lbldiskerror.Text(), L"损坏1块");
  EXPECT_EQ(page_->lblCacheRate.Text(), L"命中率低2块");
}

TEST_F(HomePage, FailedAccountAndClientStepsKeepTheLabels) {
  LoadFirst();
  seams_.Advance(5000);
  const std::wstring name = page_->lbl_NetbarName.Text(), clients = page_->lbl_clientcount.Text();
  for (const char* method : {"TSMMethodsModule.GetNetBarInfo", "TSMMethodsModule.GetClientInfoMainViewInfo"})
    StandinControl::Script(method, {{"error", {{"message", "Remote error: failed"}}}}, 1);
  seams_.Advance(23000);
  EXPECT_EQ(Count(Calls(), "main GetClientInfoMainViewInfo"), 3);
  EXPECT_EQ(page_->lbl_NetbarName.Text(), name);
  EXPECT_EQ(page_->lbl_clientcount.Text(), clients);

  // The main service stops answering its probe: the cycle stays at its first step.
  StandinControl::Script("udp:19901", {{"silent", true}});
  const size_t before = Calls().size();
  seams_.Advance(60000);
  const Calls_t after = CallsSince(before);
  EXPECT_EQ(Count(after, "main GetNetBarInfo"), 0);
  EXPECT_GE(Count(after, "udp 19901@127.0.0.2"), 2);
  EXPECT_EQ(page_->RefreshStep(), 0);
  EXPECT_EQ(page_->Img_MasterServiceState.ImageIndex(), 1);
  EXPECT_EQ(page_->lbl_NetbarName.Text(), name);
}

TEST_F(HomePage, DeactivationStopsAndReactivationGoesToTheFirstStep) {
  LoadFirst();
  seams_.Advance(2000);  // steps 1 and 2
  SetActive(false);
  EXPECT_FALSE(page_->tmrRefresh.Enabled());
  const size_t before = Calls().size();
  seams_.Advance(60000);
  EXPECT_EQ(Calls().size(), before);

  SetActive(true);
  EXPECT_EQ(page_->RefreshStep(), 0);
  EXPECT_FALSE(page_->tmrInitial.Enabled());
  seams_.Advance(1000);
  // Step 1 again, not a second initial load.
  EXPECT_EQ(CallsSince(before), (Calls_t{"udp 19901@127.0.0.2", "udp 19800@127.0.0.2", "download connect"}));
  // Repeated activations change nothing.
  SetActive(true);
  EXPECT_EQ(page_->RefreshStep(), 1);
}

TEST_F(HomePage, EveryJumpButtonSendsItsCommandAndCodeOnce) {
  struct Row {
    ui::Button& button;
    const wchar_t* command;
    int code;
  };
  TFrmWorkSpace& p = *page_;
  const Row rows[] = {
      {p.BtnHardWare, L"OpenHardWareLog", 0},
      {p.BtnOnLine, L"OpenClientMgr", 0},
      {p.BtnProtected, L"OpenClientMgr", 0},
      {p.BtnBM, L"OpenClientMgr", 0},
      {p.BtnDiskError, L"OpenServerPanel", 1031},
      {p.btnDiskFull, L"OpenServerPanel", 1031},
      {p.BtnDiskLow, L"OpenServerPanel", 1031},
      {p.Btn_ServerCache, L"OpenServerPanel", 1031},
      {p.Btn_ImageManager, L"OpenServerPanel", 1032},
      {p.Btn_ClientGroup, L"OpenClientMgr", 1400},
      {p.Btn_ClientBootStart, L"OpenClientMgr", 1900},
      {p.Btn_Pnp, L"OpenClientMgr", 1910},
      {p.Btn_Setting, L"OpenSerBasicSet", 0},
      {p.Btn_About, L"OpenAbout", 0},
  };
  for (const Row& row : rows) {
    JumpHost::Jumps().clear();
    row.button.Click();
    ASSERT_EQ(JumpHost::Jumps().size(), 1u) << base::WideToUtf8(row.command);
    EXPECT_EQ(JumpHost::Jumps()[0].text, row.command);
    EXPECT_EQ(JumpHost::Jumps()[0].code, row.code);
    EXPECT_TRUE(JumpHost::Jumps()[0].freed);
  }
  // Only the hardware button is ever shown; the quick functions sit on a hidden panel.
  EXPECT_FALSE(p.BtnOnLine.Visible());
  EXPECT_FALSE(p.pnlRight.Visible());

  // No console window: nothing is sent.
  HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  page_->mainFormHandle = [gone] { return gone; };
  JumpHost::Jumps().clear();
  p.BtnHardWare.Click();
  page_->mainFormHandle = nullptr;
  p.Btn_About.Click();
  EXPECT_TRUE(JumpHost::Jumps().empty());
}

TEST_F(HomePage, FiveServersOfferTheListWithTheMasterFirst) {
  StandinControl::Define("main", "TSMMethodsModule.GetAllServerIpList", json::array(), "text",
                         {{"result", "S1=127.0.0.41&S2=127.0.0.42&MASTER=127.0.0.2&S3=127.0.0.43&S4=127.0.0.44"}});
  page_->ServerStep();
  EXPECT_TRUE(page_->lblSvrMore.Visible());
  EXPECT_EQ(page_->ServerShowData().Text(), L"MASTER=True\r\nS1=False\r\nS2=False\r\nS3=False\r\nS4=False\r\n");
  EXPECT_EQ(page_->lbl_MasterServerName.Text(), L"MASTER");
  EXPECT_EQ(page_->lbl_SlaveServer1Name.Text(), L"S1");
  EXPECT_EQ(page_->lbl_SlaveServer2Name.Text(), L"S2");

  std::vector<std::wstring> shown;
  std::vector<int> images;
  seams_.Answer(L"服务器列表", [&](ui::Form& form) {
    auto& dialog = static_cast<TFrmMoreServer&>(form);
    for (int i = 0; i < TFrmMoreServer::kSlots; ++i) {
      shown.push_back(dialog.names[i].Text());
      images.push_back(dialog.images[i].ImageIndex());
    }
  });
  page_->ShowMoreServers();
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"MASTER", L"S1", L"S2", L"S3", L"S4", L"", L"", L""}));
  EXPECT_EQ(images, (std::vector<int>{0, 4, 4, 4, 4, 5, 5, 5}));

  // One slave only: the second slot is empty.
  Restart();
  StandinControl::Define("main", "TSMMethodsModule.GetAllServerIpList", json::array(), "text",
                         {{"result", "MASTER=127.0.0.2&S1=127.0.0.3"}});
  page_->ServerStep();
  EXPECT_FALSE(page_->lblSvrMore.Visible());
  EXPECT_EQ(page_->Img_Slave1.ImageIndex(), 3);
  EXPECT_EQ(page_->Img_Slave2.ImageIndex(), 5);
  EXPECT_EQ(page_->lbl_SlaveServer2Name.Text(), L"");
}

HWND gToggleTarget = nullptr;

// Hides and shows the page again, as the host does.
void CALLBACK TogglePage(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  SendMessageW(gToggleTarget, WM_INTERNAL_SETACTIVE, 0, 0);
  SendMessageW(gToggleTarget, WM_INTERNAL_SETACTIVE, 0, 1);
}

// With the system's timers: the server step pumps messages; a deactivation and activation handled
// there re-arm the cycle's timer, whose tick then comes while the step still runs. It waits for
// the step instead of running a step inside it.
TEST(HomePageTimers, AStepNeverRunsInsideAnother) {
  Restart();
  // The server list comes slowly; five silent addresses then keep the step pumping for 1.5 s.
  StandinControl::Define("main", "TSMMethodsModule.GetAllServerIpList", json::array(), "text",
                         {{"result", "M=127.0.0.2&A=127.0.0.3,127.0.0.3,127.0.0.3,127.0.0.3,127.0.0.3"}});
  StandinControl::Script("udp:19800@127.0.0.3", {{"silent", true}});
  ui::Form host;
  host.Create({.caption = L"监控中心", .clientWidth = 900, .clientHeight = 550});
  TFrmWorkSpace page;
  page.CreateParented(host.Handle());
  PostMessageW(page.Handle(), WM_INTERNAL_SETACTIVE, 0, 1);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return page.RefreshStep() == 3; }, 20000));
  // The server step begins 1 s after step 3; the toggle falls due during its slow first call and
  // is handled at its first pump.
  StandinControl::Script("TSMMethodsModule.GetAllServerIpList", {{"delay_ms", 800}}, 1);
  gToggleTarget = page.Handle();
  SetTimer(nullptr, 0, 1400, TogglePage);
  const size_t before = Calls().size();
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Count(Calls(), "udp 19901@127.0.0.2") >= 3; }, 15000));
  Calls_t after = Calls();
  after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before));
  // All the server step's probes come before the next step, which is step 1 again.
  const auto next = std::find(after.begin(), after.end(), "udp 19901@127.0.0.2");
  EXPECT_EQ(Count(Calls_t(after.begin(), next), "udp 19800@127.0.0.3"), 5);
  EXPECT_EQ(Count(after, "main GetServerNames"), 0);
  EXPECT_TRUE(page.Actived());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ManagerDataSnapDefaultServerIp = testing_suite::kStandinHost;
  KavoNetDataSnapDefaultServerIp = testing_suite::kStandinHost;
  std::vector<base::UnitEntry> units(SharedUnits().begin(), SharedUnits().end());
  units.push_back({L"ui", ui::UiUnit::Initialize, ui::UiUnit::Finalize});
  units.push_back({L"TesselVclStyle", TesselVclStyleUnit::Initialize, TesselVclStyleUnit::Finalize});
  units.push_back({L"DataSnapHelper", DataSnapHelperUnit::Initialize, DataSnapHelperUnit::Finalize});
  units.push_back({L"ServiceMethods", nullptr, ServiceMethodsUnit::Finalize});
  units.push_back({L"KavoNetV4ServiceDataSnapConn", nullptr, KavoNetV4ServiceDataSnapConnUnit::Finalize});
  units.push_back({L"KavoUtils", KavoUtilsUnit::Initialize, KavoUtilsUnit::Finalize});
  base::InitializeUnits(units);
  ui::Application::Instance().Initialize(L"HomePageTest");
  const int rc = RUN_ALL_TESTS();
  ui::Application::Instance().Finalize();
  base::FinalizeUnits();
  return rc;
}
