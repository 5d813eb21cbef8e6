#include "Menu.h"

#include <algorithm>
#include <cwctype>

#include "Canvas.h"
#include "Fonts.h"
#include "Gdi.h"
#include "Guard.h"
#include "TestSeams.h"
#include "base/Error.h"
#include "base/UniqueHandle.h"

namespace ui {
namespace {

constexpr UINT_PTR kMenuDrawSubclass = 0x4B4D;
constexpr int kCheckColumn = 24;  // left of the text: room for the check mark
constexpr int kRightMargin = 16;
constexpr int kShortcutGap = 24;

// Caption and shortcut of an item text "Caption\tShortcut".
std::pair<std::wstring, std::wstring> SplitShortcut(const std::wstring& text) {
  const size_t tab = text.find(L'\t');
  if (tab == std::wstring::npos) return {text, {}};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

void MeasureMenuItem(MEASUREITEMSTRUCT& mis) {
  const auto* item = reinterpret_cast<const MenuItem*>(mis.itemData);
  WindowDC screen(nullptr);
  SelectGuard font(screen.get(), MenuFont());
  const auto [caption, shortcut] = SplitShortcut(item ? item->text : std::wstring());
  SIZE c{}, k{};
  GetTextExtentPoint32W(screen.get(), caption.c_str(), static_cast<int>(caption.size()), &c);
  if (!shortcut.empty()) GetTextExtentPoint32W(screen.get(), shortcut.c_str(), static_cast<int>(shortcut.size()), &k);
  mis.itemWidth = static_cast<UINT>(kCheckColumn + c.cx + (shortcut.empty() ? 0 : kShortcutGap + k.cx) + kRightMargin);
  mis.itemHeight = static_cast<UINT>(std::max(c.cy, k.cy) + 8);
}

void DrawMenuItem(const DRAWITEMSTRUCT& dis) {
  const auto* item = reinterpret_cast<const MenuItem*>(dis.itemData);
  const bool grayed = dis.itemState & (ODS_GRAYED | ODS_DISABLED);
  const bool selected = (dis.itemState & ODS_SELECTED) && !grayed;
  Canvas canvas(dis.hDC);
  canvas.FillRect(dis.rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  const COLORREF text = GetSysColor(grayed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  if (dis.itemState & ODS_CHECKED) {
    const int x = dis.rcItem.left + 7, y = (dis.rcItem.top + dis.rcItem.bottom) / 2;
    canvas.SetPen(text, 2);
    canvas.Line(x, y, x + 3, y + 3);
    canvas.Line(x + 3, y + 3, x + 9, y - 4);
  }
  canvas.SetFont(MenuFont());
  canvas.SetFontColor(text);
  canvas.SetBrushClear(true);
  const auto [caption, shortcut] = SplitShortcut(item ? item->text : std::wstring());
  const UINT format = DT_SINGLELINE | DT_VCENTER | ((dis.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0);
  RECT rc{dis.rcItem.left + kCheckColumn, dis.rcItem.top, dis.rcItem.right - kRightMargin, dis.rcItem.bottom};
  canvas.DrawText(caption, rc, format | DT_LEFT);
  if (!shortcut.empty()) canvas.DrawText(shortcut, rc, format | DT_RIGHT);
}

// The system finds no mnemonic in an item it does not draw: the "&x" of a caption is looked up
// here; the index of the item it chooses, or -1.
int MnemonicItem(wchar_t key, HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info{sizeof(info)};
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) || !(info.fType & MFT_OWNERDRAW) || !info.dwItemData)
      continue;
    const std::wstring& text = reinterpret_cast<const MenuItem*>(info.dwItemData)->text;
    const size_t amp = text.find(L'&');
    if (amp + 1 < text.size() && towupper(text[amp + 1]) == towupper(key)) return i;
  }
  return -1;
}

// Menus are drawn by their owner: while one is shown, its owner window gets this subclass in
// front, which measures and draws the items with the menu font.
LRESULT CALLBACK MenuDrawProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) noexcept {
  return Guard(L"PopupMenu.Draw", LRESULT{0}, [&]() -> LRESULT {
    if (msg == WM_MEASUREITEM && reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->CtlType == ODT_MENU) {
      MeasureMenuItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
      return TRUE;
    }
    if (msg == WM_DRAWITEM && reinterpret_cast<DRAWITEMSTRUCT*>(lp)->CtlType == ODT_MENU) {
      DrawMenuItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    }
    if (msg == WM_MENUCHAR) {
      const int item = MnemonicItem(LOWORD(wp), reinterpret_cast<HMENU>(lp));
      if (item >= 0) return MAKELRESULT(item, MNC_EXECUTE);
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
  });
}

class MenuDrawing {
 public:
  explicit MenuDrawing(HWND owner) noexcept
      : owner_(owner), installed_(SetWindowSubclass(owner, &MenuDrawProc, kMenuDrawSubclass, 0) != FALSE) {}
  ~MenuDrawing() {
    if (installed_ && IsWindow(owner_)) RemoveWindowSubclass(owner_, &MenuDrawProc, kMenuDrawSubclass);
  }
  MenuDrawing(const MenuDrawing&) = delete;
  MenuDrawing& operator=(const MenuDrawing&) = delete;
  bool Installed() const noexcept { return installed_; }

 private:
  HWND owner_;
  bool installed_;
};

}  // namespace

int PopupMenu::Show(HWND owner, POINT screen) {
  if (onPopup) onPopup(*this);
  base::UniqueMenu menu(CreatePopupMenu());
  base::ThrowLastErrorIf(!menu, L"CreatePopupMenu");
  // Without the drawing (an owner of another thread) the items fall back to the system's font.
  MenuDrawing drawing(owner);
  for (const MenuItem& item : items) {
    if (!item.visible) continue;
    if (item.text.empty()) {
      AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const UINT flags = (item.enabled ? MF_ENABLED : MF_GRAYED) | (item.checked ? MF_CHECKED : MF_UNCHECKED);
    if (drawing.Installed())
      AppendMenuW(menu.get(), flags | MF_OWNERDRAW, static_cast<UINT_PTR>(item.command),
                  reinterpret_cast<const wchar_t*>(&item));
    else
      AppendMenuW(menu.get(), flags | MF_STRING, static_cast<UINT_PTR>(item.command), item.text.c_str());
  }
  // The owner must be the foreground window, or the menu stays open after a click elsewhere.
  SetForegroundWindow(owner);
  // With TPM_RETURNCMD the answer is the command id, and 0 for both "cancelled" and failure.
  const int command = static_cast<int>(
      TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, owner, nullptr));
  PostMessageW(owner, WM_NULL, 0, 0);
  return command;
}

void PopupMenu::Popup(HWND owner, POINT screen) {
  const int command = Show(owner, screen);
  if (command != 0 && onCommand) onCommand(command);
}

Timer::~Timer() {
  if (TestSeams* seams = TestSeams::Active(); seams && seams->ClockRunning()) seams->ScheduleTimer(this, 0, {}, {});
  if (window_.Handle()) KillTimer(window_.Handle(), 1);
}

void Timer::SetInterval(UINT ms) {
  interval_ = ms;
  Apply();
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Apply();
}

void Timer::Apply() {
  // Under a test clock the timer ticks when the test moves the clock on.
  if (TestSeams* seams = TestSeams::Active(); seams && seams->ClockRunning()) {
    if (window_.Handle()) KillTimer(window_.Handle(), 1);
    seams->ScheduleTimer(
        this, enabled_ ? interval_ : 0, [this] { Tick(); }, [this] { Apply(); });
    return;
  }
  if (!window_.Handle()) {
    if (!enabled_) return;
    window_.Create();
  }
  KillTimer(window_.Handle(), 1);
  if (enabled_ && interval_ > 0) SetTimer(window_.Handle(), 1, interval_, nullptr);
}

void Timer::Tick() {
  if (enabled_ && onTimer) onTimer();
}

LRESULT Timer::Window::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == 1) {
    owner_.Tick();
    return 0;
  }
  return Control::HandleMessage(msg, wp, lp);
}

}  // namespace ui
