// A stand-in page library of the console: the exports a page offers, each call appended to a
// record file (the environment variable KS_STANDIN_RECORD names it) so that tests can check the
// host's order of calls and arguments. Built as a modal library (ModalStub), as the minimal page
// (caption from a file beside the library, default "资源管理") and as the monitor-centre host
// MonitorHub ("监控中心"), which hosts the child monitor pages found beside it
// (monitorhub/HubHost.cpp).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "KSGPPluginParamDef.h"
#include "StandinRecord.h"
#ifdef STANDIN_MONITORHUB
#include "../monitorhub/HubHost.h"
#endif

namespace {

HINSTANCE gInstance = nullptr;
// Value copy of the struct last passed to Initialize; GetChildWnd later reads the owner handle
// from it. A null Initialize leaves the previous copy in place.
TChildWndParams gParams{};
HWND gPage = nullptr;
std::wstring gServerIp;
int gPageCode = 0;
bool gActive = false;
// Non-zero only while the window class is registered, so it tells GetChildWnd whether to register
// and Release whether to unregister.
ATOM gClass = 0;

using standin::Record;

std::wstring Num(INT_PTR v) { return std::to_wstring(static_cast<long long>(v)); }
// Handles are recorded as signed decimals, so the special handle value -1 appears as "-1" and a
// null handle as "0".
std::wstring Num(HWND h) { return Num(reinterpret_cast<INT_PTR>(h)); }

std::wstring Caption() {
#ifdef STANDIN_MONITORHUB
  return L"监控中心";
#else
  // "<library>.caption" beside the library, UTF-8, lets a test give the page any caption.
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(gInstance, path, MAX_PATH);
  std::wstring file = path;
  file += L".caption";
  HANDLE f = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return L"资源管理";
  char buf[4096];
  DWORD got = 0;
  ReadFile(f, buf, sizeof(buf), &got, nullptr);
  CloseHandle(f);
  // The first conversion only measures, the second fills the string. An empty file gives n = 0 and
  // so an empty caption, not the default, which is used only when the file can't be opened.
  const int n = MultiByteToWideChar(CP_UTF8, 0, buf, static_cast<int>(got), nullptr, 0);
  std::wstring caption(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, buf, static_cast<int>(got), caption.data(), n);
  while (!caption.empty() && (caption.back() == L'\n' || caption.back() == L'\r')) caption.pop_back();
  return caption;
#endif
}

// Draws the caption, then the state lines at y = 56, 78 and 100. Caption() runs again on each
// paint, so a changed caption file shows at the next repaint, while the window title keeps the
// text from creation.
void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
  HFONT small = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x13, 0x45, 0x8C));
  const std::wstring title = Caption();
  TextOutW(dc, 24, 20, title.c_str(), static_cast<int>(title.size()));
  SelectObject(dc, small);
  SetTextColor(dc, RGB(0x33, 0x33, 0x33));
  const std::wstring lines[] = {
      L"主服务器：" + (gServerIp.empty() ? std::wstring(L"（未设置）") : gServerIp),
      L"页面代码：" + std::to_wstring(gPageCode),
      std::wstring(L"状态：") + (gActive ? L"当前页面" : L"后台"),
  };
  int y = 56;
  for (const auto& line : lines) {
    TextOutW(dc, 24, y, line.c_str(), static_cast<int>(line.size()));
    y += 22;
  }
  // Puts the original font back first, because a font must not be deleted while it is selected
  // into a device context.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteObject(small);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  if (msg == WM_PAINT) {
    Paint(hwnd);
    return 0;
  }
  // Claims the background is already erased: Paint fills the whole client area itself, and a
  // separate erase would only add flicker.
  if (msg == WM_ERASEBKGND) return 1;
#ifdef STANDIN_MONITORHUB
  // WM_SIZE can arrive while CreateWindowExW is still running, which is before hub::Create has
  // been called.
  if (msg == WM_SIZE) hub::Layout();
  if (msg == WM_COMMAND && hub::HandleCommand(wp)) return 0;
#endif
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Builds the class name from the module handle, so copies of the library loaded into one process
// get different names. Release relies on getting the same name again.
std::wstring ClassName() {
  wchar_t name[64];
  std::swprintf(name, 64, L"KsStandinPage.%p", static_cast<void*>(gInstance));
  return name;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) gInstance = instance;
  return TRUE;
}

void WINAPI SetServerIpAddress(const wchar_t* ip, int port) {
  // A null address becomes an empty string, which Paint shows as not set. The port is recorded but
  // not kept.
  gServerIp = ip ? ip : L"";
  Record(L"SetServerIpAddress " + gServerIp + L" " + Num(port));
}

void WINAPI Initialize(TChildWndParams* params, int size) {
  if (!params) {
    Record(L"Initialize null " + Num(size));
    return;
  }
  gParams = *params;
  Record(L"Initialize " + Num(static_cast<INT_PTR>(params->Length)) + L" " + Num(params->ApplicationHandle) + L" " +
         Num(params->MainFormHandle) + L" " + Num(params->OwnerHandle) + L" " +
         Num(reinterpret_cast<INT_PTR>(params->ThemeStyle)) + L" " + Num(size));
}

// Creates the page on the first call and returns the same window until Release. Initialize and
// SetServerIpAddress must come before that first call, since the owner and the server address are
// taken from what they stored. The arguments here are only recorded.
HWND WINAPI GetChildWnd(void* params, int size) {
  Record(L"GetChildWnd " + Num(reinterpret_cast<INT_PTR>(params)) + L" " + Num(size));
  if (!gPage) {
    const std::wstring cls = ClassName();
    if (!gClass) {
      WNDCLASSEXW wc{sizeof(wc)};
      wc.lpfnWndProc = PageProc;
      wc.hInstance = gInstance;
      wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
      wc.lpszClassName = cls.c_str();
      gClass = RegisterClassExW(&wc);
    }
    HWND owner = gParams.OwnerHandle;
    // Both null and -1 count as no owner; the page then becomes a popup window instead of a child.
    const bool child = owner && owner != reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));
    gPage = CreateWindowExW(WS_EX_CONTROLPARENT, cls.c_str(), Caption().c_str(),
                            (child ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE) | WS_CLIPCHILDREN, 0, 0, 300, 200,
                            child ? owner : nullptr, nullptr, gInstance, nullptr);
#ifdef STANDIN_MONITORHUB
    if (gPage) hub::Create(gInstance, gPage, gParams, gServerIp);
#endif
  }
  // Failure is reported as -1, not null, and gPage stays null, so a later call tries again.
  return gPage ? gPage : reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));
}

void WINAPI SetChildWndPos(int left, int top, int width, int height) {
  Record(L"SetChildWndPos " + Num(left) + L" " + Num(top) + L" " + Num(width) + L" " + Num(height));
  if (gPage) MoveWindow(gPage, left, top, width, height, TRUE);
}

void WINAPI SetActive(BOOL value) {
  Record(L"SetActive " + Num(value));
  gActive = value != 0;
#ifdef STANDIN_MONITORHUB
  hub::SetActive(gActive);
#endif
  // No background erase is requested because Paint covers the whole client area; the repaint
  // updates the state line.
  if (gPage) InvalidateRect(gPage, nullptr, FALSE);
}

void WINAPI SetParam(int code) {
  Record(L"SetParam " + Num(code));
  gPageCode = code;
#ifdef STANDIN_MONITORHUB
  hub::SetParam(code);
#endif
  if (gPage) InvalidateRect(gPage, nullptr, FALSE);
}

int WINAPI GetCaptionW(wchar_t* buffer, int size) {
  // Checks the buffer before anything is written to it, so the record shows whether the host
  // cleared it beforehand. A null buffer is recorded as dirty.
  bool zeroed = buffer != nullptr;
  for (int i = 0; buffer && i < size; ++i) zeroed = zeroed && buffer[i] == 0;
  Record(L"GetCaptionW " + Num(size) + (zeroed ? L" zeroed" : L" dirty"));
  if (!buffer || size <= 0) return 0;
  const std::wstring caption = Caption();
  // Copies at most size characters and adds a terminator only if there is room. With a caption of
  // 4 characters, size 10 returns 4 and sets buffer[4] to 0, while size 3 copies 3 characters,
  // returns 3 and leaves no terminator.
  const int n = static_cast<int>(caption.size()) < size ? static_cast<int>(caption.size()) : size;
  for (int i = 0; i < n; ++i) buffer[i] = caption[static_cast<size_t>(i)];
  if (n < size) buffer[n] = 0;
  return n;
}

int WINAPI GetCaptionA(char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const std::wstring caption = Caption();
  // Converts to code page 936, so the result counts bytes: the default caption of 4 characters
  // takes 8. If the buffer is too small the conversion returns 0, and the caller gets an empty
  // string rather than a shortened caption.
  const int n = WideCharToMultiByte(936, 0, caption.c_str(), static_cast<int>(caption.size()), buffer, size, nullptr,
                                    nullptr);
  if (n < size) buffer[n] = 0;
  return n;
}

// The exports of a library that shows a modal dialog (built as ModalStub): the dialog answers
// at once with the result 1.
int WINAPI ShowModel(HWND parent, int param, int* modalResult) {
  Record(L"ShowModel " + Num(parent) + L" " + Num(param));
  if (modalResult) *modalResult = 1;
  return 0;
}

void WINAPI Hide() { Record(L"Hide"); }

void WINAPI CallBackProc(const wchar_t* text) {
  Record(std::wstring(L"CallBackProc ") + (text ? text : L""));
#ifdef STANDIN_MONITORHUB
  // The hub receives the original pointer, so a null text reaches it as null although the record
  // shows it as empty.
  hub::CallBack(text);
#endif
}

// Undoes GetChildWnd in reverse order: the hub first, then the page window, then the class, which
// can't be unregistered while a window of it exists. Clearing gPage and gClass makes a second call
// harmless and lets GetChildWnd build the page anew; the stored parameters, address, code and
// active state remain.
void WINAPI Release() {
  Record(L"Release");
#ifdef STANDIN_MONITORHUB
  hub::Release();
#endif
  if (gPage) {
    DestroyWindow(gPage);
    gPage = nullptr;
  }
  if (gClass) {
    UnregisterClassW(ClassName().c_str(), gInstance);
    gClass = 0;
  }
}

}  // extern "C"
