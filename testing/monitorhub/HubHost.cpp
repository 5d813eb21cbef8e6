/*
 * Hosts the page libraries that lie beside the hub and shows one of them at a time next to a list
 * box. Create loads the libraries and asks each for its page name; Show creates a page's window on
 * first use, hides the previous page and passes activation on. List clicks, page codes and the
 * first opening all go through Show. The state sits in the single gHub, without locking. Calls
 * into the libraries other than CP_SetWorkspacePos are recorded, so their order can be checked
 * from outside.
 */
#include "HubHost.h"

#include <memory>
#include <vector>

#include "../pagestub/StandinRecord.h"

namespace hub {
namespace {

using SetIpFn = void(WINAPI*)(const wchar_t*, int);
using InitFn = void(WINAPI*)(PChildWndParams, UINT);
using GetListFn = BOOL(WINAPI*)(PDLLPluginList*);
using GetWndFn = BOOL(WINAPI*)(const wchar_t*, UINT, UINT, HWND, HWND, HWND);
using SetPosFn = void(WINAPI*)(const wchar_t*, int, int, int, int);
using SetActiveFn = void(WINAPI*)(BOOL, const wchar_t*);
using NotifyFn = void(WINAPI*)(int, UINT, UINT);
using CallBackFn = void(WINAPI*)(const wchar_t*);
using ReleaseFn = void(WINAPI*)();

// The libraries in the order of the page list; the classic home page only stands in when the
// newer one is missing.
const wchar_t* const kLibraries[] = {L"HomePanel.dll",     L"HomePanelClassic.dll", L"TemperaturePanel.dll",
                                     L"HardwarePanel.dll", L"LanSpeedPanel.dll",    L"SecurityLogPanel.dll"};
constexpr int kListWidth = 150;
constexpr UINT kListId = 100;

// Kept only for a library that reported a page name. `created` turns true when CP_GetChildWnd
// succeeds, and until then the page gets no activation or position calls.
struct Page {
  std::wstring file;
  HMODULE module = nullptr;
  std::wstring name;
  HWND container = nullptr;  // the workspace parent handed to the library
  bool created = false;
};

// Index i in `pages` is also row i of the list box, and `shown` is such an index or -1. A non-null
// `list` means that the hub has been built.
struct Hub {
  HINSTANCE self = nullptr;
  HWND page = nullptr;
  HWND list = nullptr;
  std::vector<Page> pages;
  int shown = -1;
  bool active = false;
};

Hub gHub;

// Null when the library lacks the export, so callers test the result before the call.
template <typename F>
F Proc(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

void Log(const Page& p, const std::wstring& call) { standin::Record(call + L" " + p.file); }

// Uses the hub's own module path, not the program's, and keeps the trailing backslash:
// C:\a\MonitorHub.dll gives C:\a\.
std::wstring Folder(HINSTANCE self) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

bool IsPresent(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void LoadPages(const TChildWndParams& params, const std::wstring& serverIp) {
  const std::wstring folder = Folder(gHub.self);
  for (const wchar_t* file : kLibraries) {
    // Decided by the file's presence alone: if HomePanel.dll is there but fails to load, the
    // classic page is still skipped.
    if (std::wstring(file) == L"HomePanelClassic.dll" && IsPresent(folder + L"HomePanel.dll")) continue;
    if (!IsPresent(folder + file)) continue;
    Page p;
    p.file = file;
    p.module = LoadLibraryW((folder + file).c_str());
    if (!p.module) {
      Log(p, L"LoadLibrary failed");
      continue;
    }
    // The address first: a page may call the main service as soon as it exists.
    if (auto setIp = Proc<SetIpFn>(p.module, "SetServerIpAddress")) {
      Log(p, L"SetServerIpAddress " + serverIp);
      setIp(serverIp.c_str(), 0);
    }
    // Created without WS_VISIBLE, so it stays hidden until Show. The 100 by 100 size only lasts
    // until PlacePage.
    p.container = CreateWindowExW(WS_EX_CONTROLPARENT, L"STATIC", L"", WS_CHILD | WS_CLIPCHILDREN, kListWidth, 0, 100,
                                  100, gHub.page, nullptr, gHub.self, nullptr);
    // Each library gets its own copy with its own container as owner; the caller's params stay
    // unchanged.
    TChildWndParams own = params;
    own.OwnerHandle = p.container;
    if (auto init = Proc<InitFn>(p.module, "CP_Initialize")) {
      Log(p, L"CP_Initialize");
      init(&own, sizeof(own));
    }
    PDLLPluginList list = nullptr;
    auto getList = Proc<GetListFn>(p.module, "CP_GetChildWndList");
    Log(p, L"CP_GetChildWndList");
    if (getList && getList(&list) && list) {
      // The block comes from another module: read no further than its own size.
      const SIZE_T size = LocalSize(list);
      // The block must have room for one record, name at least one, and claim no more length than
      // was really allocated. LocalSize gives 0 on failure, which fails the first test.
      if (size >= DLLPluginListSize(1) && list->Count >= 1 && list->Length <= size) {
        const auto& rec = list->WinList[0];
        // The length is capped at the field's size, as the name may fill it without a terminator.
        p.name.assign(rec.DisplayName, wcsnlen(rec.DisplayName, kDLLPluginNameUnits));
      }
      // The list is the caller's to free, also when the checks above rejected it.
      LocalFree(list);
      Log(p, L"LocalFree");
    }
    // Without a name the page can be neither listed nor asked for, so its container goes, while
    // the library stays loaded.
    if (p.name.empty()) {
      DestroyWindow(p.container);
      continue;
    }
    // Row and vector entry are added together, and the list box has no sort style, which keeps
    // their indexes equal.
    SendMessageW(gHub.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name.c_str()));
    gHub.pages.push_back(std::move(p));
  }
}

void SetPageActive(Page& p, bool active) {
  if (!p.created) return;
  if (auto setActive = Proc<SetActiveFn>(p.module, "CP_SetActive")) {
    Log(p, active ? L"CP_SetActive 1" : L"CP_SetActive 0");
    // Active is passed as -1, not 1, although the record says 1.
    setActive(active ? -1 : 0, p.name.c_str());
  }
}

// A client area 880 wide gives a container at x 150 with width 730. The page itself is placed at
// 0,0, because its coordinates are relative to the container.
void PlacePage(Page& p) {
  RECT rc{};
  GetClientRect(gHub.page, &rc);
  const int width = rc.right > kListWidth ? rc.right - kListWidth : 0;
  MoveWindow(p.container, kListWidth, 0, width, rc.bottom, TRUE);
  if (!p.created) return;
  if (auto setPos = Proc<SetPosFn>(p.module, "CP_SetWorkspacePos")) setPos(p.name.c_str(), 0, 0, width, rc.bottom);
}

void Show(int index) {
  // Also absorbs the -1 of an empty list selection or of a home page that was not loaded.
  if (index < 0 || index >= static_cast<int>(gHub.pages.size())) return;
  // The old page is deactivated before the new one is created or activated. Showing the current
  // page again skips this but still repeats its activation.
  if (gHub.shown >= 0 && gHub.shown != index) {
    Page& old = gHub.pages[static_cast<size_t>(gHub.shown)];
    SetPageActive(old, false);
    ShowWindow(old.container, SW_HIDE);
  }
  Page& p = gHub.pages[static_cast<size_t>(index)];
  if (!p.created) {
    auto getWnd = Proc<GetWndFn>(p.module, "CP_GetChildWnd");
    Log(p, L"CP_GetChildWnd");
    // On failure `created` stays false, so the next Show tries again.
    p.created = getWnd && getWnd(p.name.c_str(), 0, 0, nullptr, p.container, nullptr);
  }
  gHub.shown = index;
  // LB_SETCURSEL sends no LBN_SELCHANGE, so this does not come back through HandleCommand.
  SendMessageW(gHub.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowWindow(p.container, SW_SHOW);
  PlacePage(p);
  if (gHub.active) SetPageActive(p, true);
}

int IndexOf(const wchar_t* file) {
  for (size_t i = 0; i < gHub.pages.size(); ++i)
    if (gHub.pages[i].file == file) return static_cast<int>(i);
  return -1;
}

int HomeIndex() {
  const int home = IndexOf(L"HomePanel.dll");
  return home >= 0 ? home : IndexOf(L"HomePanelClassic.dll");
}

}  // namespace

void Create(HINSTANCE self, HWND page, const TChildWndParams& params, const std::wstring& serverIp) {
  if (gHub.list) return;
  // LoadPages reads both the module and the page window from gHub, so they are set before it runs.
  gHub.self = self;
  gHub.page = page;
  gHub.list = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | WS_VSCROLL, 0, 0,
                              kListWidth, 100, page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), self,
                              nullptr);
  SendMessageW(gHub.list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  LoadPages(params, serverIp);
  // Without a home page the first loaded page is shown; with no pages at all Show(0) does nothing.
  Show(HomeIndex() >= 0 ? HomeIndex() : 0);
}

void Layout() {
  if (!gHub.list) return;
  RECT rc{};
  GetClientRect(gHub.page, &rc);
  MoveWindow(gHub.list, 0, 0, kListWidth, rc.bottom, TRUE);
  // Hidden pages keep their old size until Show places them.
  if (gHub.shown >= 0) PlacePage(gHub.pages[static_cast<size_t>(gHub.shown)]);
}

// The console's activation of the monitor centre reaches the page it shows.
void SetActive(bool active) {
  // Stored even when no page is shown, so that a later Show knows whether to activate.
  gHub.active = active;
  if (gHub.shown >= 0) SetPageActive(gHub.pages[static_cast<size_t>(gHub.shown)], active);
}

// The console's page codes: 0 and 2600/2610 the home page; 2410-2460 and 2500 the client log
// with the code as its event.
void SetParam(int code) {
  if (code == 0 || code == 2600 || code == 2610) {
    Show(HomeIndex());
    return;
  }
  // 2430 passes; 2435 fails on the last digit and 2470 on the range.
  const bool logCode = (code >= 2410 && code <= 2460 && code % 10 == 0) || code == 2500;
  if (!logCode) return;
  const int log = IndexOf(L"SecurityLogPanel.dll");
  if (log < 0) return;
  // Shown first, so that the page has had its chance to be created and activated before the event
  // arrives.
  Show(log);
  Page& p = gHub.pages[static_cast<size_t>(log)];
  if (auto notify = Proc<NotifyFn>(p.module, "CP_NotifyEvent")) {
    Log(p, L"CP_NotifyEvent " + std::to_wstring(code));
    notify(code, 0, 0);
  }
}

void CallBack(const wchar_t* text) {
  // Goes to each listed library, whether or not its page was ever opened.
  for (Page& p : gHub.pages)
    if (auto callBack = Proc<CallBackFn>(p.module, "CallBackProc")) {
      Log(p, L"CallBackProc");
      callBack(text);
    }
}

void Release() {
  for (Page& p : gHub.pages) {
    // The library lets go of its page while the container still exists; only then is the container
    // destroyed.
    if (auto release = Proc<ReleaseFn>(p.module, "CP_Release")) {
      Log(p, L"CP_Release");
      release();
    }
    DestroyWindow(p.container);
  }
  gHub.pages.clear();
  gHub.shown = -1;
  if (gHub.list) DestroyWindow(gHub.list);
  // Null again, which lets Create build the hub anew.
  gHub.list = nullptr;
}

bool HandleCommand(WPARAM wp) {
  if (LOWORD(wp) != kListId || HIWORD(wp) != LBN_SELCHANGE) return false;
  Show(static_cast<int>(SendMessageW(gHub.list, LB_GETCURSEL, 0, 0)));
  return true;
}

}  // namespace hub
