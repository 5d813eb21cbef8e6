// The edit permission that the host asks of the main service before it opens the resource page:
// against the suite stand-in, whose reply the test scripts.
#include <gtest/gtest.h>

#include "ConsoleStartup.h"
#include "ConsoleTestSupport.h"
#include "ServiceMethods.h"
#include "LogDebug.h"
#include "StandinControl.h"
#include "WindowAnswerProbe.h"
#include "base/StringList.h"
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

TEST(EditPermission, RefusalShowsTheServersTextAndAnUnreachableServiceOrConsentOpens) {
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

  // The service down: editing is allowed, as the service's empty answer allows it, and the log
  // says that the check was skipped.
  const std::wstring logDir = console_test::BinDir() + L"edit_test_log\\";
  GlobalLogDebug().SetLogPath(logDir);
  StandinControl::Service("main", false);
  EXPECT_EQ(OpenResourcePageAnswering(form), L"");
  StandinControl::Service("main", true);
  EXPECT_EQ(record.Calls(L"GameResPanel.dll", L"SetParam"), (std::vector<std::wstring>{L"SetParam 0"}));
  EXPECT_EQ(form.PgMain().ActivePage(), 1);
  TStringList log;
  log.LoadFromFile(GlobalLogDebug().CurrentLogFileName());
  EXPECT_NE(log.Text().find(L"Warning! CheckConsoleEditDataFlag"), std::wstring::npos);

  // A slow answer: the window keeps answering while the question is out.
  StandinControl::Define("main", "TSMMethodsModule.AllowConsoleEditData", nlohmann::json::array(), "text",
                         {{"result", ""}});
  StandinControl::Script("TSMMethodsModule.AllowConsoleEditData", {{"delay_ms", 3000}}, 1);
  form.BtnStartPageClick(form.BtnMonitorHub());
  EXPECT_EQ(form.PgMain().ActivePage(), 0);
  testing_suite::WindowAnswerProbe probe(form.Handle());
  EXPECT_EQ(OpenResourcePageAnswering(form), L"");
  EXPECT_LT(probe.Stop(), 1000u);
  EXPECT_GT(probe.Answers(), 10);
  EXPECT_EQ(form.PgMain().ActivePage(), 1);
  MainServerIP.clear();
}
