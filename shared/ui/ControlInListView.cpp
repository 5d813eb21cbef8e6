/*
 * Implements three helpers that attach to a list view. One subclasses the list's window and moves
 * or hides the embedded controls after the list has scrolled or a header divider was moved. One
 * remembers selected rows by a text key and selects them again after a refill. The last puts
 * itself in front of the list's column-click handler, sorts, and then calls the earlier handler.
 * All of them hold the list through a reference that yields null once it is gone, so their methods
 * check it and do nothing in that case.
 */
#include "ControlInListView.h"

#include <commctrl.h>

#include <map>

#include "ListSortKeys.h"
#include "base/Error.h"
#include "ui/Guard.h"

TSubItemIndexSet MakeSubItemSet(std::initializer_list<TSubItemIndexNumber> indexes) {
  TSubItemIndexSet set;
  // Indexes outside 0..15 are dropped silently: {0, 3, 20} sets bits 0 and 3.
  for (int i : indexes)
    if (i >= 0 && i < 16) set.set(static_cast<size_t>(i));
  return set;
}

// --- TControlInListView ---------------------------------------------------------------------

TControlInListView::TControlInListView(ui::ListView& list, int subItem, TControlClass controlClass)
    : FListView(&list), FSubItem(subItem), FControlClass(std::move(controlClass)) {
  // GW_CHILD gives the topmost child, which is the header as long as no control has been put into
  // the list. Without a child the height stays 0 and rows count as visible from the top of the
  // client area.
  if (HWND header = GetWindow(list.Handle(), GW_CHILD)) {
    RECT rc;
    GetWindowRect(header, &rc);
    FListViewHeaderHeight = rc.bottom - rc.top;
  }
  // The object's address serves as the subclass id, so several helpers can hook the same list, for
  // example one per column. The same id is needed to remove the hook.
  FHooked = SetWindowSubclass(list.Handle(), &WindowProc, reinterpret_cast<UINT_PTR>(this),
                              reinterpret_cast<DWORD_PTR>(this)) != FALSE;
}

TControlInListView::~TControlInListView() {
  // FHooked drops at the list's WM_NCDESTROY, so a handle of a list that is gone is never touched.
  if (FHooked) RemoveWindowSubclass(FListView.Handle(), &WindowProc, reinterpret_cast<UINT_PTR>(this));
}

LRESULT CALLBACK TControlInListView::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                                DWORD_PTR ref) noexcept {
  return ui::Guard(L"TControlInListView.WindowProc", LRESULT{0}, [&]() -> LRESULT {
    auto* self = reinterpret_cast<TControlInListView*>(ref);
    // This is the window's last message. The hook is taken off here and the flag dropped, so that
    // the destructor leaves the dead handle alone.
    if (msg == WM_NCDESTROY) {
      RemoveWindowSubclass(hwnd, &WindowProc, id);
      self->FHooked = false;
      return DefSubclassProc(hwnd, msg, wp, lp);
    }
    // The list handles the message first; AfterMessage then measures cells that have already
    // moved.
    LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
    self->AfterMessage(msg, wp, lp, result);
    return result;
  });
}

void TControlInListView::AfterMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    // Reports the background as erased, whatever the list itself answered.
    case WM_ERASEBKGND: result = 1; break;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<NMHDR*>(lp);
      // The header notifies its parent, which is the list, so a finished column resize arrives
      // here. Both the wide and the ANSI codes are accepted.
      if (hdr && (hdr->code == HDN_ENDTRACKW || hdr->code == HDN_ENDTRACKA || hdr->code == HDN_DIVIDERDBLCLICKW ||
                  hdr->code == HDN_DIVIDERDBLCLICKA))
        SetControlPosition();
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The steps of a scroll are skipped; the controls follow once, when the scroll bar reports
      // its end.
      if (LOWORD(wp) != SB_ENDSCROLL) break;
      [[fallthrough]];
    case WM_MOUSEWHEEL:
    case LVM_SCROLL:
      SetControlVisible();
      SetControlPosition();
      break;
    default: break;
  }
}

std::unique_ptr<ui::Control> TControlInListView::DoNewControl(int item) {
  // A set event replaces the class function completely: if it returns null, the function is not
  // tried.
  if (OnNewControl) return OnNewControl(*this, item);
  ui::ListView* list = FListView.get();
  return FControlClass && list ? FControlClass(*list, item) : nullptr;
}

void TControlInListView::DoAfterCreate(int item, ui::Control& control) {
  if (OnAfterCreate) OnAfterCreate(*this, item, control);
}

void TControlInListView::DoPosition(int item, ui::Control& control, RECT& rect) {
  if (OnPosition) OnPosition(*this, item, control, rect);
}

void TControlInListView::DoVisible(int item, ui::Control& control, bool& visible) {
  if (OnVisible) OnVisible(*this, item, control, visible);
}

void TControlInListView::PlaceControl(ui::ListView& list, int item, ui::Control& control) {
  RECT rc = list.SubItemRect(item, FSubItem, LVIR_BOUNDS);
  // The handler may change the rectangle before it is applied, for instance to leave a margin
  // inside the cell.
  DoPosition(item, control, rc);
  control.SetBounds(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

bool TControlInListView::CellVisible(ui::ListView& list, int item) const {
  const RECT rc = list.SubItemRect(item, FSubItem, LVIR_BOUNDS);
  // Only the top edge decides. With a header of 20 and a client height of 200, a row starting at
  // 199 is visible although cut off, and one starting at 19 is hidden so that its control does not
  // cover the header.
  return rc.top >= FListViewHeaderHeight && rc.top < list.ClientHeight();
}

// Creates the control of an item, or takes the one already in its slot, then places it and sets
// its visibility. Calling it again for the same item is therefore a way to refresh one control;
// the after-create event fires just for a new one. Returns null for a negative item, a list that
// is gone or a control that could not be made.
ui::Control* TControlInListView::AttachControl(int item) {
  ui::ListView* list = FListView.get();
  if (!list || item < 0) return nullptr;
  if (static_cast<size_t>(item) >= FControlList.size()) FControlList.resize(static_cast<size_t>(item) + 1);
  std::unique_ptr<ui::Control>& slot = FControlList[static_cast<size_t>(item)];
  const bool created = !slot;
  if (created) {
    slot = DoNewControl(item);
    if (!slot || !slot->Handle()) {
      // A control without a window is dropped, so the slot stays empty and a later call tries
      // again.
      slot.reset();
      return nullptr;
    }
  }
  ui::Control& control = *slot;
  // Cell rectangles are in the list's client coordinates, so the control must be a child of the
  // list before it is placed.
  if (GetParent(control.Handle()) != list->Handle()) SetParent(control.Handle(), list->Handle());
  if (created) DoAfterCreate(item, control);
  PlaceControl(*list, item, control);
  bool visible = CellVisible(*list, item);
  DoVisible(item, control, visible);
  control.SetVisible(visible);
  return &control;
}

void TControlInListView::SetControlPosition() {
  ui::ListView* list = FListView.get();
  if (!list) return;
  for (size_t i = 0; i < FControlList.size(); ++i)
    if (FControlList[i] && FControlList[i]->Handle()) PlaceControl(*list, static_cast<int>(i), *FControlList[i]);
}

void TControlInListView::SetControlVisible() {
  ui::ListView* list = FListView.get();
  if (!list) return;
  const int count = list->ItemCount();
  for (size_t i = 0; i < FControlList.size(); ++i) {
    ui::Control* control = FControlList[i].get();
    if (!control || !control->Handle()) continue;
    // Slots are not removed when the list loses items, so controls beyond the last item are hidden
    // here.
    if (static_cast<int>(i) >= count) {
      control->SetVisible(false);
      continue;
    }
    bool visible = CellVisible(*list, static_cast<int>(i));
    // The event is asked only when the cell and the control disagree. A control that the event
    // keeps hidden in a visible cell disagrees each time, so it is asked again on each call.
    if (visible == control->Visible()) continue;
    DoVisible(static_cast<int>(i), *control, visible);
    control->SetVisible(visible);
  }
}

int TControlInListView::IndexOf(const ui::Control* control) const {
  for (size_t i = 0; i < FControlList.size(); ++i)
    if (control && FControlList[i].get() == control) return static_cast<int>(i);
  return -1;
}

ui::Control* TControlInListView::GetControl(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= FControlList.size()) return nullptr;
  return FControlList[static_cast<size_t>(index)].get();
}

// Takes ownership and frees the control that was in the slot; null just empties it. The new
// control is neither placed nor shown here: AttachControl for the same index does that.
void TControlInListView::SetControl(int index, std::unique_ptr<ui::Control> value) {
  if (index < 0) return;
  if (static_cast<size_t>(index) >= FControlList.size()) FControlList.resize(static_cast<size_t>(index) + 1);
  FControlList[static_cast<size_t>(index)] = std::move(value);
}

void TControlInListView::ClearItemControls() {
  FControlList.clear();
  if (ui::ListView* list = FListView.get()) list->Clear();
}

// --- TRestoreSelectItem ---------------------------------------------------------------------

std::wstring TRestoreSelectItem::KeyOf(ui::ListView& list, int item) const {
  if (FCustomFunc) return FCustomFunc(list, item);
  std::wstring key = list.ItemText(item, 0);
  const int subItems = list.ColumnCount() - 1;
  // Bit i stands for sub-item i, which is list column i + 1. With caption "A", sub-items "x", "y",
  // "z" and bits 0 and 2, the key is "A,x,z".
  for (int i = 0; i < 16 && i < subItems; ++i)
    if (FSaveSubItemSet.test(static_cast<size_t>(i))) key += L"," + list.ItemText(item, i + 1);
  return key;
}

// Stores keys instead of indexes, because a refill may reorder the rows. Selected rows with equal
// keys leave a single entry, so the chosen sub-items should tell the rows apart.
void TRestoreSelectItem::Save(ui::ListView& list, TSubItemIndexSet subItems) {
  FSaveCaptions.Clear();
  FSaveCaptions.SetSorted(true);
  FSaveCaptions.SetDuplicates(TDuplicates::dupIgnore);
  FListView = ui::ControlRef<ui::ListView>(&list);
  FSaveSubItemSet = subItems;
  // A function left from an earlier Save would take precedence in KeyOf.
  FCustomFunc = nullptr;
  for (int i = list.NextSelected(-1); i >= 0; i = list.NextSelected(i)) FSaveCaptions.Add(KeyOf(list, i));
}

void TRestoreSelectItem::Save(ui::ListView& list, TItemToStrFunc customFunc) {
  FSaveCaptions.Clear();
  FSaveCaptions.SetSorted(true);
  FSaveCaptions.SetDuplicates(TDuplicates::dupIgnore);
  FListView = ui::ControlRef<ui::ListView>(&list);
  FSaveSubItemSet.reset();
  FCustomFunc = std::move(customFunc);
  // Without a function nothing is saved and Restore does nothing; going on would make KeyOf fall
  // back to the captions.
  if (!FCustomFunc) return;
  for (int i = list.NextSelected(-1); i >= 0; i = list.NextSelected(i)) FSaveCaptions.Add(KeyOf(list, i));
}

// Adds to the selection that the list has at this time; CancelSelected is there to clear it first.
void TRestoreSelectItem::Restore() {
  ui::ListView* list = FListView.get();
  if (!list || FSaveCaptions.Count() == 0) return;
  const int count = list->ItemCount();
  for (int i = 0; i < count && FSaveCaptions.Count() > 0; ++i) {
    int index = 0;
    if (!FSaveCaptions.Find(KeyOf(*list, i), index)) continue;
    list->SetSelected(i, true);
    // Each key is used up by its first match. With keys A and B and rows A, C, A, B, rows 0 and 3
    // are selected, and the loop ends as soon as no key is left.
    FSaveCaptions.Delete(index);
  }
}

void TRestoreSelectItem::CancelSelected(ui::ListView& list) { TTesselListView::DeselectAll(list); }

// --- TSortWithColumn ------------------------------------------------------------------------

struct TSortWithColumn::ClickLink {
  // Null once the sorter is destroyed; clicks then go straight to the old handler.
  TSortWithColumn* sorter;
  std::function<void(int column)> old;
};

// A named type rather than a lambda, so that the destructor can recognise it inside the list's
// std::function.
struct TSortWithColumn::ClickHandler {
  std::shared_ptr<ClickLink> link;
  void operator()(int column) const {
    // A copy: the handlers called may replace the list's handlers and so free this one.
    const std::shared_ptr<ClickLink> keep = link;
    // Either the sorter or the old handler is called here, not both, since the sorter calls the
    // old one itself.
    if (keep->sorter)
      keep->sorter->OnColumnClick(column);
    else if (keep->old)
      keep->old(column);
  }
};

TSortWithColumn::TSortWithColumn(ui::ListView* list, int defaultIndex, bool defaultAscending)
    : FDefaultIndex(defaultIndex),
      FDefaultAscending(defaultAscending),
      FCurrentIndex(defaultIndex),
      FCurrentAscending(defaultAscending),
      FOwner(list) {
  if (!list) throw base::Error(L"ListView is null.");
  FLink = std::make_shared<ClickLink>(ClickLink{this, list->onColumnClick});
  list->onColumnClick = ClickHandler{FLink};
  HWND hwnd = list->Handle();
  // With LVS_NOSORTHEADER set, the header would not react to clicks.
  SetWindowLongW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) & ~LVS_NOSORTHEADER);
  // No data types are set yet, so this first sort compares as text. After setting types, call Sort
  // again to apply them.
  Sort();
}

// The old handler goes back only when ours is still the list's handler; when a later handler
// chains to ours, ours stays in the chain and only passes clicks on.
TSortWithColumn::~TSortWithColumn() {
  // Comes before the check for the list, because a copy of the handler may live on in a later
  // handler's chain and must not reach this object.
  FLink->sorter = nullptr;
  ui::ListView* list = FOwner.get();
  if (!list) return;
  const auto* installed = list->onColumnClick.target<ClickHandler>();
  // The type alone is not enough: another sorter on the same list installs the same type, so the
  // link is compared too.
  if (installed && installed->link == FLink) list->onColumnClick = FLink->old;
}

// A click on the current column reverses the direction; another column starts in the default one.
// With an ascending default and column 2 current and ascending, a click on 2 gives descending, and
// then a click on 3 gives column 3 ascending.
void TSortWithColumn::OnColumnClick(int column) {
  if (column == FCurrentIndex) {
    FCurrentAscending = !FCurrentAscending;
  } else {
    FCurrentIndex = column;
    FCurrentAscending = FDefaultAscending;
  }
  // A copy: the old handler may replace the list's handlers.
  auto old = FLink->old;
  Sort();
  // Runs after the sort, so the old handler finds the rows in their new order.
  if (old) old(column);
}

int TSortWithColumn::CompareTexts(const std::wstring& a, const std::wstring& b, TDataType type, TDateTime now) {
  auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (type) {
    case dtNumber: return sign(listsort::NumberKey(a), listsort::NumberKey(b));
    case dtDateTime: {
      const TFormatSettings& settings = FormatSettings();
      return sign(listsort::TryParseDateTime(a, settings).value_or(now),
                  listsort::TryParseDateTime(b, settings).value_or(now));
    }
    case dtVersion: return listsort::CompareVersions(a, b);
    default:
      // CompareStringW answers 1, 2 or 3 for less, equal or greater; subtracting CSTR_EQUAL, which
      // is 2, gives -1, 0 or 1. Case is ignored and the order follows the user's locale.
      return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                            static_cast<int>(b.size())) -
             CSTR_EQUAL;
  }
}

void TSortWithColumn::Sort() {
  ui::ListView* owner = FOwner.get();
  if (!owner) return;
  const int columns = owner->ColumnCount();
  for (int i = 0; i < columns; ++i) SetColumnSort(i, TTesselListView::csNone);
  SetColumnSort(FCurrentIndex, FCurrentAscending ? TTesselListView::csSortUp : TTesselListView::csSortDown);
  // A virtual list keeps its rows in the page's data; only the marks change there.
  if (GetWindowLongW(owner->Handle(), GWL_STYLE) & LVS_OWNERDATA) return;

  const int count = owner->ItemCount();
  const int column = FCurrentIndex;
  struct Texts {
    std::wstring caption;
    std::wstring text;
  };
  // The comparison receives item keys, not row indexes, so the texts are collected by key
  // beforehand and the list is not read while it is being reordered. Keys must be unique: rows
  // sharing one would also share the text read last.
  std::map<LPARAM, Texts> texts;
  for (int i = 0; i < count; ++i) {
    Texts t{owner->ItemText(i, 0), {}};
    if (column >= 1 && column < columns) t.text = owner->ItemText(i, column);
    texts[owner->ItemKey(i)] = std::move(t);
  }
  // Taken once, so that dates that do not parse compare as equal to each other throughout the
  // sort.
  const TDateTime now = Now();
  const bool ascending = FCurrentAscending;
  // True for a column inside the type table, even if its type is dtString; GetDataType alone
  // cannot tell that from a column with no entry.
  const bool typed = column >= 0 && static_cast<size_t>(column) < FDataType.size();
  const TDataType type = GetDataType(column);
  owner->SortItems([&](LPARAM ka, LPARAM kb) {
    const Texts& a = texts[ka];
    const Texts& b = texts[kb];
    int result;
    if (column <= 0)
      result = CompareTexts(a.caption, b.caption, type, now);
    else if (!typed && a.text.empty() && b.text.empty())
      result = CompareTexts(a.caption, b.caption, dtString, now);
    else
      result = CompareTexts(a.text, b.text, type, now);
    // The direction is applied last, so it also reverses the ordering by caption.
    return ascending ? result : -result;
  });
}

// Leaves the default direction untouched, so a later click on another column still starts with
// that one.
void TSortWithColumn::Sort(int index, bool ascending) {
  FCurrentIndex = index;
  FCurrentAscending = ascending;
  Sort();
}

TSortWithColumn::TColumnSort TSortWithColumn::GetColumnSort(int index) const {
  ui::ListView* owner = FOwner.get();
  return owner ? TTesselListView::GetSortArrow(*owner, index) : TTesselListView::csNone;
}

void TSortWithColumn::SetColumnSort(int index, TColumnSort sort) {
  if (ui::ListView* owner = FOwner.get()) TTesselListView::SetSortArrow(*owner, index, sort);
}

TSortWithColumn::TDataType TSortWithColumn::GetDataType(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= FDataType.size()) return dtString;
  return FDataType[static_cast<size_t>(index)];
}

void TSortWithColumn::SetDataType(int index, TDataType value) {
  if (index < 0) return;
  if (static_cast<size_t>(index) >= FDataType.size()) {
    const size_t needed = static_cast<size_t>(index) + 1;
    // Grows with some room to spare: index 5 gives 6 + 4 = 10 entries, index 20 gives 21 + 16 = 37
    // and index 99 gives 100 + 25 = 125. The spare entries are dtString and count as typed in
    // Sort.
    const size_t delta = needed <= 8 ? 4 : needed <= 64 ? 16 : needed / 4;
    FDataType.resize(needed + delta, dtString);
  }
  FDataType[static_cast<size_t>(index)] = value;
}

void TSortWithColumn::BatchSetDataType(const std::vector<TDataType>& types) {
  // Grows but does not shrink: a shorter list of types replaces the leading entries and leaves the
  // rest as they were.
  if (types.size() > FDataType.size()) FDataType.resize(types.size(), dtString);
  std::copy(types.begin(), types.end(), FDataType.begin());
}
