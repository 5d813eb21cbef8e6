/*
 * Wraps the native combo box: calls turn into CB_ messages to the window, and the window's
 * notifications come back through OnCommand and OnDrawItem, reflected by the parent. Create and
 * MakeOwnerDrawn share CreateWindowOf, which derives the window style from kind_ and ownerDraw_,
 * so both fields must be set before it runs. The items live in the native control, not in the
 * wrapper.
 */
#include "ComboBox.h"

#include <windowsx.h>

#include "Canvas.h"
#include "ThemeStyle.h"

namespace ui {

void ComboBox::Create(const CreateArgs& args) {
  kind_ = args.kind;
  ownerDraw_ = args.ownerDraw && kind_ == Kind::DropDownList;
  itemHeight_ = args.itemHeight;
  CreateWindowOf(args.parent, args.bounds);
  for (const auto& item : args.items) Add(item);
}

void ComboBox::CreateWindowOf(HWND parent, const RECT& rc) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL;
  style |= kind_ == Kind::DropDownList ? CBS_DROPDOWNLIST : (CBS_DROPDOWN | CBS_AUTOHSCROLL);
  // CBS_HASSTRINGS makes the owner-drawn control keep the text itself; without it Item could not
  // read the strings back for OnDrawItem.
  if (ownerDraw_) style |= CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
  CreateNative(L"COMBOBOX", parent, style, 0, rc);
  if (ownerDraw_) {
    // WM_MEASUREITEM came during creation, before this wrapper was attached: set the heights now.
    SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, itemHeight_);
    SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight_ + 4);
  }
}

void ComboBox::MakeOwnerDrawn(int itemHeight) {
  if (!Handle() || kind_ != Kind::DropDownList || ownerDraw_) return;
  std::vector<std::wstring> items;
  for (int i = 0; i < Count(); ++i) items.push_back(Item(i));
  const int index = ItemIndex();
  RECT rc = Bounds();
  RECT dropped{};
  SendMessageW(Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // The closed control's height is replaced by the full dropped height, because a combo box takes
  // its creation height as including the list.
  rc.bottom = rc.top + (dropped.bottom - dropped.top);
  HWND parent = ParentHandle();
  // The window just above in z-order, kept because z-order among siblings also decides the tab
  // order.
  HWND after = GetWindow(Handle(), GW_HWNDPREV);
  HFONT font = Font();
  const bool visible = Visible();
  const bool enabled = Enabled();
  // State must be read above this point: destroying clears the handle, which also lets
  // CreateNative accept this wrapper again.
  Destroy();
  ownerDraw_ = true;
  itemHeight_ = itemHeight;
  CreateWindowOf(parent, rc);
  SetWindowPos(Handle(), after ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetFont(font);
  for (const auto& item : items) Add(item);
  SetItemIndex(index);
  SetVisible(visible);
  SetEnabled(enabled);
}

int ComboBox::Add(std::wstring_view text) {
  const std::wstring copy(text);
  return static_cast<int>(SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(copy.c_str())));
}
void ComboBox::Clear() { SendMessageW(Handle(), CB_RESETCONTENT, 0, 0); }
int ComboBox::Count() const { return Handle() ? static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0)) : 0; }
std::wstring ComboBox::Item(int index) const {
  const auto len = SendMessageW(Handle(), CB_GETLBTEXTLEN, index, 0);
  if (len == CB_ERR) return {};
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  const auto n = SendMessageW(Handle(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(n == CB_ERR ? 0 : static_cast<size_t>(n));
  return text;
}
void ComboBox::SetItemIndex(int index) { SendMessageW(Handle(), CB_SETCURSEL, index, 0); }
int ComboBox::ItemIndex() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }
int ComboBox::ItemHeight() const { return static_cast<int>(SendMessageW(Handle(), CB_GETITEMHEIGHT, 0, 0)); }

bool ComboBox::OnCommand(WORD code, WORD) {
  // Windows sends CBN_SELCHANGE for the user's choices, not for CB_SETCURSEL, so SetItemIndex does
  // not fire onChange.
  if (code != CBN_SELCHANGE) return false;
  if (onChange) onChange();
  return true;
}

bool ComboBox::OnDrawItem(DRAWITEMSTRUCT* dis) {
  if (!ownerDraw_) return false;
  const ThemeStyle& s = ActiveStyle();
  Canvas canvas(dis->hDC);
  const bool selected = dis->itemState & ODS_SELECTED;
  const bool disabled = dis->itemState & ODS_DISABLED;
  canvas.FillRect(dis->rcItem, selected ? s.SelectedColor : RGB(255, 255, 255));
  // An item id of -1 means there is no item to draw, as in the field with no selection; the
  // background is enough.
  if (dis->itemID == static_cast<UINT>(-1)) return true;
  canvas.SetFont(Font());
  canvas.SetFontColor(disabled ? GetSysColor(COLOR_GRAYTEXT) : selected ? s.SelectedTextColor : RGB(0, 0, 0));
  canvas.SetBrushClear(true);
  RECT rc = dis->rcItem;
  rc.left += 2;
  canvas.DrawText(Item(static_cast<int>(dis->itemID)), rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  // Selected state only: no focus frame.
  return true;
}

}  // namespace ui
