// The six page libraries loaded by file name and driven through their exports by plain name.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KSGPPluginParamDef.h"

namespace {

using GetListFn = BOOL(WINAPI*)(PDLLPluginList*);
using InitFn = void(WINAPI*)(PChildWndParams, UINT);
using GetWndFn = BOOL(WINAPI*)(const wchar_t*, UINT, UINT, HWND, HWND, HWND);
using ReleaseFn = void(WINAPI*)();
using SetPosFn = void(WINAPI*)(const wchar_t*, int, int, int, int);

// What one library is expected to offer. The two flags tell whether it exports CP_NotifyEvent and
// CallBackProc; the tests check their absence as strictly as their presence.
struct PageLib {
  const wchar_t* file;
  const wchar_t* displayName;
  bool notifyEvent;
  bool callBackProc;
};

// Both home libraries carry the same display name, so a page is identified by its library and name
// together.
const PageLib kLibs[] = {
    {L"HomePanel.dll", L"监控首页", true, true},
    {L"HomePanelClassic.dll", L"监控首页", true, true},
    {L"TemperaturePanel.dll", L"客户机温度监控", false, false},
    {L"HardwarePanel.dll", L"客户机硬件监控", true, false},
    {L"LanSpeedPanel.dll", L"内网流量监控", true, false},
    {L"SecurityLogPanel.dll", L"客户机日志", true, false},
};

// ASSERT_NE needs a void function, so this one only records the failure and each caller asserts on
// the handle. The library is not freed and stays loaded for the tests that follow.
HMODULE Load(const PageLib& lib) {
  HMODULE m = LoadLibraryW(lib.file);
  EXPECT_NE(m, nullptr) << "cannot load the library";
  return m;
}

// The step through void* turns FARPROC into the wanted function type without a compiler warning. A
// missing export comes back as null, and calling it would crash the test.
template <typename F>
F Proc(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// Lists direct children only, so a page form counts as one window however many controls it holds.
// EnumChildWindows would return those as well.
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

std::wstring Caption(HWND hwnd) {
  wchar_t text[128] = {};
  GetWindowTextW(hwnd, text, 128);
  return text;
}

// A host window that holds a page; destroyed at the end of the test.
struct HostWindow {
  // Created without WS_VISIBLE and never shown, which matters for the visibility checks on the
  // pages inside it.
  HWND hwnd = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                              nullptr, nullptr);
  ~HostWindow() { DestroyWindow(hwnd); }
};

// Empties this thread's queue and returns without waiting, so it covers only messages that are
// already posted or that their handlers post in turn.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Runs each TEST_P below once for every entry of kLibs.
class EveryLibrary : public ::testing::TestWithParam<PageLib> {};

TEST_P(EveryLibrary, ExportsItsFunctionsByPlainName) {
  HMODULE m = Load(GetParam());
  ASSERT_NE(m, nullptr);
  for (const char* name : {"CP_Initialize", "CP_Release", "CP_GetChildWndList", "CP_GetChildWnd", "CP_SetActive",
                           "CP_SetSideBarPos", "CP_SetWorkspacePos", "CP_SetStatusBarPos", "CP_CallBackProcA",
                           "CP_CallBackProcW", "SetServerIpAddress"})
    EXPECT_NE(GetProcAddress(m, name), nullptr) << name;
  EXPECT_EQ(GetProcAddress(m, "CP_NotifyEvent") != nullptr, GetParam().notifyEvent);
  EXPECT_EQ(GetProcAddress(m, "CallBackProc") != nullptr, GetParam().callBackProc);
  // A 32-bit stdcall function with two 4-byte parameters is decorated with @8, the form a missing
  // export definition would leave behind.
  EXPECT_EQ(GetProcAddress(m, "CP_Initialize@8"), nullptr) << "decorated names must not be exported";
}

TEST_P(EveryLibrary, ListBlockHoldsOneWindowOf132Bytes) {
  HMODULE m = Load(GetParam());
  ASSERT_NE(m, nullptr);
  auto getList = Proc<GetListFn>(m, "CP_GetChildWndList");
  PDLLPluginList list = nullptr;
  // Success is -1 and not TRUE, which is 1, so a caller that compares with TRUE would see a
  // failure.
  ASSERT_EQ(getList(&list), -1);
  ASSERT_NE(list, nullptr);
  // LocalSize works only on a block from the local heap, so this also checks how the list was
  // allocated. The sizes add up as two leading 4-byte fields plus one 132-byte window record: 8 +
  // 132 = 140.
  EXPECT_GE(LocalSize(list), 140u);
  const auto* bytes = reinterpret_cast<const uint32_t*>(list);
  EXPECT_EQ(bytes[0], 140u);
  EXPECT_EQ(bytes[1], 1u);
  EXPECT_EQ(bytes[2], 132u);
  EXPECT_EQ(std::wstring(list->WinList[0].DisplayName), GetParam().displayName);
  EXPECT_EQ(std::wstring(list->WinList[0].IconResName), L"icon");
  // Zero padding after the name: the host may read all 32 units.
  const size_t n = wcslen(list->WinList[0].DisplayName);
  for (size_t i = n; i < kDLLPluginNameUnits; ++i) EXPECT_EQ(list->WinList[0].DisplayName[i], 0);
  // The caller owns the block and frees it with LocalFree, which returns null on success.
  EXPECT_EQ(LocalFree(list), nullptr);
  EXPECT_EQ(getList(nullptr), FALSE);
}

TEST_P(EveryLibrary, OneWindowPerPageReleasedAndCreatedAgain) {
  HMODULE m = Load(GetParam());
  ASSERT_NE(m, nullptr);
  auto init = Proc<InitFn>(m, "CP_Initialize");
  auto getWnd = Proc<GetWndFn>(m, "CP_GetChildWnd");
  auto setPos = Proc<SetPosFn>(m, "CP_SetWorkspacePos");
  auto release = Proc<ReleaseFn>(m, "CP_Release");
  HostWindow host;
  TChildWndParams params{20, host.hwnd, host.hwnd, host.hwnd, nullptr};
  // The size covers five 4-byte fields: the size itself, three window handles and a last pointer.
  init(&params, 20);

  EXPECT_EQ(getWnd(L"没有这个页面", 0, 0, nullptr, host.hwnd, nullptr), FALSE);
  EXPECT_EQ(getWnd(nullptr, 0, 0, nullptr, host.hwnd, nullptr), FALSE);
  EXPECT_TRUE(Children(host.hwnd).empty()) << "an unknown name creates nothing";

  const wchar_t* name = GetParam().displayName;
  ASSERT_EQ(getWnd(name, 0, 0, nullptr, host.hwnd, nullptr), -1);
  ASSERT_EQ(getWnd(name, 0, 0, nullptr, host.hwnd, nullptr), -1);
  const auto first = Children(host.hwnd);
  ASSERT_EQ(first.size(), 1u) << "a second call re-uses the form";
  EXPECT_EQ(Caption(first[0]), name);
  // IsWindowVisible also looks at the ancestors and is false under the hidden host. The next check
  // therefore reads the form's own WS_VISIBLE bit.
  EXPECT_TRUE(IsWindowVisible(first[0]) || !IsWindowVisible(host.hwnd));
  EXPECT_TRUE(GetWindowLongW(first[0], GWL_STYLE) & WS_VISIBLE);

  setPos(name, 10, 20, 300, 200);
  RECT rc{};
  GetWindowRect(first[0], &rc);
  // GetWindowRect answers in screen coordinates, while the position was given relative to the
  // host, so the corners are mapped back before comparing.
  MapWindowPoints(nullptr, host.hwnd, reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(rc.left, 10);
  EXPECT_EQ(rc.top, 20);
  EXPECT_EQ(rc.right - rc.left, 300);
  EXPECT_EQ(rc.bottom - rc.top, 200);

  release();
  Pump();
  EXPECT_TRUE(Children(host.hwnd).empty()) << "release leaves no orphan window";
  EXPECT_FALSE(IsWindow(first[0]));

  // A release must leave the library able to create its page again without another CP_Initialize.
  ASSERT_EQ(getWnd(name, 0, 0, nullptr, host.hwnd, nullptr), -1);
  EXPECT_EQ(Children(host.hwnd).size(), 1u);
  release();
  // No Pump comes before this check, so CP_Release has to destroy the form before it returns.
  EXPECT_TRUE(Children(host.hwnd).empty());
}

// Names each case after its file without the last four characters: HomePanel.dll becomes
// HomePanel. The dot has to go, as test names allow only letters, digits and underscores, and the
// plain narrowing works because the names are ASCII.
INSTANTIATE_TEST_SUITE_P(Pages, EveryLibrary, ::testing::ValuesIn(kLibs), [](const auto& info) {
  std::wstring f = info.param.file;
  return std::string(f.begin(), f.end() - 4);
});

// Messages the libraries post to their forms, seen on their way through this thread's queue.
struct Posted {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
// Global because a hook procedure has no parameter for a context of its own.
std::vector<Posted> gPosted;

LRESULT CALLBACK WatchQueue(int code, WPARAM wp, LPARAM lp) {
  const auto* m = reinterpret_cast<const MSG*>(lp);
  // PM_REMOVE keeps a message that is first peeked at and later removed from being recorded twice.
  if (code >= 0 && wp == PM_REMOVE &&
      (m->message == WM_INTERNAL_SETACTIVE || m->message == WM_SET_LOG_TYPE || m->message == WM_CLIENT_COUNT_CHANGED))
    gPosted.push_back({m->hwnd, m->message, m->wParam, m->lParam});
  return CallNextHookEx(nullptr, code, wp, lp);
}

// The hook must stay in place until Pump has run, since it sees a message when it leaves the queue
// and not when it is posted. Messages delivered by SendMessage do not show up here.
std::vector<Posted> PostedDuring(const std::function<void()>& action) {
  gPosted.clear();
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, WatchQueue, nullptr, GetCurrentThreadId());
  action();
  Pump();
  UnhookWindowsHookEx(hook);
  return gPosted;
}

// Activation, the log page's event and the home pages' client-count notice reach the page form;
// nothing is posted while there is no form.
TEST(Messages, ReachThePageFormOnlyOnceItExists) {
  HostWindow host;
  HMODULE log = LoadLibraryW(L"SecurityLogPanel.dll");
  HMODULE home = LoadLibraryW(L"HomePanel.dll");
  ASSERT_TRUE(log && home);
  using SetActiveFn = void(WINAPI*)(BOOL, const wchar_t*);
  using NotifyFn = void(WINAPI*)(int, UINT, UINT);
  using CallBackFn = void(WINAPI*)(const wchar_t*);
  const wchar_t* logName = L"客户机日志";
  const wchar_t* homeName = L"监控首页";

  // Neither library has created a form yet, so all three calls must leave the queue without any of
  // the watched messages.
  EXPECT_TRUE(PostedDuring([&] {
                Proc<SetActiveFn>(log, "CP_SetActive")(TRUE, logName);
                Proc<NotifyFn>(log, "CP_NotifyEvent")(2430, 0, 0);
                Proc<CallBackFn>(home, "CallBackProc")(L"Action=CLIENT_COUNT_CHANGED");
              }).empty());

  ASSERT_EQ(Proc<GetWndFn>(log, "CP_GetChildWnd")(logName, 0, 0, nullptr, host.hwnd, nullptr), -1);
  ASSERT_EQ(Proc<GetWndFn>(home, "CP_GetChildWnd")(homeName, 0, 0, nullptr, host.hwnd, nullptr), -1);
  const auto forms = Children(host.hwnd);
  ASSERT_EQ(forms.size(), 2u);

  struct Case {
    const char* what;
    std::function<void()> call;
    UINT msg;
    WPARAM wp;  // checked unless the case sends a pointer
    LPARAM lp;  // checked unless the case sends a pointer
    // When set, wParam is not compared. The lParam has checks of its own by message: an exact
    // value for activation, and merely non-zero for the client count, where it is an address.
    bool pointers;
  };
  const Case cases[] = {
      {"activate", [&] { Proc<SetActiveFn>(log, "CP_SetActive")(TRUE, logName); }, WM_INTERNAL_SETACTIVE, 0, 1, true},
      {"deactivate", [&] { Proc<SetActiveFn>(log, "CP_SetActive")(FALSE, logName); }, WM_INTERNAL_SETACTIVE, 0, 0,
       true},
      {"log type", [&] { Proc<NotifyFn>(log, "CP_NotifyEvent")(2430, 0, 0); }, WM_SET_LOG_TYPE, 2430, 0, false},
      {"client count, any case",
       [&] { Proc<CallBackFn>(home, "CallBackProc")(L"Action=client_count_changed,Count=3"); },
       WM_CLIENT_COUNT_CHANGED, 0, 0, true},
  };
  for (const Case& c : cases) {
    const auto posted = PostedDuring(c.call);
    ASSERT_EQ(posted.size(), 1u) << c.what;
    EXPECT_EQ(posted[0].msg, c.msg) << c.what;
    // Child order follows the z-order, so either form is accepted instead of tying an index to a
    // library.
    EXPECT_TRUE(posted[0].hwnd == forms[0] || posted[0].hwnd == forms[1]) << c.what;
    if (!c.pointers) EXPECT_EQ(posted[0].wp, c.wp) << c.what;
    if (c.msg == WM_INTERNAL_SETACTIVE) EXPECT_EQ(posted[0].lp, c.lp) << c.what;
    if (c.msg == WM_CLIENT_COUNT_CHANGED) EXPECT_NE(posted[0].lp, 0) << c.what;
  }
  // Another action, a text without an action and an empty text must all post nothing.
  for (const wchar_t* other : {L"Action=OTHER", L"Count=3", L""})
    EXPECT_TRUE(PostedDuring([&] { Proc<CallBackFn>(home, "CallBackProc")(other); }).empty());

  // The same message from anyone else carries no list of the library's: its lParam is neither
  // read nor freed (an address of ours would otherwise be deleted under us).
  std::vector<std::wstring> mine{L"Count=3"};
  // Each form gets one address that cannot be read and one that points to a live vector: the first
  // would fault if used, the second would show up as a changed or freed list.
  for (HWND form : forms)
    for (LPARAM foreign : {LPARAM(0x10), reinterpret_cast<LPARAM>(&mine)})
      PostMessageW(form, WM_CLIENT_COUNT_CHANGED, 0, foreign);
  Pump();
  EXPECT_EQ(mine.size(), 1u);
  Proc<ReleaseFn>(log, "CP_Release")();
  Proc<ReleaseFn>(home, "CP_Release")();
}

// A record shorter than 20 bytes that ends where readable memory ends: reading past it would
// fault, so CP_Initialize must leave it alone. A null record is ignored as well.
TEST(Initialize, IgnoresNullAndShortRecords) {
  HMODULE m = LoadLibraryW(L"LanSpeedPanel.dll");
  ASSERT_NE(m, nullptr);
  auto init = Proc<InitFn>(m, "CP_Initialize");
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  // Two pages are needed because protection applies to whole pages: the first stays writable and
  // the second becomes the barrier.
  auto* pages = static_cast<char*>(VirtualAlloc(nullptr, si.dwPageSize * 2, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(pages + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old));
  // The record starts 8 bytes before the barrier, so its 8 declared bytes are readable and the
  // ninth would fault.
  auto* shortRecord = reinterpret_cast<PChildWndParams>(pages + si.dwPageSize - 8);
  init(shortRecord, 8);
  // The size is a valid one here, so only the null pointer can be the reason to ignore the call.
  init(nullptr, 20);
  VirtualFree(pages, 0, MEM_RELEASE);

  // The library still works afterwards.
  HostWindow host;
  auto getWnd = Proc<GetWndFn>(m, "CP_GetChildWnd");
  EXPECT_EQ(getWnd(L"内网流量监控", 0, 0, nullptr, host.hwnd, nullptr), -1);
  Proc<ReleaseFn>(m, "CP_Release")();
}

// Loading a library starts nothing: its window classes appear only with the first export call.
// A copy under its own name is a module of its own, whatever the other tests loaded.
TEST(Startup, RunsAtTheFirstExportCallNotAtLoad) {
  ASSERT_TRUE(CopyFileW(L"HardwarePanel.dll", L"StartupProbePanel.dll", FALSE));
  HMODULE m = LoadLibraryW(L"StartupProbePanel.dll");
  ASSERT_NE(m, nullptr);
  wchar_t cls[64];
  // The class name ends in the module handle as eight hex digits: a library loaded at 0x10000000
  // registers KsUi.Window.10000000. The name can thus be worked out before the class exists.
  swprintf(cls, 64, L"KsUi.Window.%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(m)));
  WNDCLASSEXW wc{sizeof(wc)};
  EXPECT_FALSE(GetClassInfoExW(m, cls, &wc)) << "registered at load";
  PDLLPluginList list = nullptr;
  // Any export would do; this one needs neither a host window nor a release afterwards, only its
  // block freed.
  ASSERT_EQ(Proc<GetListFn>(m, "CP_GetChildWndList")(&list), -1);
  LocalFree(list);
  EXPECT_TRUE(GetClassInfoExW(m, cls, &wc)) << "not registered by the first export call";
}

}  // namespace
