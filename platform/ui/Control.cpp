/*
 * Connects C++ wrappers to Win32 windows and turns window messages into virtual calls and event
 * callbacks. Native controls are subclassed after creation and carry the wrapper as subclass data;
 * the layer's own windows carry it in GWLP_USERDATA from WM_NCCREATE on. Both procedures end in
 * HandleMessage, which offers a message to the child it names, then to the mouse and key events,
 * then to the default procedure. At WM_NCDESTROY the link is cut before OnDestroyed runs.
 * UiUnit::Initialize must come before custom windows and FromHandle lookups, and the windows must
 * be gone before UiUnit::Finalize.
 */
#include "Control.h"

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <atomic>
#include <cstdint>
#include <cwchar>

#include "Canvas.h"
#include "Fonts.h"
#include "Form.h"
#include "Gdi.h"
#include "Guard.h"
#include "base/Diagnostics.h"
#include "base/Error.h"
#include "base/Format.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace ui {
namespace {

constexpr UINT_PTR kSubclassId = 0x4B53;  // one subclass id for every wrapper of this module
std::wstring gCustomClass;
bool gClassRegistered = false;

}  // namespace

// The linker places __ImageBase at the start of the module that contains this code, so inside a
// DLL this yields the DLL's handle, not the program's.
HINSTANCE ModuleInstance() noexcept { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

std::wstring ModuleClassName(std::wstring_view prefix) {
  wchar_t suffix[16];
  swprintf(suffix, 16, L"%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(ModuleInstance())));
  return std::wstring(prefix) + suffix;
}

const wchar_t* CustomClassName() noexcept { return gCustomClass.c_str(); }

int NextControlId() noexcept {
  static std::atomic<int> next{1000};
  return next++;
}

void UiUnit::Initialize() {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES |
                                            ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES |
                                            ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  if (gClassRegistered) return;
  // The class name carries the module's base address: every DLL of the process registers its own
  // class with its own procedure, and unregisters it when it unloads.
  gCustomClass = ModuleClassName(L"KsUi.Window.");
  WNDCLASSEXW wc{sizeof(wc)};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &Control::CustomProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = gCustomClass.c_str();
  base::ThrowLastErrorIf(!RegisterClassExW(&wc), L"RegisterClassExW", gCustomClass);
  gClassRegistered = true;
}

void UiUnit::Finalize() {
  if (gClassRegistered) {
    if (!UnregisterClassW(gCustomClass.c_str(), ModuleInstance()))
      base::TraceFormat(false, L"UnregisterClassW %s failed: %d", gCustomClass, static_cast<unsigned>(GetLastError()));
    gClassRegistered = false;
  }
  ReleaseFonts();
}

Control::~Control() {
  if (!hwnd_) return;
  // Detach clears hwnd_, so the handle is copied first. Detaching before DestroyWindow keeps the
  // messages sent during destruction away from an object whose derived part is already gone;
  // OnDestroyed is therefore not called on this path.
  HWND hwnd = hwnd_;
  Detach();
  DestroyWindow(hwnd);
}

void Control::Detach() noexcept {
  if (!hwnd_) return;
  if (native_)
    RemoveWindowSubclass(hwnd_, &Control::SubclassProc, kSubclassId);
  else
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
}

void Control::Destroy() {
  if (hwnd_) DestroyWindow(hwnd_);  // WM_NCDESTROY cuts the pointer
}

Control* Control::FromHandle(HWND hwnd) noexcept {
  if (!hwnd || !gClassRegistered) return nullptr;
  DWORD_PTR ref = 0;
  // Native controls are recognised by this module's own SubclassProc address together with the id,
  // so another module's wrapper is not mistaken for one of ours.
  if (GetWindowSubclass(hwnd, &Control::SubclassProc, kSubclassId, &ref)) return reinterpret_cast<Control*>(ref);
  // The class procedure, not the window's: a window of ours may be subclassed on top.
  if (reinterpret_cast<WNDPROC>(GetClassLongPtrW(hwnd, GCLP_WNDPROC)) == &Control::CustomProc)
    return reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return nullptr;
}

void Control::CreateNative(const wchar_t* className, HWND parent, DWORD style, DWORD exStyle, const RECT& rc,
                           std::wstring_view text) {
  if (hwnd_) throw base::Error(L"Control already created");
  const std::wstring caption(text);
  const bool child = (style & WS_CHILD) != 0;
  HWND hwnd = CreateWindowExW(exStyle, className, caption.c_str(), style, rc.left, rc.top, rc.right - rc.left,
                              rc.bottom - rc.top, parent,
                              child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())) : nullptr,
                              ModuleInstance(), nullptr);
  base::ThrowLastErrorIf(!hwnd, L"CreateWindowExW", className);
  hwnd_ = hwnd;
  native_ = true;
  // The wrapper is attached only now, so messages sent during CreateWindowExW, WM_CREATE among
  // them, went straight to the native procedure.
  if (!SetWindowSubclass(hwnd, &Control::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
    hwnd_ = nullptr;
    DestroyWindow(hwnd);
    throw base::Error(L"SetWindowSubclass failed");
  }
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
  OnCreated();
}

void Control::CreateCustom(HWND parent, DWORD style, DWORD exStyle, const RECT& rc, std::wstring_view text) {
  if (hwnd_) throw base::Error(L"Control already created");
  if (!gClassRegistered) throw base::Error(L"UI unit not initialised");
  const std::wstring caption(text);
  const bool child = (style & WS_CHILD) != 0;
  // Set before the call because creation messages already reach HandleMessage, and DefaultProc
  // picks its procedure by this flag. CustomProc stores hwnd_ itself during WM_NCCREATE, from the
  // this pointer passed as the last argument.
  native_ = false;
  HWND hwnd = CreateWindowExW(exStyle, gCustomClass.c_str(), caption.c_str(), style, rc.left, rc.top,
                              rc.right - rc.left, rc.bottom - rc.top, parent,
                              child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())) : nullptr,
                              ModuleInstance(), this);
  base::ThrowLastErrorIf(!hwnd, L"CreateWindowExW", gCustomClass);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
  OnCreated();
}

LRESULT CALLBACK Control::CustomProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  // The result on failure: -1 for WM_CREATE and FALSE for WM_NCCREATE make CreateWindowExW fail,
  // whereas 0 from WM_CREATE would let creation go on.
  const LRESULT failed = msg == WM_CREATE || msg == WM_NCCREATE ? (msg == WM_CREATE ? -1 : FALSE) : 0;
  return Guard(L"Control.CustomProc", failed, [&]() -> LRESULT {
    if (msg == WM_NCCREATE) {
      auto* self = static_cast<Control*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
      if (self) {
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      }
    }
    auto* self = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // No wrapper yet, or no longer: top-level windows get WM_GETMINMAXINFO before WM_NCCREATE, and
    // Detach zeroes the pointer.
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
      // Detach nulls hwnd_, so the hwnd parameter is used for the final default call, and self is
      // not touched after OnDestroyed.
      self->Detach();
      self->OnDestroyed();
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    return self->HandleMessage(msg, wp, lp);
  });
}

LRESULT CALLBACK Control::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) noexcept {
  return Guard(L"Control.SubclassProc", LRESULT{0}, [&]() -> LRESULT {
    auto* self = reinterpret_cast<Control*>(ref);
    if (msg == WM_NCDESTROY) {
      self->Detach();
      self->OnDestroyed();
      return DefSubclassProc(hwnd, msg, wp, lp);
    }
    return self->HandleMessage(msg, wp, lp);
  });
}

LRESULT Control::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) {
  // A handler may have destroyed the window before the message got here, for example onKeyDown
  // calling Destroy; there is then no window to pass it to.
  if (!hwnd_) return 0;
  return native_ ? DefSubclassProc(hwnd_, msg, wp, lp) : DefWindowProcW(hwnd_, msg, wp, lp);
}

bool Control::HandleMouse(UINT msg, WPARAM wp, LPARAM lp) {
  MouseEvent e;
  // The macros sign-extend the coordinates: a low word of 0xFFFF becomes -1, which occurs when the
  // mouse is captured and moves left of the window.
  e.x = GET_X_LPARAM(lp);
  e.y = GET_Y_LPARAM(lp);
  e.keys = wp;
  const std::function<void(MouseEvent&)>* handler = nullptr;
  switch (msg) {
    case WM_LBUTTONDOWN: e.button = MouseButton::Left; handler = &onMouseDown; break;
    case WM_RBUTTONDOWN: e.button = MouseButton::Right; handler = &onMouseDown; break;
    case WM_LBUTTONUP: e.button = MouseButton::Left; handler = &onMouseUp; break;
    case WM_RBUTTONUP: e.button = MouseButton::Right; handler = &onMouseUp; break;
    case WM_MOUSEMOVE: handler = &onMouseMove; break;
    case WM_LBUTTONDBLCLK: e.button = MouseButton::Left; handler = &onDoubleClick; break;
    default: return false;
  }
  if (!*handler) return false;
  (*handler)(e);
  // False lets the message go on to the default procedure, so a handler that merely observes does
  // not stop a native button from being pressed.
  return e.handled;
}

bool Control::ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  HWND child = nullptr;
  switch (msg) {
    // Menu and accelerator commands carry a null lp and so are not reflected.
    case WM_COMMAND: child = reinterpret_cast<HWND>(lp); break;
    case WM_NOTIFY: child = reinterpret_cast<NMHDR*>(lp)->hwndFrom; break;
    case WM_DRAWITEM: child = reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem; break;
    case WM_MEASUREITEM:
      // Sent while a fixed owner-draw control is still being created, before its wrapper exists;
      // such controls set their item height afterwards.
      if (wp) child = GetDlgItem(hwnd_, static_cast<int>(wp));
      break;
    case WM_CTLCOLORBTN: case WM_CTLCOLOREDIT: case WM_CTLCOLORSTATIC: case WM_CTLCOLORLISTBOX:
      child = reinterpret_cast<HWND>(lp);
      break;
    default: return false;
  }
  if (!child || child == hwnd_) return false;
  Control* target = FromHandle(child);
  if (!target) return false;
  switch (msg) {
    case WM_COMMAND: return target->OnCommand(HIWORD(wp), LOWORD(wp));
    case WM_NOTIFY: return target->OnNotify(reinterpret_cast<NMHDR*>(lp), result);
    case WM_DRAWITEM:
      if (!target->OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lp))) return false;
      result = TRUE;
      return true;
    case WM_MEASUREITEM:
      if (!target->OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lp))) return false;
      result = TRUE;
      return true;
    default: {
      HBRUSH brush = target->OnCtlColor(reinterpret_cast<HDC>(wp));
      // Without a brush from the child the request stays open, which lets HandleSurface answer
      // with the container's colour.
      if (!brush) return false;
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
  }
}

LRESULT Control::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // Reflection comes first so a child's notification is settled by its own wrapper before this
  // window's handling sees it.
  if (ReflectToChild(msg, wp, lp, result)) return result;
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && HandleMouse(msg, wp, lp)) return 0;
  // DefWindowProcW does not store a font, so windows of the layer's own class keep it here and
  // give it back on WM_GETFONT; the low word of lp asks for a redraw.
  if (!native_ && msg == WM_SETFONT) {
    font_ = reinterpret_cast<HFONT>(wp);
    if (LOWORD(lp)) InvalidateRect(hwnd_, nullptr, TRUE);
    return 0;
  }
  if (!native_ && msg == WM_GETFONT) return reinterpret_cast<LRESULT>(font_);
  if (msg == WM_KEYDOWN && onKeyDown) {
    KeyEvent e{wp};
    onKeyDown(e);
    if (e.handled) return 0;
  }
  return DefaultProc(msg, wp, lp);
}

void Control::SetBounds(int x, int y, int width, int height) {
  if (hwnd_) SetWindowPos(hwnd_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT Control::Bounds() const {
  RECT rc{};
  if (!hwnd_) return rc;
  GetWindowRect(hwnd_, &rc);
  // GetParent returns the owner for a popup, so the WS_CHILD test keeps top-level windows in
  // screen coordinates. The rectangle is mapped as its two corners: with the parent's client
  // origin at (100, 200), (110, 220, 185, 245) becomes (10, 20, 85, 45).
  if (HWND parent = GetParent(hwnd_); parent && (GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

int Control::Width() const {
  const RECT rc = Bounds();
  return rc.right - rc.left;
}
int Control::Height() const {
  const RECT rc = Bounds();
  return rc.bottom - rc.top;
}
int Control::ClientWidth() const {
  RECT rc{};
  if (hwnd_) GetClientRect(hwnd_, &rc);
  return rc.right;
}
int Control::ClientHeight() const {
  RECT rc{};
  if (hwnd_) GetClientRect(hwnd_, &rc);
  return rc.bottom;
}

void Control::SetText(std::wstring_view text) {
  if (hwnd_) SetWindowTextW(hwnd_, std::wstring(text).c_str());
}

std::wstring Control::Text() const {
  if (!hwnd_) return {};
  // GetWindowTextLengthW may overstate the length (it can count DBCS bytes); the copy's own count
  // is the one to trust.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  const int n = GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

void Control::SetVisible(bool visible) {
  // SW_SHOWNA shows the window without activating it.
  if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
}
// Tests the window's own style bit, not IsWindowVisible, so a control in a hidden parent still
// counts as visible; ComboBox::MakeOwnerDrawn depends on that when it restores the state.
bool Control::Visible() const { return hwnd_ && (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE); }
void Control::SetEnabled(bool enabled) {
  if (hwnd_) EnableWindow(hwnd_, enabled);
}
bool Control::Enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }
void Control::SetFont(HFONT font) {
  if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}
HFONT Control::Font() const {
  return hwnd_ ? reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)) : nullptr;
}
void Control::Invalidate(bool erase) {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, erase);
}
void Control::Repaint() {
  if (hwnd_) RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}
void Control::SetFocus() {
  if (hwnd_) ::SetFocus(hwnd_);
}
bool Control::Focused() const { return hwnd_ && GetFocus() == hwnd_; }

void Control::SetDoubleBuffered(bool on) {
  doubleBuffered_ = on;
  Invalidate();
}

void Control::PaintWindow(const std::function<void(HDC dc, const RECT& area)>& paint) {
  PaintScope ps(Handle());
  // An empty update area is painted directly; there is nothing to buffer.
  if (!doubleBuffered_ || IsRectEmpty(&ps.area())) {
    paint(ps.dc(), ps.area());
    return;
  }
  // Declared after ps, so it is destroyed first, while the paint DC is still valid for the copy to
  // the window.
  BufferedPaint buffer(ps.dc(), ps.area());
  paint(buffer.dc(), ps.area());
}

bool Control::HandleSurface(UINT msg, WPARAM wp, LPARAM lp, const std::function<void(PaintEvent&)>& onPaint,
                            COLORREF color, HBRUSH brush, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND: {
      // A buffered paint handler draws the background into its buffer; erasing the window as
      // well would show the bare background for a moment: the flicker buffering avoids.
      if (!(doubleBuffered_ && onPaint)) {
        RECT client;
        GetClientRect(Handle(), &client);
        EraseBackground(reinterpret_cast<HDC>(wp), client);
      }
      result = 1;
      return true;
    }
    case WM_PAINT: {
      if (!onPaint) return false;
      PaintWindow([&](HDC dc, const RECT& area) {
        if (doubleBuffered_) {
          RECT client;
          GetClientRect(Handle(), &client);
          EraseBackground(dc, client);
        }
        // The canvas lives inside the callback, so its objects are deselected before the buffer is
        // copied and painting ends.
        Canvas canvas(dc);
        canvas.SetFont(Font());
        PaintEvent e{canvas, area};
        onPaint(e);
      });
      result = 0;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // The child's wrapper may choose its own brush first; otherwise color goes behind the text
      // and brush fills the rest. The brush is returned to Windows, so it must stay alive after
      // this call.
      if (ReflectToChild(msg, wp, lp, result)) return true;
      SetBkColor(reinterpret_cast<HDC>(wp), color);
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    default:
      return false;
  }
}

}  // namespace ui
