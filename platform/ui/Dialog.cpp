/*
 * Builds a modal form with buttons and places it over its owner. Create makes the window,
 * AddButton and AddOkCancel then need it as parent and for its size, and Execute centres it, shows
 * it and returns the modal result. The placement arithmetic is separate from the window queries,
 * so CenteredInside depends on its arguments alone.
 */
#include "Dialog.h"

#include <algorithm>

#include "Application.h"

namespace ui {

void Dialog::Create(const CreateArgs& args) {
  Form::CreateArgs form;
  form.owner = args.owner ? args.owner : Application::Instance().Handle();
  form.caption = args.caption;
  form.clientWidth = args.clientWidth;
  form.clientHeight = args.clientHeight;
  form.sizeable = args.sizeable;
  form.centered = false;
  Form::Create(form);
}

Button& Dialog::AddButton(const ButtonArgs& args) {
  auto button = std::make_unique<Button>();
  button->Create({Handle(), args.bounds, args.text, args.modalResult});
  if (args.isDefault) SetDefaultButton(button.get());
  if (args.isCancel) SetCancelButton(button.get());
  // The vector holds pointers, so the returned reference and the pointers given to the form
  // survive its growth.
  buttons_.push_back(std::move(button));
  return *buttons_.back();
}

void Dialog::AddOkCancel() {
  constexpr int kWidth = 75, kHeight = 25, kGap = 10, kMargin = 12;
  // In a 360 x 200 client area top is 163, the cancel button starts at 273 and the OK button at
  // 188.
  const int top = ClientHeight() - kMargin - kHeight;
  const int cancelLeft = ClientWidth() - kMargin - kWidth;
  const int okLeft = cancelLeft - kGap - kWidth;
  AddButton({L"确定", {okLeft, top, okLeft + kWidth, top + kHeight}, mrOk, true, false});
  AddButton({L"取消", {cancelLeft, top, cancelLeft + kWidth, top + kHeight}, mrCancel, false, true});
}

int Dialog::Execute() {
  if (!Handle()) return mrCancel;
  CenterOnOwner(Handle(), GetWindow(Handle(), GW_OWNER));
  // The default button starts with the focus, so Enter presses it even before a click.
  const auto previous = onShow;
  onShow = [this, previous] {
    if (previous) previous();
    if (Button* def = DefaultButton(); def && def->Handle()) def->SetFocus();
  };
  const int result = ShowModal();
  // Restored so that a second Execute does not wrap the wrapper.
  onShow = previous;
  return result;
}

POINT CenteredInside(SIZE size, const RECT& owner, const RECT& work) noexcept {
  LONG x = owner.left + (owner.right - owner.left - size.cx) / 2;
  LONG y = owner.top + (owner.bottom - owner.top - size.cy) / 2;
  // The max is applied last, which gives the left edge its precedence. A 360 wide window on an
  // owner from 1700 to 1900 gets 1620, then 1560 in a work area ending at 1920.
  x = std::max(std::min(x, work.right - size.cx), work.left);
  y = std::max(std::min(y, work.bottom - size.cy), work.top);
  return {x, y};
}

void CenterOnOwner(HWND window, HWND owner) {
  RECT self{};
  if (!GetWindowRect(window, &self)) return;
  RECT area{};
  const bool useOwner =
      owner && IsWindowVisible(owner) && !IsIconic(owner) && GetWindowRect(owner, &area) && !IsRectEmpty(&area);
  HMONITOR monitor = useOwner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                              : MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{sizeof(info)};
  if (!GetMonitorInfoW(monitor, &info)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
  // Without a usable owner the window is centred in the work area itself.
  if (!useOwner) area = info.rcWork;
  const POINT at = CenteredInside({self.right - self.left, self.bottom - self.top}, area, info.rcWork);
  SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace ui
