// ServerConsole's main window in this process with the monitor-centre stand-in, the home page and
// the security log page beside it, against the suite stand-in: the monitor centre opens on the
// home page, and the home page's hardware button ends on the security log page with the code of
// its "硬件监控" type, through the console.
#include <gtest/gtest.h>

#include <algorithm>

#include "ConsoleStartup.h"
#include "ConsoleTestSupport.h"
#include "StandinControl.h"
#include "TestSupport.h"
#include "untMain.h"

using console_test::CallRecord;
using console_test::PluginFolder;
using testing_suite::StandinControl;

namespace {

struct Found {
  std::wstring text;
  HWND hwnd = nullptr;
};

BOOL CALLBACK FindText(HWND hwnd, LPARAM lp) {
  auto* found = reinterpret_cast<Found*>(lp);
  if (console_test::WindowText(hwnd) != found->text) return TRUE;
  found->hwnd = hwnd;
  return FALSE;
}

// The window anywhere under root whose text is text.
HWND FindWindowText(HWND root, const std::wstring& text) {
  Found found{text};
  EnumChildWindows(root, FindText, reinterpret_cast<LPARAM>(&found));
  return found.hwnd;
}

bool HasLine(const CallRecord& record, const std::wstring& line) {
  const auto lines = record.Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(HomeJump, TheHardwareButtonEndsOnTheSecurityLogAtItsHardwareType) {
  StandinControl::Reset();
  MainServerIP = testing_suite::kStandinHost;
  CallRecord record;
  PluginFolder folder({{L"MonitorHub.dll", L"MonitorHub.dll"}});
  for (const wchar_t* page : {L"HomePanel.dll", L"SecurityLogPanel.dll"})
    ASSERT_TRUE(CopyFileW((console_test::BinDir() + page).c_str(), (folder.Path() + L"\\" + page).c_str(), FALSE));
  TfrmMain form(folder.Path());
  form.startNotifyServer = false;
  form.startBackgroundTimers = false;
  form.Show();
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return form.RibbonDM() != nullptr; }));

  // The monitor centre opens on the home page, which loads the cafe: three hardware anomalies
  // show the hardware button.
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return FindWindowText(form.Handle(), L"监控首页") != nullptr; }));
  HWND button = nullptr;
  ASSERT_TRUE(ui::testing::PumpUntil(
      [&] {
        button = FindWindowText(form.Handle(), L"硬件异常客户机查看");
        return button && IsWindowVisible(button);
      },
      20000));
  EXPECT_EQ(console_test::WindowText(FindWindowText(form.Handle(), L"硬件异常3次")), L"硬件异常3次");

  record.Clear();
  SendMessageW(button, BM_CLICK, 0, 0);
  ui::testing::Pump();
  EXPECT_TRUE(HasLine(record, L"MonitorHub.dll SetParam 2420"));
  EXPECT_TRUE(HasLine(record, L"MonitorHub.dll CP_SetActive 1 SecurityLogPanel.dll"));
  EXPECT_TRUE(HasLine(record, L"MonitorHub.dll CP_NotifyEvent 2420 SecurityLogPanel.dll"));
  EXPECT_EQ(form.PgMain().ActivePage(), 0);
  EXPECT_NE(FindWindowText(form.Handle(), L"客户机日志"), nullptr);
}

}  // namespace
