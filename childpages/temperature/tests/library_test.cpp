// TemperaturePanel.dll driven through its exports as the monitor centre drives it, against the
// suite stand-in: the page lists the cafe's clients, stops with its host and goes on release.
#include "LibraryTestSupport.h"

namespace {

using namespace cafe;

constexpr const wchar_t* kPageName = L"客户机温度监控";

TEST(TemperaturePanel, ListsTheCafeThroughItsExports) {
  StandinControl::Reset();
  DefineClients();
  LoadedPage page;
  ASSERT_NO_FATAL_FAILURE(page.Load(L"TemperaturePanel.dll", kPageName));
  const HWND list = page.list;
  Exports& x = page.x;

  x.CP_SetActive(TRUE, kPageName);
  ASSERT_TRUE(PumpUntil([&] { return ItemCount(list) == kReportingClients; }, 10000));
  EXPECT_EQ(ItemText(list, 0, 0).substr(0, 2), L"KF");

  // Hidden by the host: no further refresh.
  x.CP_SetActive(FALSE, kPageName);
  PumpUntil([] { return false; }, 300);
  const int fetched = Calls("GetHardWareTemp");
  PumpUntil([] { return false; }, 6000);
  EXPECT_EQ(Calls("GetHardWareTemp"), fetched);

  page.Release();
  EXPECT_FALSE(IsWindow(list));
}

}  // namespace
