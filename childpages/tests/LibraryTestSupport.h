#pragma once
// A child page library loaded and driven through its exports as the monitor centre drives it,
// against the suite stand-in.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "CafeStandin.h"
#include "KSGPPluginParamDef.h"
#include "ListViewProbe.h"

namespace cafe {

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

inline bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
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

inline BOOL CALLBACK FindListProc(HWND hwnd, LPARAM out) {
  wchar_t cls[64];
  GetClassNameW(hwnd, cls, 64);
  if (lstrcmpiW(cls, WC_LISTVIEWW) != 0) return TRUE;
  *reinterpret_cast<HWND*>(out) = hwnd;
  return FALSE;
}

// The page's list view (the first one found).
inline HWND FindList(HWND parent) {
  HWND found = nullptr;
  EnumChildWindows(parent, FindListProc, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Loads a library, hands it the stand-in's address and the host window, and creates its page.
struct LoadedPage {
  HMODULE lib = nullptr;
  HWND host = nullptr;
  HWND list = nullptr;
  Exports x{};

  void Load(const wchar_t* dll, const wchar_t* page) {
    lib = LoadLibraryW(dll);
    ASSERT_NE(lib, nullptr);
    Resolve(lib, "SetServerIpAddress", x.SetServerIpAddress);
    Resolve(lib, "CP_Initialize", x.CP_Initialize);
    Resolve(lib, "CP_GetChildWnd", x.CP_GetChildWnd);
    Resolve(lib, "CP_SetActive", x.CP_SetActive);
    Resolve(lib, "CP_Release", x.CP_Release);
    host = CreateWindowExW(0, L"STATIC", L"监控中心", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 500, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    x.SetServerIpAddress(testing_suite::kStandinHost, 0);
    TChildWndParams params{sizeof(TChildWndParams), host, host, host, nullptr};
    x.CP_Initialize(&params, sizeof params);
    ASSERT_EQ(x.CP_GetChildWnd(page, 0, 0, nullptr, host, nullptr), -1);
    list = FindList(host);
    ASSERT_NE(list, nullptr);
  }
  // Releases the page; the library stays loaded, as the host keeps it until it unloads.
  void Release() {
    if (x.CP_Release) x.CP_Release();
    if (host) DestroyWindow(host);
    host = nullptr;
  }
};

}  // namespace cafe
