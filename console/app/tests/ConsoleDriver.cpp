// Drives a running ServerConsole from outside, as an operator would, for the demo without a
// display:
//   ConsoleDriver wait-login            waits for the login dialog
//   ConsoleDriver login <password>      fills in the password and presses "确定"
//   ConsoleDriver wait-main             waits for the main window with its first page shown
//   ConsoleDriver open-resources        opens the resource page and its cloud list, waits for rows
//   ConsoleDriver close                 closes the main window through its system menu command
// Each command waits at most 60 s and exits 0 on success, 1 otherwise.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

namespace {

constexpr const wchar_t* kLoginCaption = L"Velora资源管理助手 - 登录";
constexpr const wchar_t* kMainCaption = L"Velora服务控制台";

HWND WaitFor(const wchar_t* caption, bool visible) {
  for (int i = 0; i < 600; ++i) {
    HWND h = FindWindowW(nullptr, caption);
    if (h && (!visible || IsWindowVisible(h))) return h;
    Sleep(100);
  }
  return nullptr;
}

struct Found {
  HWND password = nullptr;
  HWND ok = nullptr;
};

BOOL CALLBACK FindControls(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (_wcsicmp(cls, L"Edit") == 0 && (GetWindowLongW(h, GWL_STYLE) & ES_PASSWORD)) f->password = h;
  wchar_t text[64] = {};
  GetWindowTextW(h, text, 64);
  if (_wcsicmp(cls, L"Button") == 0 && std::wstring(text) == L"确定") f->ok = h;
  return TRUE;
}

BOOL CALLBACK FindPage(HWND h, LPARAM lp) {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (wcsncmp(cls, L"KsStandinPage.", 14) == 0 && IsWindowVisible(h)) {
    *reinterpret_cast<bool*>(lp) = true;
    return FALSE;
  }
  return TRUE;
}

// The first page is shown when the page control holds a visible page window of a library.
bool PageShown(HWND main) {
  bool shown = false;
  EnumChildWindows(main, FindPage, reinterpret_cast<LPARAM>(&shown));
  return shown;
}

struct ChildSearch {
  const wchar_t* cls;
  HWND found = nullptr;
};

BOOL CALLBACK FindVisible(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<ChildSearch*>(lp);
  wchar_t name[64] = {};
  GetClassNameW(h, name, 64);
  if (_wcsicmp(name, s->cls) != 0 || !IsWindowVisible(h)) return TRUE;
  s->found = h;
  return FALSE;
}

// The first visible child window of a class.
HWND FindVisibleChild(HWND parent, const wchar_t* cls) {
  ChildSearch search{cls};
  EnumChildWindows(parent, FindVisible, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Click(HWND h, int x, int y) {
  PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// A visible list with rows inside the main window.
bool ListFilled(HWND main) {
  HWND list = FindVisibleChild(main, L"SysListView32");
  return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0;
}

// The ribbon's second button: the ribbon lies below the 24-pixel title bar, its 74-pixel buttons
// start at x 12.
HWND ResourceButton(HWND main) {
  POINT pt{12 + 74 + 37, 24 + 37};
  HWND ribbon = ChildWindowFromPointEx(main, pt, CWP_SKIPINVISIBLE);
  if (!ribbon || ribbon == main) return nullptr;
  MapWindowPoints(main, ribbon, &pt, 1);
  HWND button = ChildWindowFromPointEx(ribbon, pt, CWP_SKIPINVISIBLE);
  return button && button != ribbon ? button : nullptr;
}

// The ribbon's resource button, then the tree's fourth root ("云端资源"): tree messages that
// carry pointers do not cross processes, so the node is found by its place (roots are three
// item heights high and collapsed after the first load).
int OpenResources() {
  HWND main = WaitFor(kMainCaption, true);
  if (!main) return 1;
  HWND button = ResourceButton(main);
  if (!button) return 1;
  Click(button, 10, 10);
  HWND tree = nullptr;
  for (int i = 0; i < 600 && !(tree && ListFilled(main)); ++i, Sleep(100)) tree = FindVisibleChild(main, L"SysTreeView32");
  if (!tree) return 1;
  const int rootHeight = 3 * static_cast<int>(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0));
  const HWND downloads = FindVisibleChild(main, L"SysListView32");
  Click(tree, 60, 3 * rootHeight + rootHeight / 2);
  for (int i = 0; i < 600; ++i, Sleep(100)) {
    HWND list = FindVisibleChild(main, L"SysListView32");
    if (list && list != downloads && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 3) {
      Sleep(1000);
      return 0;
    }
  }
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  const std::wstring cmd = argv[1];
  if (cmd == L"wait-login") return WaitFor(kLoginCaption, true) ? 0 : 1;
  if (cmd == L"login" && argc >= 3) {
    HWND dlg = WaitFor(kLoginCaption, true);
    if (!dlg) return 1;
    Found f;
    EnumChildWindows(dlg, FindControls, reinterpret_cast<LPARAM>(&f));
    if (!f.password || !f.ok) return 1;
    SendMessageW(f.password, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[2]));
    PostMessageW(f.ok, BM_CLICK, 0, 0);
    return 0;
  }
  if (cmd == L"wait-main") {
    HWND main = WaitFor(kMainCaption, true);
    if (!main) return 1;
    for (int i = 0; i < 600; ++i) {
      if (PageShown(main)) {
        // Let the page paint before anyone takes a picture.
        Sleep(500);
        return 0;
      }
      Sleep(100);
    }
    return 1;
  }
  if (cmd == L"open-resources") return OpenResources();
  if (cmd == L"close") {
    HWND main = FindWindowW(nullptr, kMainCaption);
    if (!main) return 1;
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  }
  std::fwprintf(stderr, L"unknown command\n");
  return 1;
}
