/*
 * Drives a SysListView32 control by messages and keeps beside it what the control does not store:
 * an id per column and, per item, a shared value in itemData_. Items added here carry a key in
 * their lParam, and that key, not the row index, finds the value, so sorting leaves the pairing
 * intact. Notifications arrive in OnNotify, which hands them to the page's callbacks and drops the
 * values of deleted items. In a virtual list the rows stay with the page: SetVirtualCount sets
 * their number and onGetDispInfo supplies texts and images when the control asks.
 */
#include "ListView.h"

#include <algorithm>

#include "Guard.h"

namespace ui {
namespace {

// SortItems passes the address of the caller's comparison as ref. Guard stands between it and the
// control, since an exception must not unwind through the sort code of the common controls; its
// fallback 0 ranks the two rows as equal.
int CALLBACK CompareKeys(LPARAM a, LPARAM b, LPARAM ref) noexcept {
  return Guard(L"ListView.SortItems", 0, [&] { return (*reinterpret_cast<const std::function<int(LPARAM, LPARAM)>*>(ref))(a, b); });
}

}  // namespace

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
  return InsertColumn(ColumnCount(), caption, width, align);
}

int ListView::InsertColumn(int column, std::wstring_view caption, int width, int align, int id) {
  const int count = ColumnCount();
  column = std::clamp(column, 0, count);
  std::wstring text(caption);
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  col.fmt = align;
  col.cx = width;
  col.pszText = text.data();
  const int index = static_cast<int>(SendMessageW(Handle(), LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&col)));
  if (index < 0) return -1;
  // Columns inserted by messages from elsewhere get their index as id, so the table matches again.
  if (static_cast<int>(columnIds_.size()) != count) {
    columnIds_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) columnIds_[static_cast<size_t>(i)] = i;
  }
  // Ids move along with their columns: {10, 11} with id 20 inserted at 1 becomes {10, 20, 11}, so
  // column 2 still answers to 11.
  columnIds_.insert(columnIds_.begin() + index, id >= 0 ? id : index);
  return index;
}

void ListView::DeleteColumn(int column) {
  // The id goes only after the control has removed the column; erasing it on a refusal would shift
  // the ids of the columns behind it.
  if (!SendMessageW(Handle(), LVM_DELETECOLUMN, column, 0)) return;
  if (column >= 0 && column < static_cast<int>(columnIds_.size())) columnIds_.erase(columnIds_.begin() + column);
}

int ListView::ColumnId(int column) const {
  // The table is used only while it has one id per column of the control; otherwise the index
  // serves as id until InsertColumn rebuilds the table.
  if (column >= 0 && column < static_cast<int>(columnIds_.size()) &&
      static_cast<int>(columnIds_.size()) == ColumnCount())
    return columnIds_[static_cast<size_t>(column)];
  return column;
}

int ListView::ColumnOfId(int id) const {
  const int count = ColumnCount();
  for (int i = 0; i < count; ++i)
    if (ColumnId(i) == id) return i;
  return -1;
}

void ListView::SetColumnWidth(int column, int width) { SendMessageW(Handle(), LVM_SETCOLUMNWIDTH, column, width); }

int ListView::ColumnAlign(int column) const {
  LVCOLUMNW col{};
  col.mask = LVCF_FMT;
  if (!SendMessageW(Handle(), LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&col))) return LVCFMT_LEFT;
  return col.fmt & LVCFMT_JUSTIFYMASK;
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
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = ItemCount();
  item.pszText = text.data();
  // Keys count up from 1 and are not reused, which leaves 0 free to mean an item without one.
  item.lParam = NewKey();
  const int index = static_cast<int>(SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // Column 0 is the caption, so subItems[0] goes to column 1; a failed insert skips the loop.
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
    // A length of size - 1 may mean a cut text, so only a shorter one is accepted: 126 characters
    // fit the first buffer of 128, while 127 cause another try with 256. Past 65536 the loop stops
    // and returns what was copied, cut or not.
    if (n + 1 < buf.size() || buf.size() > 65536) {
      buf.resize(n);
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

void ListView::DeleteItem(int item) {
  // Read before the delete, because afterwards the index belongs to the next row. OnNotify may
  // already have erased the key when the message returns; a second erase does nothing.
  const LPARAM key = ItemKey(item);
  if (SendMessageW(Handle(), LVM_DELETEITEM, item, 0)) itemData_.erase(key);
}
void ListView::Clear() {
  SendMessageW(Handle(), LVM_DELETEALLITEMS, 0, 0);
  itemData_.clear();
}
int ListView::ItemCount() const { return Handle() ? static_cast<int>(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0)) : 0; }
void ListView::SetVirtualCount(int count, DWORD flags) {
  count = std::max(count, 0);
  // In an ordinary list this message adds no rows; it only lets the control reserve memory for
  // them.
  if (!OwnerData()) {
    SendMessageW(Handle(), LVM_SETITEMCOUNT, count, flags);
    return;
  }
  // Top row, focus and selection are read before the count changes. Rows at or past the new count
  // are left out: with 2, 5 and 9 selected and a count of 6, only 2 and 5 are saved.
  const int top = TopIndex();
  const int focused = FocusedItem();
  std::vector<int> selected;
  for (int i = NextSelected(-1); i >= 0 && i < count; i = NextSelected(i)) selected.push_back(i);
  SendMessageW(Handle(), LVM_SETITEMCOUNT, count, flags);
  // Not every version of the control keeps an owner-data selection through a count change: put
  // back the rows that the new count still holds.
  if (SelectedCount() != static_cast<int>(selected.size())) {
    // Whatever selection the control did keep is removed first, so that exactly the saved rows end
    // up selected.
    for (int i = NextSelected(-1); i >= 0; i = NextSelected(i)) SetSelected(i, false);
    for (int i : selected) SetSelected(i, true);
  }
  if (focused >= 0 && focused < count && FocusedItem() != focused) SetFocusedItem(focused);
  if (count > 0) KeepTopRow(top);
}

void ListView::KeepTopRow(int top) {
  const int count = ItemCount();
  // The last full page starts at count - VisibleRowCount(). With top 80, 90 rows and 20 visible
  // the target is 70; with 10 rows the difference is negative and 0 wins.
  const int target = std::max(0, std::min(top, count - VisibleRowCount()));
  const int now = TopIndex();
  if (now == target) return;
  // LVM_SCROLL takes pixels in report view, so the distance in rows is multiplied by a measured
  // row height: from row 0 to 70 at 18 pixels that is 1260. A failed measurement gives an empty
  // rectangle, height 0 and no scrolling.
  const RECT row = ItemRect(now, LVIR_BOUNDS);
  const int height = row.bottom - row.top;
  if (height > 0) Scroll(0, (target - now) * height);
}

int ListView::VisibleRowCount() const { return static_cast<int>(SendMessageW(Handle(), LVM_GETCOUNTPERPAGE, 0, 0)); }

RECT ListView::ItemRect(int item, int code) const {
  RECT rc{};
  rc.left = code;
  if (!SendMessageW(Handle(), LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&rc))) return RECT{};
  return rc;
}

RECT ListView::SubItemRect(int item, int column, int code) const {
  RECT rc{};
  rc.top = column;
  rc.left = code;
  if (!SendMessageW(Handle(), LVM_GETSUBITEMRECT, item, reinterpret_cast<LPARAM>(&rc))) return RECT{};
  return rc;
}

int ListView::TopIndex() const { return static_cast<int>(SendMessageW(Handle(), LVM_GETTOPINDEX, 0, 0)); }
void ListView::Scroll(int dx, int dy) { SendMessageW(Handle(), LVM_SCROLL, dx, dy); }

// Calls may nest; the counter lets only the outermost pair send WM_SETREDRAW, so SelectAll inside
// a caller's batch does not restart painting early.
void ListView::BeginUpdate() {
  if (updateDepth_++ == 0) SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
}
void ListView::EndUpdate() {
  if (updateDepth_ == 0 || --updateDepth_ > 0) return;
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

LPARAM ListView::ItemKey(int item) const {
  LVITEMW lvi{};
  lvi.mask = LVIF_PARAM;
  lvi.iItem = item;
  return SendMessageW(Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lvi)) ? lvi.lParam : 0;
}

void ListView::SetItemData(int item, std::shared_ptr<void> data) {
  LPARAM key = ItemKey(item);
  if (key == 0) {
    // An item inserted without a key (by a message from elsewhere) gets one now.
    if (item < 0 || item >= ItemCount()) return;
    key = NewKey();
    LVITEMW lvi{};
    lvi.mask = LVIF_PARAM;
    lvi.iItem = item;
    lvi.lParam = key;
    if (!SendMessageW(Handle(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lvi))) return;
  }
  if (data)
    itemData_[key] = std::move(data);
  else
    itemData_.erase(key);
}

std::shared_ptr<void> ListView::ItemData(int item) const {
  // A row without a key looks up 0, which NewKey does not hand out, and so yields null.
  auto it = itemData_.find(ItemKey(item));
  return it == itemData_.end() ? nullptr : it->second;
}

// SendMessageW returns only after the sort has finished, so the address of compare stays valid for
// every callback.
void ListView::SortItems(const std::function<int(LPARAM keyA, LPARAM keyB)>& compare) {
  // LVM_SORTITEMS hands the callback the items' lParams, which are our keys; the positions the
  // _EX form passes are not stable while the list reorders.
  SendMessageW(Handle(), LVM_SORTITEMS, reinterpret_cast<WPARAM>(&compare), reinterpret_cast<LPARAM>(&CompareKeys));
}

void ListView::OnDestroyed() { itemData_.clear(); }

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

// Item -1 sets the state of every row at once, also in a virtual list.
void ListView::SelectAll() {
  BeginUpdate();
  SetSelected(-1, true);
  EndUpdate();
}

int ListView::FocusedItem() const {
  return static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

void ListView::SetFocusedItem(int item) {
  LVITEMW lvi{};
  lvi.stateMask = LVIS_FOCUSED;
  lvi.state = LVIS_FOCUSED;
  SendMessageW(Handle(), LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&lvi));
}

void ListView::SetChecked(int item, bool checked) {
  LVITEMW lvi{};
  lvi.stateMask = LVIS_STATEIMAGEMASK;
  // The control keeps check boxes as state images, 1 for clear and 2 for ticked, in bits 12 to 15:
  // ticked is 0x2000, which Checked shifts back to 2.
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

void ListView::SetDoubleBuffered(bool on) {
  Control::SetDoubleBuffered(on);
  SetExtendedStyle(LVS_EX_DOUBLEBUFFER, on ? LVS_EX_DOUBLEBUFFER : 0);
}

bool ListView::OwnerData() const { return Handle() && (GetWindowLongW(Handle(), GWL_STYLE) & LVS_OWNERDATA); }

// Ctrl+A selects every row of a multi-select list; the control itself has no such key.
LRESULT ListView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  const bool multiSelect = !(GetWindowLongW(Handle(), GWL_STYLE) & LVS_SINGLESEL);
  // AltGr reaches a window as Ctrl+Alt, so the test for a released Alt keeps AltGr+A out of this
  // shortcut.
  if (msg == WM_KEYDOWN && wp == 'A' && multiSelect && (GetKeyState(VK_CONTROL) & 0x8000) &&
      !(GetKeyState(VK_MENU) & 0x8000)) {
    KeyEvent e{wp};
    // The page sees the key first and can prevent SelectAll by setting handled; in both cases the
    // key goes no further.
    if (onKeyDown) onKeyDown(e);
    if (!e.handled) SelectAll();
    return 0;
  }
  // The character Ctrl+A makes would start the list's type-ahead search.
  if (msg == WM_CHAR && wp == 1 && multiSelect) return 0;
  return Control::HandleMessage(msg, wp, lp);
}

// Native drawing with the page's colours and fonts: the row's answer first, then each cell's.
bool ListView::CellStyleDraw(NMLVCUSTOMDRAW* cd, LRESULT& result) {
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // Each stage must be asked for: this answer requests the item stage, whose answer requests
      // the sub-item stage, where colours and font are set.
      result = CDRF_NOTIFYITEMDRAW;
      return true;
    case CDDS_ITEMPREPAINT:
      result = CDRF_NOTIFYSUBITEMDRAW;
      return true;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      const int item = static_cast<int>(cd->nmcd.dwItemSpec);
      // The row's style is asked again for each cell, with column -1, and is the starting point of
      // the cell's: red text set for the row stays red in a cell whose handler changes only
      // backColor.
      ListCellStyleEvent row{item, -1, -1, Selected(item)};
      onGetCellStyle(row);
      ListCellStyleEvent cell = row;
      cell.column = cd->iSubItem;
      cell.columnId = ColumnId(cd->iSubItem);
      onGetCellStyle(cell);
      cd->clrText = cell.textColor;
      cd->clrTextBk = cell.backColor;
      // The font stays selected for the next cells: each cell selects its own or the list's.
      SelectObject(cd->nmcd.hdc, cell.font ? cell.font : Font());
      result = CDRF_NEWFONT;
      return true;
    }
    default:
      return false;
  }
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
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
      if (onCustomDraw) {
        ListCustomDrawEvent e{cd};
        onCustomDraw(e);
        // onCustomDraw comes first; unless it sets handled, its result is dropped and the cell
        // styles get their turn.
        if (e.handled) {
          result = e.result;
          return true;
        }
      }
      return onGetCellStyle && CellStyleDraw(cd, result);
    }
    case LVN_GETDISPINFOW: {
      if (!onGetDispInfo) return false;
      auto* di = reinterpret_cast<NMLVDISPINFOW*>(hdr);
      const bool wantText = (di->item.mask & LVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0;
      const bool wantImage = di->item.mask & LVIF_IMAGE;
      if (!wantText && !wantImage) return true;
      ListGetDispInfoEvent e{di->item.iItem, di->item.iSubItem, ColumnId(di->item.iSubItem), wantText, wantImage};
      onGetDispInfo(e);
      if (wantText) {
        // Copy with truncation to the buffer the list gave; never past it.
        const size_t n = std::min(e.text.size(), static_cast<size_t>(di->item.cchTextMax - 1));
        // cchTextMax counts the terminator too: a buffer of 260 takes at most 259 characters.
        e.text.copy(di->item.pszText, n);
        di->item.pszText[n] = 0;
      }
      if (wantImage) di->item.iImage = e.image;
      return true;
    }
    // Erasing here releases the value also when a message from elsewhere deleted the item, not
    // just after DeleteItem.
    case LVN_DELETEITEM:
      itemData_.erase(reinterpret_cast<NMLISTVIEW*>(hdr)->lParam);
      return false;
    case LVN_DELETEALLITEMS:
      itemData_.clear();
      return false;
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
