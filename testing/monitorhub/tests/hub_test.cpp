// MonitorHub with the six page libraries beside it: the order of its calls into them, page
// codes, activation, one window per page, release without orphan windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KSGPPluginParamDef.h"

namespace {

using SetIpFn = void(WINAPI*)(const wchar_t*, int);
using InitFn = void(WINAPI*)(TChildWndParams*, int);
using GetWndFn = HWND(WINAPI*)(void*, int);
using SetPosFn = void(WINAPI*)(int, int, int, int);
using IntFn = void(WINAPI*)(int);
using ReleaseFn = void(WINAPI*)();

// The classic home page is copied too, so that the hub has to choose between the two.
const wchar_t* const kPages[] = {L"HomePanel.dll",     L"HomePanelClassic.dll", L"TemperaturePanel.dll",
                                 L"HardwarePanel.dll", L"LanSpeedPanel.dll",    L"SecurityLogPanel.dll"};

std::wstring Dir(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

std::wstring BinDir() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Dir(path);
}

// Windows under root whose caption is text.
int CountCaptioned(HWND root, const std::wstring& text) {
  int n = 0;
  // Walks the direct children and recurses into each, so any depth is covered; root itself is not
  // counted.
  for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t caption[128] = {};
    GetWindowTextW(c, caption, 128);
    if (text == caption) ++n;
    n += CountCaptioned(c, text);
  }
  return n;
}

// The hub library is loaded once for the suite and its state lasts from test to test, so a test
// that opens the hub has to call Release at its end. The host window and the record file are new
// for each test.
class HubTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id in the name keeps runs at the same time apart. The hub looks for pages in its
    // own folder, so it is copied there together with them.
    folder_ = std::wstring(temp) + L"ks_hub_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
    CopyFileW((BinDir() + L"standins\\MonitorHub.dll").c_str(), (folder_ + L"MonitorHub.dll").c_str(), FALSE);
    for (const wchar_t* page : kPages) CopyFileW((BinDir() + page).c_str(), (folder_ + page).c_str(), FALSE);
    record_ = folder_ + L"record.txt";
    // Set before the hub is loaded, so the path is already there whenever the hub first asks for
    // it.
    SetEnvironmentVariableW(L"KS_STANDIN_RECORD", record_.c_str());
    hub_ = LoadLibraryW((folder_ + L"MonitorHub.dll").c_str());
  }

  void SetUp() override {
    ASSERT_NE(hub_, nullptr);
    // Counts and positions in the record then refer to the current test alone.
    DeleteFileW(record_.c_str());
    host_ = CreateWindowExW(0, L"STATIC", L"console", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 600, nullptr,
                            nullptr, nullptr, nullptr);
  }
  void TearDown() override { DestroyWindow(host_); }

  template <typename F>
  F Proc(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(hub_, name)));
  }

  // Opens the monitor centre as the console does on its first opening.
  HWND Open() {
    // The address comes before Initialize because the hub hands it on to each library ahead of
    // CP_Initialize.
    Proc<SetIpFn>("SetServerIpAddress")(L"127.0.0.2", 0);
    TChildWndParams params{20, host_, host_, host_, nullptr};
    Proc<InitFn>("Initialize")(&params, 20);
    HWND page = Proc<GetWndFn>("GetChildWnd")(nullptr, 0);
    Proc<SetPosFn>("SetChildWndPos")(0, 0, 880, 560);
    Proc<IntFn>("SetActive")(-1);
    // Code 0 asks for the home page, which the hub shows on opening anyway; the repeat must not
    // create a second window.
    Proc<IntFn>("SetParam")(0);
    return page;
  }
  void Release() { Proc<ReleaseFn>("Release")(); }

  // The hub's calls into the page libraries, from the record, in order.
  std::vector<std::string> Calls() {
    std::ifstream in{std::filesystem::path(record_)};
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      const std::string head = "MonitorHub.dll ";
      // The hub ends each line about a library with that library's file name, so other lines are
      // dropped. "MonitorHub.dll CP_Release HomePanel.dll" comes back as "CP_Release
      // HomePanel.dll".
      if (line.rfind(head, 0) == 0 && line.size() > 4 && line.compare(line.size() - 4, 4, ".dll") == 0)
        out.push_back(line.substr(head.size()));
    }
    return out;
  }
  // Index of the first call equal to `call` at or after `from`; -1 when absent.
  int Find(const std::string& call, int from = 0) {
    const auto calls = Calls();
    // A `from` of -1 becomes the largest size_t, so the loop does not run and the result is -1
    // again. In a chain of searches one miss thus makes the later ones miss too.
    for (size_t i = static_cast<size_t>(from); i < calls.size(); ++i)
      if (calls[i] == call) return static_cast<int>(i);
    return -1;
  }
  int Count(const std::string& call) {
    const auto calls = Calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }

  static inline std::wstring folder_;
  static inline std::wstring record_;
  static inline HMODULE hub_ = nullptr;
  HWND host_ = nullptr;
};

TEST_F(HubTest, LoadsEachLibraryInTheInterfaceOrder) {
  Open();
  for (const char* lib : {"HomePanel.dll", "TemperaturePanel.dll", "HardwarePanel.dll", "LanSpeedPanel.dll",
                          "SecurityLogPanel.dll"}) {
    const std::string l = lib;
    // Each search starts where the previous one ended, so the four checks together prove the order
    // and not just the presence of the calls.
    const int ip = Find("SetServerIpAddress 127.0.0.2 " + l);
    ASSERT_GE(ip, 0) << lib;
    const int init = Find("CP_Initialize " + l, ip);
    const int list = Find("CP_GetChildWndList " + l, init);
    EXPECT_GE(init, 0) << lib;
    EXPECT_GE(list, 0) << lib;
    EXPECT_GE(Find("LocalFree " + l, list), 0) << lib;
  }
  // The older home page stands aside while the newer one is there.
  EXPECT_EQ(Count("CP_Initialize HomePanelClassic.dll"), 0);
  Release();
}

TEST_F(HubTest, PageCodesChooseThePageAndActivationFollows) {
  HWND page = Open();
  ASSERT_NE(page, nullptr);
  // One creation, although both the opening and code 0 showed the page.
  EXPECT_EQ(Count("CP_GetChildWnd HomePanel.dll"), 1);
  EXPECT_GE(Find("CP_SetActive 1 HomePanel.dll"), 0);
  EXPECT_EQ(CountCaptioned(host_, L"监控首页"), 1);

  Proc<IntFn>("SetParam")(2430);
  // Leaving the home page must be recorded before the log page is created, then come its
  // activation and the event, each looked for from the call before it.
  const int off = Find("CP_SetActive 0 HomePanel.dll");
  ASSERT_GE(off, 0);
  const int made = Find("CP_GetChildWnd SecurityLogPanel.dll", off);
  const int on = Find("CP_SetActive 1 SecurityLogPanel.dll", made);
  EXPECT_GE(made, 0);
  EXPECT_GE(on, 0);
  EXPECT_GE(Find("CP_NotifyEvent 2430 SecurityLogPanel.dll", on), 0);
  EXPECT_EQ(CountCaptioned(host_, L"客户机日志"), 1);

  struct Code {
    int code;
    const char* activated;
  };
  // The last two codes both mean the home page, so code 0 arrives while it is already shown. The
  // hub repeats the activation in that case, which is what the check finds.
  for (const Code c : {Code{2600, "HomePanel.dll"}, Code{2500, "SecurityLogPanel.dll"}, Code{2610, "HomePanel.dll"},
                       Code{0, "HomePanel.dll"}}) {
    // The number of calls so far is the index of the next one, so an activation from an earlier
    // code cannot satisfy the check.
    const int before = static_cast<int>(Calls().size());
    Proc<IntFn>("SetParam")(c.code);
    EXPECT_GE(Find(std::string("CP_SetActive 1 ") + c.activated, before), 0) << c.code;
  }
  // Every page was created once and has one window.
  EXPECT_EQ(Count("CP_GetChildWnd HomePanel.dll"), 1);
  EXPECT_EQ(Count("CP_GetChildWnd SecurityLogPanel.dll"), 1);
  EXPECT_EQ(CountCaptioned(host_, L"监控首页"), 1);
  EXPECT_EQ(CountCaptioned(host_, L"客户机日志"), 1);

  // The console hides the monitor centre: the page shown stops.
  const int before = static_cast<int>(Calls().size());
  // The loop ended on code 0, so the home page is the one to be deactivated.
  Proc<IntFn>("SetActive")(0);
  EXPECT_GE(Find("CP_SetActive 0 HomePanel.dll", before), 0);
  Release();
}

TEST_F(HubTest, ReleaseLeavesNoWindowAndOpensAgain) {
  Open();
  // Opens a second page, so that Release has two page windows to clear away. The other libraries
  // were only initialised, yet each must get its CP_Release once.
  Proc<IntFn>("SetParam")(2500);
  Release();
  for (const char* lib : {"HomePanel.dll", "TemperaturePanel.dll", "HardwarePanel.dll", "LanSpeedPanel.dll",
                          "SecurityLogPanel.dll"})
    EXPECT_EQ(Count(std::string("CP_Release ") + lib), 1) << lib;
  // Looks at direct children of the host, so the hub's own page window must be gone as well.
  EXPECT_EQ(GetWindow(host_, GW_CHILD), nullptr) << "an orphan window is left";
  // Released, never unloaded.
  EXPECT_NE(GetModuleHandleW((folder_ + L"SecurityLogPanel.dll").c_str()), nullptr);

  // The libraries are still in memory from the first round, so this checks that they can be
  // initialised again after CP_Release.
  Open();
  EXPECT_EQ(CountCaptioned(host_, L"监控首页"), 1);
  Release();
  EXPECT_EQ(GetWindow(host_, GW_CHILD), nullptr);
}

}  // namespace
