#include "SpinEdit.h"

#include <commctrl.h>

#include <algorithm>

#include "base/Text.h"

namespace ui {

void SpinEdit::Create(const CreateArgs& args) {
  min_ = std::min(args.minValue, args.maxValue);
  max_ = std::max(args.minValue, args.maxValue);
  Edit::Create({.parent = args.parent, .bounds = args.bounds, .numbersOnly = min_ >= 0});
  // UDS_ALIGNRIGHT narrows the buddy edit and puts the arrows inside the given bounds.
  arrows_ = CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                            WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                            0, 0, 0, 0, args.parent, nullptr, nullptr, nullptr);
  if (arrows_) {
    SendMessageW(arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Handle()), 0);
    SendMessageW(arrows_, UDM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  }
  SetValue(args.value);
}

int SpinEdit::Clamp(int value) const noexcept { return std::clamp(value, min_, max_); }

// Text that is no number reads as the lowest value, as a spin edit's own check does.
int SpinEdit::Value() const {
  const auto typed = base::TryStrToInt(base::Trim(Text()));
  return Clamp(typed ? *typed : min_);
}

void SpinEdit::SetValue(int value) {
  const int v = Clamp(value);
  SetText(std::to_wstring(v));
  if (arrows_) SendMessageW(arrows_, UDM_SETPOS32, 0, static_cast<LPARAM>(v));
}

bool SpinEdit::OnCommand(WORD code, WORD id) {
  if (code == EN_KILLFOCUS) {
    const int v = Value();
    if (Text() != std::to_wstring(v)) SetValue(v);
    return true;
  }
  return Edit::OnCommand(code, id);
}

}  // namespace ui
