// TemperaturePanel.dll driven through its exports as the monitor centre drives it, against the
// suite stand-in: the page lists the cafe's clients, stops with its host and goes on release.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "CafeStandin.h"
#include "KSGPPluginParamDef.h"

namespace {

constexpr const wchar_t* kPageName = L"客户机温度监控";

struct Exports {
  void(WINAPI* SetServerIpAddress)(const wchar_t*, int);
  void(WINAPI* CP_Initialize)(PChildWndParams, UINT);
  BOOL(WINAPI* CP_GetChildWnd)(const wchar_t*, UINT, UINT, HWND, HWND, HWND);
  void(WINAPI* CP_SetActive)(BOOL, const wchar_t*);
  void(WINAPI* CP_Release)();
};

template <typename F>
void Resolve(HMODULE lib, const char* name, F& f) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  ASSERT_NE(f, nullptr) << name;
}

bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (cond()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

BOOL CALLBACK FindListProc(HWND hwnd, LPARAM out) {
  wchar_t cls[64];
  GetClassNameW(hwnd, cls, 64);
  if (lstrcmpiW(cls, WC_LISTVIEWW) != 0) return TRUE;
  *reinterpret_cast<HWND*>(out) = hwnd;
  return FALSE;
}

HWND FindList(HWND parent) {
  HWND found = nullptr;
  EnumChildWindows(parent, FindListProc, reinterpret_cast<LPARAM>(&found));
  return found;
}

int ItemCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

TEST(TemperaturePanel, ListsTheCafeThroughItsExports) {
  cafe::StandinControl::Reset();
  cafe::DefineClients();
  HMODULE lib = LoadLibraryW(L"TemperaturePanel.dll");
  ASSERT_NE(lib, nullptr);
  Exports x{};
  Resolve(lib, "SetServerIpAddress", x.SetServerIpAddress);
  Resolve(lib, "CP_Initialize", x.CP_Initialize);
  Resolve(lib, "CP_GetChildWnd", x.CP_GetChildWnd);
  Resolve(lib, "CP_SetActive", x.CP_SetActive);
  Resolve(lib, "CP_Release", x.CP_Release);

  HWND host = CreateWindowExW(0, L"STATIC", L"监控中心", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 500,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  x.SetServerIpAddress(testing_suite::kStandinHost, 0);
  TChildWndParams params{sizeof(TChildWndParams), host, host, host, nullptr};
  x.CP_Initialize(&params, sizeof params);
  ASSERT_EQ(x.CP_GetChildWnd(kPageName, 0, 0, nullptr, host, nullptr), -1);
  const HWND list = FindList(host);
  ASSERT_NE(list, nullptr);

  x.CP_SetActive(TRUE, kPageName);
  ASSERT_TRUE(PumpUntil([&] { return ItemCount(list) == cafe::kReportingClients; }, 10000));
  wchar_t text[64] = {};
  LVITEMW item{};
  item.iSubItem = 0;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(std::wstring(text).substr(0, 2), L"KF");

  // Hidden by the host: no further refresh.
  x.CP_SetActive(FALSE, kPageName);
  PumpUntil([] { return false; }, 300);
  const int fetched = cafe::Calls("GetHardWareTemp");
  PumpUntil([] { return false; }, 6000);
  EXPECT_EQ(cafe::Calls("GetHardWareTemp"), fetched);

  x.CP_Release();
  EXPECT_FALSE(IsWindow(list));
  DestroyWindow(host);
}

}  // namespace
