// The workspace window inside this test program, against the suite stand-in, where the test can
// reach the same shared service wrappers as the page.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "GameResCafe.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "PageMessages.h"
#include "PageProbe.h"
#include "ServiceMethods.h"
#include "SharedUnits.h"
#include "base/ModuleInit.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/TesselVclStyle.h"
#include "untWorkSpace.h"

namespace {

using namespace page_probe;
using gameres_cafe::Executes;
using testing_suite::StandinControl;

// A call that an action runs in a worker thread (the window thread pumps meanwhile) holds the
// shared download-service wrapper. The page's timers fire during it and must not queue their own
// calls behind it: the first load waits until the wrapper is free.
TEST(WorkSpaceWindow, TimersSkipTheirTickWhileAWorkerCallHoldsASharedWrapper) {
  StandinControl::Reset();
  gameres_cafe::Define();
  StandinControl::Script("TKnetDmMethods.ViewerGetDownLoadSpeed", {{"delay_ms", 2500}}, 1);
  TKavoNetDataSnapConn* download = KavoNetDataSnapConn();
  std::atomic<bool> done{false};
  std::thread worker([download, &done] {
    download->ViewerGetDownLoadSpeed();
    done = true;
  });
  ASSERT_TRUE(PumpUntil([] { return Executes("ViewerGetDownLoadSpeed").size() == 1; }, 10000));

  HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 600,
                              nullptr, nullptr, nullptr, nullptr);
  auto page = std::make_unique<TfrmWorkSpace>();
  page->Create({.parent = host, .bounds = {0, 0, 900, 600}});
  PostMessageW(page->Handle(), WM_SET_SERVICEACTIVE, 0, kServiceEnabled);
  PumpFor(1000);
  // Only the worker's call reached the services so far.
  size_t others = 0;
  for (const auto& e : StandinControl::Record())
    if (e.value("event", "") == "execute" && e.value("method", "") != "TKnetDmMethods.ViewerGetDownLoadSpeed") ++others;
  EXPECT_EQ(others, 0u);
  EXPECT_TRUE(Executes("GetKavoNetResource").empty());
  EXPECT_TRUE(Executes("ViewerGetServiceGlobalStatus").empty());

  EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
  worker.join();
  // Free again: the first load runs.
  EXPECT_TRUE(PumpUntil([] { return !Executes("GetKavoNetResource").empty(); }, 10000));
  EXPECT_TRUE(PumpUntil([&] { return ItemCount(Lists(page->Handle())[0]) == 1; }, 10000));
  page.reset();
  DestroyWindow(host);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  KavoNetDataSnapDefaultServerIp = testing_suite::kStandinHost;
  ManagerDataSnapDefaultServerIp = testing_suite::kStandinHost;
  std::vector<base::UnitEntry> units(SharedUnits().begin(), SharedUnits().end());
  units.push_back({L"ui", ui::UiUnit::Initialize, ui::UiUnit::Finalize});
  units.push_back({L"TesselVclStyle", TesselVclStyleUnit::Initialize, TesselVclStyleUnit::Finalize});
  units.push_back({L"ServiceMethods", nullptr, ServiceMethodsUnit::Finalize});
  units.push_back({L"KavoNetV4ServiceDataSnapConn", nullptr, KavoNetV4ServiceDataSnapConnUnit::Finalize});
  base::InitializeUnits(units);
  ui::Application::Instance().Initialize(L"WorkSpaceWindowTest");
  const int rc = RUN_ALL_TESTS();
  ui::Application::Instance().Finalize();
  base::FinalizeUnits();
  return rc;
}
