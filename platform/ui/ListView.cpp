#include "ListView.h"

namespace ui {

void ListView::Create(const CreateArgs& args) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS;
  if (args.ownerData) style |= LVS_OWNERDATA;
  if (!args.multiSelect) style |= LVS_SINGLESEL;
  if (!args.showHeader) style |= LVS_NOCOLUMNHEADER;
  CreateNative(WC_LISTVIEWW, args.parent, style, WS_EX_CLIENTEDGE, args.bounds);
  DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
  if (args.checkBoxes) ex |= LVS_EX_CHECKBOXES;
  SetExtendedStyle(ex, ex);
}

int ListView::AddColumn(std::wstring_view caption, int width, int align) {
  std::wstring text(caption);
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  col.fmt = align;
  col.cx = width;
  col.pszText = text.data();
  return static_cast<int>(SendMessageW(Handle(), LVM_INSERTCOLUMNW, ColumnCount(), reinterpret_cast<LPARAM>(&col)));
}

HWND ListView::Header() const { return reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0)); }

int ListView::ColumnCount() const {
  HWND header = Header();
  return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

std::wstring ListView::ColumnCaption(int column) const {
  wchar_t buf[260] = {};
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT;
  col.pszText = buf;
  col.cchTextMax = 260;
  if (!SendMessageW(Handle(), LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&col))) return {};
  return col.pszText ? col.pszText : L"";
}

int ListView::ColumnWidth(int column) const {
  return static_cast<int>(SendMessageW(Handle(), LVM_GETCOLUMNWIDTH, column, 0));
}

int ListView::AddItem(std::wstring_view caption, const std::vector<std::wstring>& subItems) {
  std::wstring text(caption);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = ItemCount();
  item.pszText = text.data();
  const int index = static_cast<int>(SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  for (size_t i = 0; index >= 0 && i < subItems.size(); ++i) SetItemText(index, static_cast<int>(i) + 1, subItems[i]);
  return index;
}

void ListView::SetItemText(int item, int column, std::wstring_view text) {
  std::wstring copy(text);
  LVITEMW lvi{};
  lvi.iSubItem = column;
  lvi.pszText = copy.data();
  SendMessageW(Handle(), LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lvi));
}

std::wstring ListView::ItemText(int item, int column) const {
  // LVM_GETITEMTEXTW answers the copied length; grow until the text fits.
  std::wstring buf(128, L'\0');
  for (;;) {
    LVITEMW lvi{};
    lvi.iSubItem = column;
    lvi.pszText = buf.data();
    lvi.cchTextMax = static_cast<int>(buf.size());
    const auto n = static_cast<size_t>(SendMessageW(Handle(), LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lvi)));
    if (n + 1 < buf.size() || buf.size() > 65536) {
      buf.resize(n);
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

void ListView::DeleteItem(int item) { SendMessageW(Handle(), LVM_DELETEITEM, item, 0); }
void ListView::Clear() { SendMessageW(Handle(), LVM_DELETEALLITEMS, 0, 0); }
int ListView::ItemCount() const { return Handle() ? static_cast<int>(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0)) : 0; }
void ListView::SetVirtualCount(int count, DWORD flags) { SendMessageW(Handle(), LVM_SETITEMCOUNT, count, flags); }

RECT ListView::ItemRect(int item, int code) const {
  RECT rc{};
  rc.left = code;
  if (!SendMessageW(Handle(), LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&rc))) return RECT{};
  return rc;
}

int ListView::HitTest(POINT pt) const {
  LVHITTESTINFO info{};
  info.pt = pt;
  return static_cast<int>(SendMessageW(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

void ListView::SetSelected(int item, bool selected) {
  LVITEMW lvi{};
  lvi.stateMask = LVIS_SELECTED;
  lvi.state = selected ? LVIS_SELECTED : 0;
  SendMessageW(Handle(), LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&lvi));
}
bool ListView::Selected(int item) const {
  return SendMessageW(Handle(), LVM_GETITEMSTATE, item, LVIS_SELECTED) & LVIS_SELECTED;
}
int ListView::SelectedCount() const { return static_cast<int>(SendMessageW(Handle(), LVM_GETSELECTEDCOUNT, 0, 0)); }
int ListView::NextSelected(int after) const {
  return static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, after, LVNI_SELECTED));
}

void ListView::SetChecked(int item, bool checked) {
  LVITEMW lvi{};
  lvi.stateMask = LVIS_STATEIMAGEMASK;
  lvi.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  SendMessageW(Handle(), LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&lvi));
}
bool ListView::Checked(int item) const {
  const auto state = SendMessageW(Handle(), LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK);
  return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}
bool ListView::HasCheckBoxes() const { return ExtendedStyle() & LVS_EX_CHECKBOXES; }

void ListView::SetSmallImages(HIMAGELIST images) {
  SendMessageW(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
}
HIMAGELIST ListView::SmallImages() const {
  return reinterpret_cast<HIMAGELIST>(SendMessageW(Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
}
void ListView::SetExtendedStyle(DWORD mask, DWORD style) {
  SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, mask, style);
}
DWORD ListView::ExtendedStyle() const {
  return static_cast<DWORD>(SendMessageW(Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

bool ListView::OnNotify(NMHDR* hdr, LRESULT& result) {
  switch (hdr->code) {
    case LVN_ITEMCHANGED: {
      if (!onItemChanged) return false;
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      ListItemChangedEvent e{nm->iItem, nm->uOldState, nm->uNewState};
      onItemChanged(e);
      return true;
    }
    case NM_CUSTOMDRAW: {
      if (!onCustomDraw) return false;
      ListCustomDrawEvent e{reinterpret_cast<NMLVCUSTOMDRAW*>(hdr)};
      onCustomDraw(e);
      if (!e.handled) return false;
      result = e.result;
      return true;
    }
    case LVN_GETDISPINFOW: {
      if (!onGetText) return false;
      auto* di = reinterpret_cast<NMLVDISPINFOW*>(hdr);
      if (!(di->item.mask & LVIF_TEXT) || !di->item.pszText || di->item.cchTextMax <= 0) return true;
      ListGetTextEvent e{di->item.iItem, di->item.iSubItem};
      onGetText(e);
      // Copy with truncation to the buffer the list gave; never past it.
      const size_t n = std::min(e.text.size(), static_cast<size_t>(di->item.cchTextMax - 1));
      e.text.copy(di->item.pszText, n);
      di->item.pszText[n] = 0;
      return true;
    }
    case LVN_COLUMNCLICK:
      if (!onColumnClick) return false;
      onColumnClick(reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem);
      return true;
    case NM_DBLCLK:
      if (!onItemDoubleClick) return false;
      onItemDoubleClick(reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem);
      return true;
    default: return false;
  }
}

}  // namespace ui
