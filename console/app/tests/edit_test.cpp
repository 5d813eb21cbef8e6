// The edit permission that the host asks of the main service before it opens the resource page:
// against the suite stand-in, whose reply the test scripts.
#include <gtest/gtest.h>

#include "ConsoleStartup.h"
#include "ConsoleTestSupport.h"
#include "ServiceMethods.h"
#include "StandinControl.h"
#include "TestSupport.h"
#include "base/Utf.h"
#include "untMain.h"

using console_test::CallRecord;
using console_test::PluginFolder;
using testing_suite::StandinControl;

namespace {

std::wstring OpenResourcePageAnswering(TfrmMain& form) {
  std::wstring shown;
  ui::testing::WhenWindowAppears([] { return FindWindowW(L"#32770", L"提示"); },
                                 [&](HWND box) {
                                   shown = console_test::MessageBoxText(box);
                                   PostMessageW(box, WM_COMMAND, IDOK, 0);
                                 },
                                 15000);
  form.BtnStartPageClick(form.BtnResMgr());
  return shown;
}

}  // namespace

TEST(EditPermission, RefusalShowsTheServersTextAndOpensNothingAndConsentOpens) {
  StandinControl::Reset();
  ManagerDataSnapDefaultServerIp = testing_suite::kStandinHost;
  MainServerIP = testing_suite::kStandinHost;
  CallRecord record;
  PluginFolder folder({{L"MonitorHub.dll", L"MonitorHub.dll"}, {L"PageStub.dll", L"GameResPanel.dll"}});
  TfrmMain form(folder.Path());
  form.startNotifyServer = false;
  form.startBackgroundTimers = false;
  form.Show();
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return form.RibbonDM() != nullptr; }));
  record.Clear();

  const std::wstring refusal = L"其他控制台正在编辑数据，请稍后再试。";
  StandinControl::Define("main", "TSMMethodsModule.AllowConsoleEditData", nlohmann::json::array(), "text",
                         {{"result", base::WideToUtf8(refusal)}});
  EXPECT_EQ(OpenResourcePageAnswering(form), refusal);
  EXPECT_TRUE(record.Calls(L"GameResPanel.dll", L"Initialize").empty());
  EXPECT_EQ(form.PgMain().ActivePage(), 0);

  // The service down: the check fails closed with its own reason.
  StandinControl::Service("main", false);
  EXPECT_EQ(OpenResourcePageAnswering(form), L"无法连接主服务，不能确认编辑权限。");
  EXPECT_TRUE(record.Calls(L"GameResPanel.dll", L"Initialize").empty());
  StandinControl::Service("main", true);

  StandinControl::Define("main", "TSMMethodsModule.AllowConsoleEditData", nlohmann::json::array(), "text",
                         {{"result", ""}});
  EXPECT_EQ(OpenResourcePageAnswering(form), L"");
  EXPECT_EQ(record.Calls(L"GameResPanel.dll", L"SetParam"), (std::vector<std::wstring>{L"SetParam 0"}));
  EXPECT_EQ(form.PgMain().ActivePage(), 1);
  MainServerIP.clear();
}
