// GameResPanel.dll driven through its exports as the console drives it, against the suite
// stand-in: the caption exports, the embedded page, the host's notifications and page codes.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "GameResCafe.h"
#include "KSGPPluginParamDef.h"
#include "PageProbe.h"
#include "ui/Picture.h"
#include "ui/ThemeStyle.h"

namespace {

using namespace page_probe;
using gameres_cafe::Executes;
using testing_suite::StandinControl;

constexpr UINT WM_RES_STATUS_CHANGED = 3024;
constexpr UINT WM_RES_REMOVE_PROGRESS = 3025;

struct Exports {
  void(WINAPI* Initialize)(PChildWndParams, int);
  HWND(WINAPI* GetChildWnd)(void*, int);
  void(WINAPI* SetChildWndPos)(int, int, int, int);
  void(WINAPI* SetActive)(BOOL);
  void(WINAPI* SetServerIpAddress)(const wchar_t*, int);
  int(WINAPI* GetCaptionW)(wchar_t*, int);
  int(WINAPI* GetCaptionA)(char*, int);
  void(WINAPI* SetParam)(int);
  void(WINAPI* Release)();
  void(WINAPI* CallBackProc)(const wchar_t*);
};

template <typename F>
void Resolve(HMODULE lib, const char* name, F& f) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  ASSERT_NE(f, nullptr) << name;
}

// Each test loads the library afresh, so no state crosses from one test to the next.
class GameResPanelLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = LoadLibraryW(L"GameResPanel.dll");
    ASSERT_NE(lib_, nullptr) << GetLastError();
    Resolve(lib_, "Initialize", x_.Initialize);
    Resolve(lib_, "GetChildWnd", x_.GetChildWnd);
    Resolve(lib_, "SetChildWndPos", x_.SetChildWndPos);
    Resolve(lib_, "SetActive", x_.SetActive);
    Resolve(lib_, "SetServerIpAddress", x_.SetServerIpAddress);
    Resolve(lib_, "GetCaptionW", x_.GetCaptionW);
    Resolve(lib_, "GetCaptionA", x_.GetCaptionA);
    Resolve(lib_, "SetParam", x_.SetParam);
    Resolve(lib_, "Release", x_.Release);
    Resolve(lib_, "CallBackProc", x_.CallBackProc);
  }
  void TearDown() override {
    if (page_ && x_.Release) x_.Release();
    if (host_) DestroyWindow(host_);
    if (lib_) FreeLibrary(lib_);
  }

  // The console's order: address, parameters, window, position; then the page is activated.
  void Embed() {
    StandinControl::Reset();
    gameres_cafe::Define();
    host_ = CreateWindowExW(0, L"STATIC", L"ServerConsole", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1000, 640,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
    x_.SetServerIpAddress(testing_suite::kStandinHost, 0);
    TChildWndParams params{sizeof(TChildWndParams), host_, host_, host_, nullptr};
    x_.Initialize(&params, sizeof params);
    page_ = x_.GetChildWnd(nullptr, 0);
    ASSERT_NE(page_, reinterpret_cast<HWND>(-1));
    RECT rc{};
    GetClientRect(host_, &rc);
    x_.SetChildWndPos(0, 0, rc.right, rc.bottom);
    ShowWindow(host_, SW_SHOW);
    x_.SetActive(TRUE);
    workspace_ = WorkSpace(page_);
    ASSERT_NE(workspace_, nullptr);
    // The first load fills the download list from the service.
    ASSERT_TRUE(PumpUntil([&] { return ItemCount(Lists(workspace_)[0]) == 1; }, 15000));
  }

  // Opens "云端资源" and waits for its rows.
  void OpenCloudList() {
    ASSERT_TRUE(ClickRoot(Tree(workspace_), L"云端资源"));
    ASSERT_TRUE(PumpUntil([&] { return ItemCount(Lists(workspace_)[1]) == gameres_cafe::kShownCloudRows; }, 10000));
  }

  // Resource reads whose query names one game.
  int SingleReads() {
    int n = 0;
    for (const auto& e : Executes("GetKavoNetResource"))
      if (e["args"]["ASQLText"].get<std::string>() != "select * from KNet") ++n;
    return n;
  }

  HMODULE lib_ = nullptr;
  Exports x_{};
  HWND host_ = nullptr;
  HWND page_ = nullptr;
  HWND workspace_ = nullptr;
};

TEST_F(GameResPanelLibrary, CaptionExportsNeverWritePastTheCapacity) {
  struct Case {
    int capacity;
    int written;
    const wchar_t* text;  // what the first `written` units hold
  };
  const Case cases[] = {{0, 0, L""}, {1, 1, L"资"}, {2, 2, L"资源"}, {4, 4, L"资源管理"}, {5, 4, L"资源管理"}, {64, 4, L"资源管理"}};
  for (const Case& c : cases) {
    wchar_t buffer[80];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    EXPECT_EQ(x_.GetCaptionW(buffer, c.capacity), c.written) << c.capacity;
    EXPECT_EQ(std::wstring(buffer, c.written), c.text) << c.capacity;
    // Terminated inside the capacity when there is room, untouched behind it.
    if (c.written < c.capacity) {
      EXPECT_EQ(buffer[c.written], L'\0') << c.capacity;
    }
    for (int i = c.capacity; i < 80; ++i) ASSERT_EQ(buffer[i], L'#') << c.capacity << " at " << i;
  }
  EXPECT_EQ(x_.GetCaptionW(nullptr, 10), 0);

  // GBK bytes of 资源管理, whatever the system's code page; a character is never cut in half.
  const std::string gbk = "\xD7\xCA\xD4\xB4\xB9\xDC\xC0\xED";
  const struct {
    int capacity;
    int written;
  } ansi[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}, {8, 8}, {9, 8}, {32, 8}};
  for (const auto& c : ansi) {
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(x_.GetCaptionA(buffer, c.capacity), c.written) << c.capacity;
    EXPECT_EQ(std::string(buffer, c.written), gbk.substr(0, c.written)) << c.capacity;
    if (c.written < c.capacity) {
      EXPECT_EQ(buffer[c.written], '\0') << c.capacity;
    }
    for (int i = c.capacity; i < 40; ++i) ASSERT_EQ(buffer[i], '#') << c.capacity << " at " << i;
  }
}

TEST_F(GameResPanelLibrary, EmbedsThePageAndFillsItsLists) {
  Embed();
  EXPECT_TRUE(GetWindowLongW(page_, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(GetParent(page_), host_);
  EXPECT_EQ(Lists(workspace_).size(), 5u);
  EXPECT_EQ(Roots(Tree(workspace_)).front(), L"正在下载资源(1)");
  HWND downloads = Lists(workspace_)[0];
  EXPECT_EQ(ItemText(downloads, 0, 0), L"穿越火线");
  EXPECT_EQ(StatusText(workspace_, 2), L"任务：1");
  EXPECT_EQ(StatusText(workspace_, 4), L"下载速度：2,048.00 KB/S");

  OpenCloudList();
  EXPECT_TRUE(IsWindowVisible(Lists(workspace_)[1]));
  EXPECT_FALSE(IsWindowVisible(downloads));

  x_.Release();
  page_ = nullptr;
  EXPECT_FALSE(IsWindow(workspace_));
}

TEST_F(GameResPanelLibrary, TreeNodesChooseTheCloudListsColumns) {
  Embed();
  OpenCloudList();
  HWND tree = Tree(workspace_);
  HWND cloud = Lists(workspace_)[1];
  const std::vector<std::wstring> all = {L"名称", L"所属类别", L"热度值", L"大小", L"云端更新时间", L"已下载", L"来源"};
  EXPECT_EQ(Columns(cloud), all);
  const int downloadedWidth = ColumnWidth(cloud, 5);

  ASSERT_TRUE(ClickRoot(tree, L"未下载资源"));
  ASSERT_TRUE(PumpUntil([&] { return Columns(cloud).size() == all.size() - 1; }, 5000));
  EXPECT_EQ(Columns(cloud), (std::vector<std::wstring>{L"名称", L"所属类别", L"热度值", L"大小", L"云端更新时间", L"来源"}));
  EXPECT_EQ(ItemCount(cloud), 2);

  ASSERT_TRUE(ClickRoot(tree, L"云端资源"));
  ASSERT_TRUE(PumpUntil([&] { return Columns(cloud) == all; }, 5000));
  EXPECT_EQ(ColumnWidth(cloud, 5), downloadedWidth);

  ASSERT_TRUE(ClickRoot(tree, L"今日更新资源"));
  ASSERT_TRUE(PumpUntil([&] { return Columns(cloud).size() == all.size() + 1; }, 5000));
  EXPECT_EQ(Columns(cloud)[2], L"期待值");
}

TEST_F(GameResPanelLibrary, HeaderClicksSortThroughTheSharedSortState) {
  Embed();
  OpenCloudList();
  HWND cloud = Lists(workspace_)[1];
  const auto firstRow = [&] { return ItemText(cloud, 0, 0); };
  // A new caption sorts descending, the same caption again ascending.
  ASSERT_TRUE(ClickHeader(cloud, 3));  // 大小
  EXPECT_TRUE(PumpUntil([&] { return firstRow() == L"英雄联盟"; }, 5000)) << firstRow();
  ASSERT_TRUE(ClickHeader(cloud, 3));
  EXPECT_TRUE(PumpUntil([&] { return firstRow() == L"O'Brien's Quest"; }, 5000)) << firstRow();
  // The download list has no sorting.
  HWND downloads = Lists(workspace_)[0];
  ASSERT_TRUE(ClickRoot(Tree(workspace_), L"正在下载资源"));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(downloads) != FALSE; }, 5000));
  ClickHeader(downloads, 1);
  // The order stays with the cloud list when it comes back.
  ASSERT_TRUE(ClickRoot(Tree(workspace_), L"云端资源"));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(cloud) != FALSE; }, 5000));
  PumpFor(200);
  EXPECT_EQ(firstRow(), L"O'Brien's Quest");
}

TEST_F(GameResPanelLibrary, ScreenshotOfTheFilledPage) {
  Embed();
  OpenCloudList();
  PumpFor(300);
  RECT rc{};
  GetWindowRect(host_, &rc);
  const ui::Picture shot = ui::Picture::CaptureWindow(host_);
  ASSERT_FALSE(shot.Empty());
  shot.SaveBmp(L"gamerespanel_page.bmp");
  // Tree, toolbar, header, rows and their Chinese texts make many colours; a blank page has few.
  std::set<COLORREF> colors;
  for (int y = 0; y < shot.Height(); y += 2)
    for (int x = 0; x < shot.Width(); x += 2) colors.insert(shot.Pixel(x, y));
  EXPECT_GT(colors.size(), 16u);
  EXPECT_EQ(ItemText(Lists(workspace_)[1], 0, 0).empty(), false);
}

TEST_F(GameResPanelLibrary, DrawsWithTheLastStyleTheHostHandedOver) {
  ui::ThemeStyle first = ui::HouseStyle();
  first.ToolbarGradient[0] = first.ToolbarGradient[1] = RGB(0xFF, 0, 0);
  ui::ThemeStyle second = ui::HouseStyle();
  second.ToolbarGradient[0] = second.ToolbarGradient[1] = RGB(0, 0xC0, 0);
  StandinControl::Reset();
  host_ = CreateWindowExW(0, L"STATIC", L"ServerConsole", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 600,
                          nullptr, nullptr, nullptr, nullptr);
  x_.SetServerIpAddress(testing_suite::kStandinHost, 0);
  TChildWndParams params{sizeof(TChildWndParams), host_, host_, host_, &first};
  x_.Initialize(&params, sizeof params);
  params.ThemeStyle = &second;
  x_.Initialize(&params, sizeof params);
  // The records stay the host's: the library took what it needed and holds no pointer to them.
  const ui::ThemeStyle secondAsGiven = second;
  first = ui::ThemeStyle{};
  page_ = x_.GetChildWnd(nullptr, 0);
  ASSERT_NE(page_, reinterpret_cast<HWND>(-1));
  RECT client{};
  GetClientRect(host_, &client);
  x_.SetChildWndPos(0, 0, client.right, client.bottom);
  ShowWindow(host_, SW_SHOW);
  PumpFor(300);
  std::vector<HWND> bars;
  for (HWND bar : Children(page_, TOOLBARCLASSNAMEW))
    if (IsWindowVisible(bar)) bars.push_back(bar);
  ASSERT_EQ(bars.size(), 1u);
  // The toolbar's empty right end, as the screen shows it.
  RECT rc{};
  GetWindowRect(bars.front(), &rc);
  const auto shown = [&] {
    HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, rc.right - 4, (rc.top + rc.bottom) / 2);
    ReleaseDC(nullptr, screen);
    return color;
  };
  EXPECT_TRUE(PumpUntil([&] { return shown() == RGB(0, 0xC0, 0); }, 5000)) << std::hex << shown();
  EXPECT_EQ(std::memcmp(&second, &secondAsGiven, sizeof second), 0);
}

TEST_F(GameResPanelLibrary, ParametersShorterThanTheRecordAreIgnored) {
  host_ = CreateWindowExW(0, L"STATIC", L"ServerConsole", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                          nullptr, nullptr);
  TChildWndParams params{sizeof(TChildWndParams) - 1, host_, host_, host_, nullptr};
  x_.Initialize(&params, sizeof params);
  x_.Initialize(nullptr, 0);
  page_ = x_.GetChildWnd(nullptr, 0);
  ASSERT_NE(page_, reinterpret_cast<HWND>(-1));
  // Without an owner the outer form stands on its own.
  EXPECT_FALSE(GetWindowLongW(page_, GWL_STYLE) & WS_CHILD);
  EXPECT_NE(GetParent(page_), host_);
}

TEST_F(GameResPanelLibrary, StatusNotificationsRereadTheirGameOrEverything) {
  Embed();
  OpenCloudList();
  const size_t before = Executes("GetKavoNetResource").size();

  // One notification, the action written in lower case: only its game is read again.
  x_.CallBackProc(L"Action=statuschanged,Game=O'Brien's Quest");
  ASSERT_TRUE(PumpUntil([&] { return Executes("GetKavoNetResource").size() == before + 1; }, 15000));
  EXPECT_EQ(Executes("GetKavoNetResource").back()["args"]["ASQLText"],
            "select * from KNet where Name = 'O''Brien''s Quest'");

  // Two before the next tick: everything.
  x_.CallBackProc(L"Action=StatusChanged,Game=英雄联盟");
  x_.CallBackProc(L"Action=StatusChanged,Game=穿越火线");
  ASSERT_TRUE(PumpUntil([&] { return Executes("GetKavoNetResource").size() == before + 2; }, 15000));
  EXPECT_EQ(Executes("GetKavoNetResource").back()["args"]["ASQLText"], "select * from KNet");
  PumpFor(300);
  EXPECT_EQ(Executes("GetKavoNetResource").size(), before + 2);
}

TEST_F(GameResPanelLibrary, MessagesWithAForeignListAreIgnored) {
  Embed();
  OpenCloudList();
  PumpFor(200);
  const size_t before = Executes("GetKavoNetResource").size();

  // What another process could post: numbers and addresses the library never issued. Were they
  // taken for lists, the page would read and free memory that is not its own.
  std::string notAList(64, 'x');
  const LPARAM foreign[] = {0, 1, 2, 3, 0x7FFFFFFF, -1, reinterpret_cast<LPARAM>(notAList.data()),
                            reinterpret_cast<LPARAM>(&notAList)};
  for (LPARAM lp : foreign) {
    for (WPARAM wp : {0, 1}) {
      PostMessageW(workspace_, WM_RES_STATUS_CHANGED, wp, lp);
      PostMessageW(workspace_, WM_RES_REMOVE_PROGRESS, wp, lp);
    }
  }
  PumpFor(500);
  EXPECT_TRUE(IsWindow(workspace_));
  EXPECT_EQ(notAList, std::string(64, 'x'));
  EXPECT_EQ(Executes("GetKavoNetResource").size(), before);

  // The library's own notification still gets through.
  x_.CallBackProc(L"Action=RefreshAllGame");
  EXPECT_TRUE(PumpUntil([&] { return Executes("GetKavoNetResource").size() == before + 1; }, 15000));
}

TEST_F(GameResPanelLibrary, NotificationsBeforeThePageOrOutsideTheTablePostNothing) {
  // No page yet: the lists are dropped.
  x_.CallBackProc(L"Action=RefreshAllGame");
  x_.CallBackProc(L"not,a=\"list");
  x_.CallBackProc(nullptr);
  Embed();
  OpenCloudList();
  PumpFor(200);
  const size_t before = Executes("GetKavoNetResource").size();
  for (const wchar_t* text : {L"Action=Unknown,Game=英雄联盟", L"Action=SVR_SERVER_CHANGED",
                              L"Action=SVR_DISKTYPE_CHANGED", L"Game=英雄联盟", L""})
    x_.CallBackProc(text);
  PumpFor(500);
  EXPECT_EQ(Executes("GetKavoNetResource").size(), before);
}

// SetParam(code) while another thread watches for the add-game dialog ("资源添加") of this
// process and closes it as the operator would; whether the dialog opened.
bool AddGameDialogOpened(const Exports& x, int code) {
  std::atomic<bool> stop{false}, seen{false};
  std::thread watcher([&] {
    while (!stop) {
      HWND dialog = FindWindowW(nullptr, L"资源添加");
      DWORD pid = 0;
      if (dialog) GetWindowThreadProcessId(dialog, &pid);
      if (dialog && pid == GetCurrentProcessId()) {
        seen = true;
        PostMessageW(dialog, WM_CLOSE, 0, 0);
      }
      Sleep(50);
    }
  });
  x.SetParam(code);
  PumpFor(500);
  stop = true;
  watcher.join();
  return seen;
}

TEST_F(GameResPanelLibrary, PageCode1015OpensTheAddGameDialogOnceThePageExists) {
  EXPECT_FALSE(AddGameDialogOpened(x_, 1015));
  Embed();
  EXPECT_FALSE(AddGameDialogOpened(x_, 1014));
  EXPECT_TRUE(AddGameDialogOpened(x_, 1015));
  // Closed without OK: nothing went to the service.
  EXPECT_TRUE(Executes("DoSrvSearchGamesEnd").empty());
}

}  // namespace
