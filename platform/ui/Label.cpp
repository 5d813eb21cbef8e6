/*
 * Creates a static text control and supplies its colours when it is about to be painted.
 */
#include "Label.h"

namespace ui {

void Label::Create(const CreateArgs& args) {
  DWORD style = WS_CHILD | WS_VISIBLE | SS_NOPREFIX;
  // Only left-aligned text can be kept from wrapping: SS_CENTER and SS_RIGHT wrap by themselves,
  // so wordWrap has no effect on them.
  style |= args.wordWrap || args.align != SS_LEFT ? args.align : SS_LEFTNOWORDWRAP;
  CreateNative(L"STATIC", args.parent, style, 0, args.bounds, args.text);
}

void Label::SetFontColor(COLORREF color) {
  color_ = color;
  Invalidate(true);
}

HBRUSH Label::OnCtlColor(HDC hdc) {
  // Transparent over the parent: its background brush, our text colour.
  Control* parent = FromHandle(ParentHandle());
  HBRUSH brush = parent ? parent->BackgroundBrush() : nullptr;
  SetTextColor(hdc, color_);
  SetBkMode(hdc, TRANSPARENT);
  return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

}  // namespace ui
