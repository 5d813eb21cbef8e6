#pragma once
// A child page form in the test program against the suite stand-in's main service: the page's
// timers on the test clock, its boxes and dialogs answered by the test.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CafeStandin.h"
#include "DataSnapHelper.h"
#include "KSGPPluginParamDef.h"
#include "ServiceMethods.h"
#include "SharedUnits.h"
#include "StandinControl.h"
#include "TestSupport.h"
#include "base/DateTime.h"
#include "base/ModuleInit.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/ListView.h"
#include "ui/Picture.h"
#include "ui/TesselVclStyle.h"
#include "ui/TestSeams.h"

namespace cafe {

// The arguments of every call of a main-service method, in order.
inline std::vector<nlohmann::json> AllArgs(const std::string& method) {
  std::vector<nlohmann::json> args;
  for (const auto& e : StandinControl::Record())
    if (e.value("event", "") == "execute" && e.value("method", "") == "TSMMethodsModule." + method) args.push_back(e["args"]);
  return args;
}

// Refuses the console the right to edit server data.
inline void RefuseEditRight(const char* text) {
  StandinControl::Define("main", "TSMMethodsModule.AllowConsoleEditData", nlohmann::json::array(), "text",
                         {{"result", text}});
}

template <class Page>
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Restart();
    seams_.StartClock(EncodeDateTime(2026, 12, 18, 10, 0, 0, 0));
    host_.Create({.caption = L"监控中心", .clientWidth = 900, .clientHeight = 500});
  }
  void TearDown() override { page_.reset(); }

  // A fresh connection for each case: commands the wrapper prepared earlier keep the reply they
  // were prepared with. The first call after a cut fails and makes the wrapper reconnect.
  static void Restart() {
    Reconnect();
    StandinControl::Reset();
    DefineClients();
  }
  // Cuts the connection, so that methods defined again answer their new reply.
  static void Reconnect() {
    StandinControl::Service("main", false);
    StandinControl::Service("main", true);
    GrobalServiceMethodsModule()->ServerUnixTime();
  }

  // Creates and shows the page as the host does; the first-show steps run.
  void Open() {
    page_ = std::make_unique<Page>();
    page_->CreateParented(host_.Handle());
    ShowWindow(page_->Handle(), SW_SHOW);
    ui::testing::Pump();
  }
  void SetActive(bool active) {
    PostMessageW(page_->Handle(), WM_INTERNAL_SETACTIVE, 0, active ? 1 : 0);
    ui::testing::Pump();
  }

  // The page as drawn now, saved beside the test program under fileName.
  ui::Picture Capture(const wchar_t* fileName) {
    RedrawWindow(page_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ui::testing::Pump();
    ui::Picture shot = ui::Picture::CaptureWindow(page_->Handle());
    shot.SaveBmp(ui::testing::OutputPath(fileName));
    return shot;
  }
  // The number of pixels of a list cell in a capture that match.
  int CountPixels(const ui::Picture& shot, const ui::ListView& list, int row, int column,
                  const std::function<bool(COLORREF)>& match) const {
    RECT window{}, cell = list.SubItemRect(row, column);
    GetWindowRect(page_->Handle(), &window);
    MapWindowPoints(list.Handle(), HWND_DESKTOP, reinterpret_cast<POINT*>(&cell), 2);
    int n = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.right; ++x)
        if (match(shot.Pixel(x - window.left, y - window.top))) ++n;
    return n;
  }

  ui::TestSeams seams_;
  ui::Form host_;
  std::unique_ptr<Page> page_;
};

// Starts the units a page library starts, runs the tests, stops them again.
inline int RunPageTests(int argc, char** argv, const wchar_t* name) {
  ::testing::InitGoogleTest(&argc, argv);
  ManagerDataSnapDefaultServerIp = testing_suite::kStandinHost;
  std::vector<base::UnitEntry> units(SharedUnits().begin(), SharedUnits().end());
  units.push_back({L"ui", ui::UiUnit::Initialize, ui::UiUnit::Finalize});
  units.push_back({L"TesselVclStyle", TesselVclStyleUnit::Initialize, TesselVclStyleUnit::Finalize});
  units.push_back({L"DataSnapHelper", DataSnapHelperUnit::Initialize, DataSnapHelperUnit::Finalize});
  units.push_back({L"ServiceMethods", nullptr, ServiceMethodsUnit::Finalize});
  base::InitializeUnits(units);
  ui::Application::Instance().Initialize(name);
  const int rc = RUN_ALL_TESTS();
  ui::Application::Instance().Finalize();
  base::FinalizeUnits();
  return rc;
}

}  // namespace cafe
