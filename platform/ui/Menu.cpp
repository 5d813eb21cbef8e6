#include "Menu.h"

#include "TestSeams.h"
#include "base/Error.h"
#include "base/UniqueHandle.h"

namespace ui {

int PopupMenu::Show(HWND owner, POINT screen) {
  if (onPopup) onPopup(*this);
  base::UniqueMenu menu(CreatePopupMenu());
  base::ThrowLastErrorIf(!menu, L"CreatePopupMenu");
  for (const MenuItem& item : items) {
    if (!item.visible) continue;
    if (item.text.empty()) {
      AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED) | (item.checked ? MF_CHECKED : MF_UNCHECKED);
    AppendMenuW(menu.get(), flags, static_cast<UINT_PTR>(item.command), item.text.c_str());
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
