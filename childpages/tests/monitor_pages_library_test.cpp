// HardwarePanel, LanSpeedPanel and SecurityLogPanel driven through their exports as the monitor
// centre drives them, against the suite stand-in's demo answers (childhw_peers.py): each page
// lists the cafe's data once shown, and goes on release.
#include "LibraryTestSupport.h"

namespace {

using namespace cafe;

struct Page {
  const wchar_t* dll;
  const wchar_t* name;
  int notifyCode;  // 0: none
  int minRows;
  const char* dataMethod;
};

constexpr Page kPages[] = {
    {L"HardwarePanel.dll", L"客户机硬件监控", 0, kCafeClients - 1, "GetNowHardWare"},
    {L"LanSpeedPanel.dll", L"内网流量监控", 0, kCafeClients - 2, "GetClientSpeedList"},
    // Dangerous processes of the last 15 days: a share of the demo's three weeks of entries.
    {L"SecurityLogPanel.dll", L"客户机日志", 2440, 5, "GetLog"},
};

TEST(MonitorPages, EachListsTheDemoCafeThroughItsExports) {
  for (const Page& p : kPages) {
    SCOPED_TRACE(p.dataMethod);
    StandinControl::Reset();
    DefineClients();
    LoadedPage page;
    ASSERT_NO_FATAL_FAILURE(page.Load(p.dll, p.name));
    page.x.CP_SetActive(TRUE, p.name);
    if (p.notifyCode) {
      auto notify = reinterpret_cast<void(WINAPI*)(int, UINT, UINT)>(
          reinterpret_cast<void*>(GetProcAddress(page.lib, "CP_NotifyEvent")));
      ASSERT_NE(notify, nullptr);
      notify(p.notifyCode, 0, 0);
    }
    EXPECT_TRUE(PumpUntil([&] { return ItemCount(page.list) >= p.minRows; }, 15000)) << ItemCount(page.list);
    EXPECT_GT(Calls(p.dataMethod), 0);
    EXPECT_FALSE(ItemText(page.list, 0, 0).empty());
    page.Release();
    EXPECT_FALSE(IsWindow(page.list));
  }
}

}  // namespace
