/*
 * Gives report-style list views a common look and adds behaviour the common control lacks.
 * ApplyStyle sets the window styles, hooks the list's and the header's window procedures through
 * two registries, and routes custom draw to TesselCustomDrawItem, which paints whole rows and then
 * the grid. Per-list handlers live in gExtraData, keyed by window handle and dropped when the
 * window dies. LoadResources must run before lists are styled, as it makes the check-box pictures
 * and the image list that sets the row height; FreeResources undoes it.
 */
#include "TesselListView.h"

#include <commctrl.h>
#include <windowsx.h>

#include <map>
#include <memory>

#include "LogDebug.h"
#include "TesselVclStyle.h"
#include "base/Error.h"
#include "base/Text.h"
#include "ui/Canvas.h"
#include "ui/Fonts.h"
#include "ui/Gdi.h"
#include "ui/Guard.h"
#include "ui/Menu.h"
#include "ui/Picture.h"
#include "ui/ThemeStyle.h"

namespace TTesselListView {
namespace {

constexpr UINT_PTR kExtraDataSubclass = 0x4B55;
// Positions in the check strip: the checked pictures start after the four unchecked ones.
constexpr int kUncheckedPicture = 0;
constexpr int kCheckedPicture = 4;

// Owns the records. GetExtraData adds them; ExtraDataProc and FreeResources remove them, after
// which references to them are invalid.
std::map<HWND, std::unique_ptr<TListViewExtraData>> gExtraData;
ui::Picture gCheckStrip;  // eight 13 x 13 pictures side by side
std::unique_ptr<ui::ImageList> gRowImages;
bool gRowImagesFitted = false;

// Null when the window belongs to no ui::ListView, so callers must test the result.
ui::ListView* ListOf(HWND hwnd) { return dynamic_cast<ui::ListView*>(ui::Control::FromHandle(hwnd)); }

// Extra data goes with its window: a handle the system hands out again must not find the
// handlers of a list that is gone.
LRESULT CALLBACK ExtraDataProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) noexcept {
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, &ExtraDataProc, id);
    gExtraData.erase(hwnd);
  }
  // The message still goes down the chain, so the control can finish its own destruction.
  return DefSubclassProc(hwnd, msg, wp, lp);
}

// Picture k of the strip: 0-3 unchecked (normal, hot, pressed, disabled), 4-7 checked likewise.
void DrawCheckStrip() {
  gCheckStrip.Create(8 * kCheckBoxSize, kCheckBoxSize, RGB(255, 255, 255));
  ui::PictureDC dc(gCheckStrip);
  ui::Canvas canvas(dc.dc());
  const COLORREF frames[4] = {RGB(0x8E, 0x8F, 0x8F), RGB(0x33, 0x99, 0xFF), RGB(0x00, 0x5C, 0xB8), RGB(0xBB, 0xBB, 0xBB)};
  const COLORREF faces[4] = {RGB(255, 255, 255), RGB(0xE5, 0xF1, 0xFB), RGB(0xCC, 0xE4, 0xF7), RGB(0xF4, 0xF4, 0xF4)};
  for (int k = 0; k < 8; ++k) {
    const int x = k * kCheckBoxSize;
    const RECT box{x, 0, x + kCheckBoxSize, kCheckBoxSize};
    // k % 4 picks the state's colours, so pictures k and k + 4 differ just in the tick.
    canvas.FillRect(box, faces[k % 4]);
    canvas.FrameRect(box, frames[k % 4]);
    if (k < 4) continue;
    // Picture 7 is the checked and disabled one, hence the grey tick.
    canvas.SetPen(k == 7 ? RGB(0xBB, 0xBB, 0xBB) : RGB(0x13, 0x45, 0x8C), 2);
    // The tick's points are fixed pixel offsets and do not scale with kCheckBoxSize.
    canvas.Line(x + 3, 6, x + 5, 9);
    canvas.Line(x + 5, 9, x + 10, 3);
  }
}

void DrawCheckPicture(HDC target, const RECT& rc, int picture) {
  // Empty before LoadResources and after FreeResources; then no box is drawn.
  if (gCheckStrip.Empty()) return;
  ui::PictureDC src(gCheckStrip);
  BitBlt(target, rc.left, rc.top, kCheckBoxSize, kCheckBoxSize, src.dc(), picture * kCheckBoxSize, 0, SRCCOPY);
}

// The common control makes a row a little taller than the small images (Wine adds a pixel of
// padding): measured once on a hidden list, the image list is sized so that rows are 25 pixels.
void FitRowHeightImages() {
  if (gRowImagesFitted || !gRowImages) return;
  // Set before measuring, so a failed probe is not tried again for every list.
  gRowImagesFitted = true;
  // LVS_SHAREIMAGELISTS keeps DestroyWindow below from destroying the image list that gRowImages
  // owns.
  HWND probe = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT | LVS_SHAREIMAGELISTS, 0, 0, 200, 200,
                               nullptr, nullptr, ui::ModuleInstance(), nullptr);
  if (!probe) return;
  // Font, grid lines and check boxes are set as on the real lists, because they can influence the
  // row height being measured.
  SendMessageW(probe, WM_SETFONT, reinterpret_cast<WPARAM>(ui::DefaultFont()), FALSE);
  SendMessageW(probe, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES,
               LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
  SendMessageW(probe, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(gRowImages->Handle()));
  LVCOLUMNW col{};
  col.mask = LVCF_WIDTH;
  col.cx = 100;
  SendMessageW(probe, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<wchar_t*>(L"Wq国");
  SendMessageW(probe, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  RECT rc{};
  // On input, `left` tells LVM_GETITEMRECT which rectangle is wanted; the call then overwrites it.
  rc.left = LVIR_BOUNDS;
  const bool measured = SendMessageW(probe, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc)) != 0;
  DestroyWindow(probe);
  const int padding = measured ? rc.bottom - rc.top - kRowHeight : 0;
  // With rows of 25 wanted and 26 measured, the padding is 1 and the images become 24 high. The
  // old list is destroyed here, so this must run before a list view is given its handle.
  if (padding > 0 && padding < kRowHeight) gRowImages = std::make_unique<ui::ImageList>(1, kRowHeight - padding);
}

void ReLayout(ui::ListView& list) {
  // The list asks its header for a layout only when its size changes.
  const RECT rc = list.Bounds();
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  SetWindowPos(list.Handle(), nullptr, 0, 0, w, h + 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Back to the original height. SWP_FRAMECHANGED also makes border styles set through
  // SetWindowLongW take effect.
  SetWindowPos(list.Handle(), nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// --- header ---------------------------------------------------------------------------------

void DrawSortMark(ui::Canvas& canvas, const RECT& section, int format) {
  const bool up = format & HDF_SORTUP;
  if (!up && !(format & HDF_SORTDOWN)) return;
  canvas.SetPen(RGB(0, 0, 0));
  const int cx = (section.left + section.right) / 2;
  for (int row = 1; row <= 3; ++row) {
    // Rows 1, 2, 3 get half widths 1, 2, 3 for up and 3, 2, 1 for down, which makes a triangle 3,
    // 5 and 7 pixels wide or the reverse.
    const int half = up ? row : 4 - row;
    canvas.Line(cx - half, section.top + row, cx + half + 1, section.top + row);
  }
}

void PaintHeader(HWND header) {
  ui::PaintScope ps(header);
  RECT client;
  GetClientRect(header, &client);
  ui::BufferedPaint buffer(ps.dc(), client);
  ui::Canvas canvas(buffer.dc());
  const ui::ThemeStyle& style = ui::ActiveStyle();
  canvas.SetFont(reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
  canvas.FillRect(client, style.HeaderFace[0]);

  // Stays -1, which matches no section, unless the header holds the capture with the left button
  // down.
  int pressed = -1;
  if (GetCapture() == header && (GetKeyState(VK_LBUTTON) & 0x8000)) {
    HDHITTESTINFO hit{};
    GetCursorPos(&hit.pt);
    ScreenToClient(header, &hit.pt);
    // The hit test gives -1 when the cursor is outside the sections, so no section is shown
    // pressed then.
    pressed = static_cast<int>(SendMessageW(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  }
  const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT rc{};
    if (!SendMessageW(header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rc))) continue;
    wchar_t text[260] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = text;
    item.cchTextMax = 260;
    SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    canvas.FillRect(rc, style.HeaderFace[i == pressed ? 1 : 0]);
    canvas.SetPen(style.HeaderLineColor);
    canvas.Line(rc.right - 1, rc.top, rc.right - 1, rc.bottom);
    canvas.Line(rc.left, rc.bottom - 1, rc.right, rc.bottom - 1);
    RECT textRc{rc.left + 1, rc.top, rc.right + 1, rc.bottom};
    canvas.SetFontColor(style.HeaderTextColor);
    canvas.SetBrushClear(true);
    canvas.DrawText(text, textRc, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    canvas.SetBrushClear(false);
    DrawSortMark(canvas, rc, item.fmt);
  }
}

// Returning true ends the handling with message.Result as the answer; false lets the message go on
// to the header's former procedure.
bool HeaderNewWndFunc(TMessage& message, TWncProcReplaceForHelper::TReplaceData& data) {
  switch (message.Msg) {
    case WM_PAINT:
      PaintHeader(data.FHandle);
      message.Result = 0;
      return true;
    case WM_ERASEBKGND:
      message.Result = 1;
      return true;
    case HDM_LAYOUT: {
      // The header works out its layout first, and just the height is replaced afterwards. For a
      // height of 30, cy becomes 30 and the list's rows start at y + 30. Moving prc->top along is
      // needed, or header and rows would overlap or leave a gap.
      message.Result = data.CallOldProc(message);
      auto* layout = reinterpret_cast<HDLAYOUT*>(message.LParam);
      if (layout && layout->pwpos && layout->prc) {
        const int height = static_cast<int>(data.FObject);
        layout->pwpos->cy = height;
        layout->prc->top = layout->pwpos->y + height;
      }
      return true;
    }
    case WM_MOUSEMOVE: {
      // The list's own mouse-move handler hears about the header too, with y = -1.
      ui::ListView* list = ListOf(GetParent(data.FHandle));
      if (list && list->onMouseMove) {
        ui::MouseEvent e;
        e.x = GET_X_LPARAM(message.LParam);
        e.y = -1;
        e.keys = message.WParam;
        list->onMouseMove(e);
      }
      // The header still needs the move for its own tracking.
      return false;
    }
    default: return false;
  }
}

// --- check-box clicks ------------------------------------------------------------------------

void SetCheckedByHandler(ui::ListView& list, int item, bool checked, const TCheckStateChangedEvent& handler) {
  // The item is changed before the handler runs, so the handler sees the new state in the list. It
  // can overrule it by writing `state` and returning true; a changed `state` with a false return
  // has no effect.
  list.SetChecked(item, checked);
  if (!handler) return;
  bool state = checked;
  if (handler(list, item, state)) list.SetChecked(item, state);
}

bool ListViewNewWndFunc(TMessage& message, TWncProcReplaceForHelper::TReplaceData& data) {
  // The second press of a fast pair arrives as a double click and has to toggle as well.
  if (message.Msg != WM_LBUTTONDOWN && message.Msg != WM_LBUTTONDBLCLK) return false;
  ui::ListView* list = dynamic_cast<ui::ListView*>(data.FControl);
  if (!list || !list->HasCheckBoxes()) return false;
  LVHITTESTINFO hit{};
  hit.pt = {GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
  const int item = static_cast<int>(SendMessageW(list->Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (item < 0) return false;
  const RECT box = GetItemCheckBoxRect(*list, item);
  if (PtInRect(&box, hit.pt)) {
    TCheckStateChangedEvent handler;
    // Copied out of the record, because a handler may replace itself or drop the record while it
    // runs.
    if (TListViewExtraData* extra = FindExtraData(list->Handle())) handler = extra->FOnCheckStateChanged;
    SetCheckedByHandler(*list, item, !list->Checked(item), handler);
    // A click on one of several selected items carries its state over to the others.
    if (list->Selected(item) && list->SelectedCount() > 1) {
      // Read back from the list, since the handler may have overruled the toggle.
      const bool state = list->Checked(item);
      for (int other = list->NextSelected(-1); other >= 0; other = list->NextSelected(other)) {
        // Items already in that state are skipped, so their handler is not called without a
        // change.
        if (other == item || list->Checked(other) == state) continue;
        SetCheckedByHandler(*list, other, state, handler);
      }
    }
  }
  // Presses off the native check box take the control's normal course, even after a toggle in the
  // drawn box.
  if (!(hit.flags & LVHT_ONITEMSTATEICON)) return false;
  // The native check box would toggle the item a second time (or on its own, outside the drawn
  // box): the press goes on as a press on the item's text, which only selects.
  const RECT label = list->ItemRect(item, LVIR_LABEL);
  TMessage moved = message;
  // Only the horizontal position moves; keeping y leaves the press on the same row.
  moved.LParam = MAKELPARAM(label.left + 1, hit.pt.y);
  message.Result = data.CallOldProc(moved);
  return true;
}

}  // namespace

// --- operations -----------------------------------------------------------------------------

void SetItemHint(ui::ListView& list, bool enabled) {
  list.SetExtendedStyle(LVS_EX_INFOTIP, enabled ? LVS_EX_INFOTIP : 0);
}

void SetColumnHeight(ui::ListView& list, int height) {
  HWND header = list.Header();
  if (!header) return;
  TWncProcReplaceForHelper& headers = ListHeaderRegistry();
  // The header is hooked once; later calls just change the height stored with the hook.
  if (auto* entry = headers.GetData(header))
    entry->FObject = height;
  else
    headers.ReplaceWndProc(nullptr, header, height, &HeaderNewWndFunc);
  // The new height shows when the header is next asked for its layout, which this forces.
  ReLayout(list);
}

namespace {

void ApplyStyle(ui::ListView& list, bool ownerDraw, bool rowImages) {
  HWND hwnd = list.Handle();
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  // The view type is a field of several bits, so it is cleared as a whole before LVS_REPORT is
  // set.
  style = (style & ~(LVS_TYPEMASK | LVS_EDITLABELS)) | LVS_REPORT | WS_BORDER;
  SetWindowLongW(hwnd, GWL_STYLE, style);
  SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
  list.SetExtendedStyle(LVS_EX_GRIDLINES, LVS_EX_GRIDLINES);
  SetItemHint(list, false);
  ListViewRegistry().ReplaceWndProc(list, 0, &ListViewNewWndFunc);
  // A custom-draw handler set earlier by the page is kept. The lambda refers to the list that
  // holds it.
  if (ownerDraw && !list.onCustomDraw)
    list.onCustomDraw = [&list](ui::ListCustomDrawEvent& e) { TesselCustomDrawItem(list, e); };
  // Comes before the handle is handed out below, because fitting may replace the image list.
  if (rowImages) FitRowHeightImages();
  // A list with its own small images keeps them, and its row height then follows those.
  if (rowImages && !list.SmallImages() && gRowImages) {
    // Shared by every list of the module: the list must not destroy it with itself.
    SetWindowLongW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) | LVS_SHAREIMAGELISTS);
    list.SetSmallImages(gRowImages->Handle());
  }
  // SetColumnHeight ends in ReLayout itself; a list without a header needs the call on its own so
  // that the new frame takes effect.
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & LVS_NOCOLUMNHEADER))
    SetColumnHeight(list, kHeaderHeight);
  else
    ReLayout(list);
}

}  // namespace

// Full form: rows painted here and brought to the common height.
void SetTesselStyle(ui::ListView& list) { ApplyStyle(list, true, true); }
// Leaves the row height as it is, and lets the caller keep the control's own drawing.
void SetTesselStyle2(ui::ListView& list, bool ownerDraw) { ApplyStyle(list, ownerDraw, false); }

RECT GetItemCheckBoxRect(ui::ListView& list, int item) {
  const RECT bounds = list.ItemRect(item, LVIR_BOUNDS);
  // Centred in the row: for a row from 0 to 25 and a box of 13, top is (25 - 13) / 2 = 6. Drawing
  // and click test both use this rectangle, so the visible box is the one that reacts.
  const int top = bounds.top + (bounds.bottom - bounds.top - kCheckBoxSize) / 2;
  return RECT{bounds.left + 3, top, bounds.left + 3 + kCheckBoxSize, top + kCheckBoxSize};
}

TListViewExtraData* FindExtraData(HWND list) noexcept {
  auto it = gExtraData.find(list);
  return it == gExtraData.end() ? nullptr : it->second.get();
}

// Makes the record on first use and throws when the list has no window. The reference holds until
// the window is destroyed or FreeResources runs.
TListViewExtraData& GetExtraData(ui::ListView& list) {
  HWND hwnd = list.Handle();
  if (!hwnd) throw base::Error(L"GetExtraData: list has no window");
  if (TListViewExtraData* found = FindExtraData(hwnd)) return *found;
  // The subclass goes in before the record, so no record exists without the procedure that removes
  // it.
  if (!SetWindowSubclass(hwnd, &ExtraDataProc, kExtraDataSubclass, 0))
    throw base::Error(L"GetExtraData: SetWindowSubclass failed");
  return *gExtraData.emplace(hwnd, std::make_unique<TListViewExtraData>()).first->second;
}

void DeselectAll(ui::ListView& list) {
  for (int i = list.NextSelected(-1); i >= 0; i = list.NextSelected(i)) list.SetSelected(i, false);
}

void SetAllChecked(ui::ListView& list, bool checked) {
  const int count = list.ItemCount();
  for (int i = 0; i < count; ++i) list.SetChecked(i, checked);
}

// Returns 0 for none checked, 1 for all and 2 for some: 2 of 3 items give 2. An empty list gives
// 0, as that test comes first.
int GetCheckState(ui::ListView& list) {
  const int count = list.ItemCount();
  int checked = 0;
  for (int i = 0; i < count; ++i)
    if (list.Checked(i)) ++checked;
  if (checked == 0) return 0;
  return checked == count ? 1 : 2;
}

void ClearSortArrows(ui::ListView& list) {
  const int count = list.ColumnCount();
  for (int i = 0; i < count; ++i) SetSortArrow(list, i, csNone);
}

int IndexOfColumnCaption(ui::ListView& list, std::wstring_view caption) {
  const int count = list.ColumnCount();
  for (int i = 0; i < count; ++i)
    if (base::SameText(list.ColumnCaption(i), caption)) return i;
  return -1;
}

void SetVirtualItemCount(ui::ListView& list, int count) {
  // A non-zero count keeps the scroll position and avoids repainting the whole list; emptying it
  // passes no flags, so the control resets both as usual.
  list.SetVirtualCount(count, count != 0 ? LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL : 0);
}

void SetSortArrow(ui::ListView& list, int column, TColumnSort sort) {
  HWND header = list.Header();
  if (!header) return;
  const int index = static_cast<int>(SendMessageW(header, HDM_ORDERTOINDEX, column, 0));
  HDITEMW item{};
  item.mask = HDI_FORMAT;
  if (!SendMessageW(header, HDM_GETITEMW, index, reinterpret_cast<LPARAM>(&item))) return;
  // Both arrow bits go before one is set, since they exclude each other; the format was read first
  // so that alignment and other bits survive.
  item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
  if (sort == csSortUp) item.fmt |= HDF_SORTUP;
  if (sort == csSortDown) item.fmt |= HDF_SORTDOWN;
  SendMessageW(header, HDM_SETITEMW, index, reinterpret_cast<LPARAM>(&item));
  InvalidateRect(header, nullptr, TRUE);
}

TColumnSort GetSortArrow(ui::ListView& list, int column) {
  HWND header = list.Header();
  if (!header) return csNone;
  const int index = static_cast<int>(SendMessageW(header, HDM_ORDERTOINDEX, column, 0));
  HDITEMW item{};
  item.mask = HDI_FORMAT;
  if (!SendMessageW(header, HDM_GETITEMW, index, reinterpret_cast<LPARAM>(&item))) return csNone;
  if (item.fmt & HDF_SORTUP) return csSortUp;
  if (item.fmt & HDF_SORTDOWN) return csSortDown;
  return csNone;
}

void SetSortArrowByCaption(ui::ListView& list, std::wstring_view caption, TColumnSort sort) {
  const int column = IndexOfColumnCaption(list, caption);
  // A caption that no column has is ignored.
  if (column >= 0) SetSortArrow(list, column, sort);
}

void SetOnChangeFontColor(ui::ListView& list, TChangeFontColorEvent handler) {
  // Goes through GetExtraData, so the list must already have its window.
  GetExtraData(list).FOnChangeFontColor = std::move(handler);
}
TCheckStateChangedEvent GetOnCheckStateChanged(ui::ListView& list) { return GetExtraData(list).FOnCheckStateChanged; }
void SetOnCheckStateChanged(ui::ListView& list, TCheckStateChangedEvent handler) {
  GetExtraData(list).FOnCheckStateChanged = std::move(handler);
}

void ScrollItemToTop(ui::ListView& list, int item) {
  if (item < 0 || item >= list.ItemCount()) return;
  // The other views have no top item to scroll from.
  const LONG view = GetWindowLongW(list.Handle(), GWL_STYLE) & LVS_TYPEMASK;
  if (view != LVS_REPORT && view != LVS_LIST) return;
  const int top = list.TopIndex();
  const RECT target = list.ItemRect(item, LVIR_BOUNDS);
  const RECT first = list.ItemRect(top, LVIR_BOUNDS);
  if (view == LVS_REPORT)
    list.Scroll(0, target.top - first.top);
  else
    list.Scroll(target.left - first.left, 0);
}

// --- drawing --------------------------------------------------------------------------------

namespace {

UINT AlignFormat(int align) {
  switch (align) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
  }
}

// The page's colours and font of a row (column -1) or cell, from the list's cell-style event.
ui::ListCellStyleEvent CellStyle(ui::ListView& list, int item, int column, bool selected) {
  ui::ListCellStyleEvent e{item, column, column < 0 ? -1 : list.ColumnId(column), selected};
  if (list.onGetCellStyle) list.onGetCellStyle(e);
  return e;
}

void DrawRow(ui::ListView& list, int item, HDC dc, TListViewExtraData* extra) {
  RECT bounds = list.ItemRect(item, LVIR_BOUNDS);
  // Without a rectangle there is nowhere to paint; the item is logged and left out.
  if (IsRectEmpty(&bounds)) {
    Trace(L"TesselCustomDrawItem", base::Error(base::Format(L"no bounds for item %d", item)));
    return;
  }
  const ui::ThemeStyle& style = ui::ActiveStyle();
  const bool selected = list.Selected(item);
  // Asked once for the row as a whole; its answers are the defaults for the cells.
  const ui::ListCellStyleEvent row = CellStyle(list, item, -1, selected);
  ui::Canvas canvas(dc);
  const HFONT listFont = reinterpret_cast<HFONT>(SendMessageW(list.Handle(), WM_GETFONT, 0, 0));
  canvas.SetFont(row.font ? row.font : listFont);
  canvas.SetPen(style.ListGridColor);
  COLORREF rowBack = selected ? style.ListSelectedColor : kRowColor;
  // A colour from the page wins even over the selection colour.
  if (row.backColor != CLR_DEFAULT) rowBack = row.backColor;
  canvas.FillRect(bounds, rowBack);
  constexpr UINT kText = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  auto drawText = [&](int column, const std::wstring& text, const RECT& cell, RECT rc) {
    // With no style handler the cells would give the same answer as the row, so it is reused.
    const ui::ListCellStyleEvent e = list.onGetCellStyle ? CellStyle(list, item, column, selected) : row;
    if (e.backColor != CLR_DEFAULT && e.backColor != rowBack) canvas.FillRect(cell, e.backColor);
    // The cell's colour comes first, then the row's, then the theme's. FOnChangeFontColor gets the
    // result by reference and has the last word.
    COLORREF color = e.textColor != CLR_DEFAULT     ? e.textColor
                     : row.textColor != CLR_DEFAULT ? row.textColor
                                                    : style.WindowTextColor;
    if (extra && extra->FOnChangeFontColor) extra->FOnChangeFontColor(list, item, column, color);
    canvas.SetFont(e.font ? e.font : row.font ? row.font : listFont);
    canvas.SetFontColor(color);
    canvas.SetBrushClear(true);
    canvas.DrawText(text, rc, kText | AlignFormat(list.ColumnAlign(column)));
  };
  const int columns = list.ColumnCount();
  int left = bounds.left;
  for (int column = 0; column < columns; ++column) {
    const int width = list.ColumnWidth(column);
    const RECT cell{left, bounds.top, left + width, bounds.bottom};
    left += width;
    if (column == 0) {
      // The start moves right past each thing drawn: with a box of 13 and images 1 wide, the text
      // begins at 19 + 2 = 21 pixels from the cell's edge.
      int textStart = cell.left;
      if (list.HasCheckBoxes()) {
        DrawCheckPicture(dc, GetItemCheckBoxRect(list, item), list.Checked(item) ? kCheckedPicture : kUncheckedPicture);
        textStart += kCheckBoxSize + 6;
      }
      if (HIMAGELIST images = list.SmallImages()) {
        LVITEMW lvi{};
        lvi.mask = LVIF_IMAGE;
        lvi.iItem = item;
        SendMessageW(list.Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lvi));
        int cx = 0, cy = 0;
        ImageList_GetIconSize(images, &cx, &cy);
        // An index outside the image list draws nothing, though its space is still kept.
        if (lvi.iImage >= 0 && lvi.iImage < ImageList_GetImageCount(images))
          ImageList_Draw(images, lvi.iImage, dc, textStart, cell.top + 1, ILD_TRANSPARENT);
        textStart += cx + 1;
      }
      // The cell passed here starts at the text, so a cell background does not cover the check box
      // or image.
      drawText(0, list.ItemText(item, 0), RECT{textStart, cell.top, cell.right, cell.bottom},
               RECT{textStart, cell.top, cell.right, cell.bottom});
    } else {
      drawText(column, list.ItemText(item, column), cell,
               RECT{cell.left + 1 + 2, cell.top, cell.right + 1 - 2, cell.bottom});
    }
  }
  canvas.SetBrushClear(false);
  canvas.SetBrushColor(RGB(255, 255, 255));
}

// The grid in the house colour, over the lines the control drew in its own.
void DrawGrid(ui::ListView& list, HDC dc) {
  RECT client;
  GetClientRect(list.Handle(), &client);
  // Rows start below the header, which lies inside the list's client area.
  int top = client.top;
  if (HWND header = list.Header(); header && IsWindowVisible(header)) {
    RECT hr;
    GetWindowRect(header, &hr);
    top += hr.bottom - hr.top;
  }
  ui::Canvas canvas(dc);
  canvas.SetPen(ui::ActiveStyle().ListGridColor);
  const int count = list.ItemCount();
  const int first = list.TopIndex();
  // An empty list has no row to take the left edge from, so the scroll position stands in:
  // scrolled by 40, the columns start at -40.
  int x = count > 0 ? list.ItemRect(first, LVIR_BOUNDS).left : -GetScrollPos(list.Handle(), SB_HORZ);
  const int columns = list.ColumnCount();
  for (int column = 0; column < columns; ++column) {
    x += list.ColumnWidth(column);
    canvas.Line(x - 1, top, x - 1, client.bottom);
  }
  int rowHeight = kRowHeight;
  int y = top;
  if (count > 0) {
    const RECT rc = list.ItemRect(first, LVIR_BOUNDS);
    rowHeight = rc.bottom - rc.top;
    y = rc.top;
  }
  // A step of zero or less would keep the loop below from ending.
  if (rowHeight <= 0) return;
  // Lines lie on the last pixel of each row and go on below the last item: with the first row at
  // 30 and a height of 25, at 54, 79 and so on.
  for (y += rowHeight - 1; y < client.bottom; y += rowHeight) canvas.Line(client.left, y, client.right, y);
}

}  // namespace

void TesselCustomDrawItem(ui::ListView& list, ui::ListCustomDrawEvent& e) {
  NMLVCUSTOMDRAW* cd = e.draw;
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // Asks the control for the two later stages; without these flags neither rows nor grid would
      // be drawn here.
      e.result = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
      e.handled = true;
      return;
    case CDDS_ITEMPREPAINT: {
      const int item = static_cast<int>(cd->nmcd.dwItemSpec);
      TListViewExtraData* extra = FindExtraData(list.Handle());
      // Copies: a handler may replace the handlers while it runs.
      auto before = extra ? extra->FOnBeforeTesselCustomDrawItem : nullptr;
      if (before) before(list, item);
      // Looked up again, because the handler may have added or removed the record.
      extra = FindExtraData(list.Handle());
      DrawRow(list, item, cd->nmcd.hdc, extra);
      auto after = extra ? extra->FOnAfterTesselCustomDrawItem : nullptr;
      if (after) after(list, item);
      // The row is complete, so the control must not draw its own over it.
      e.result = CDRF_SKIPDEFAULT;
      e.handled = true;
      return;
    }
    case CDDS_POSTPAINT:
      // Runs after the rows, so the lines end up on top of their backgrounds.
      if (list.ExtendedStyle() & LVS_EX_GRIDLINES) DrawGrid(list, cd->nmcd.hdc);
      e.result = CDRF_DODEFAULT;
      e.handled = true;
      return;
    default: return;
  }
}

// --- resources ------------------------------------------------------------------------------

void LoadResources() {
  DrawCheckStrip();
  gRowImages = std::make_unique<ui::ImageList>(1, kRowHeight);
  // The new image list has not been measured yet, so the next styled list must fit it.
  gRowImagesFitted = false;
}

void FreeResources() noexcept {
  // Windows still alive would otherwise go on calling ExtraDataProc. Handles of windows already
  // gone are passed over.
  for (auto& [hwnd, data] : gExtraData)
    if (IsWindow(hwnd)) RemoveWindowSubclass(hwnd, &ExtraDataProc, kExtraDataSubclass);
  gExtraData.clear();
  gCheckStrip.Clear();
  gRowImages.reset();
}

// Null before LoadResources and after FreeResources. The first fitting can replace the list, so
// the handle should be fetched when needed and not stored before that.
HIMAGELIST RowHeightImages() noexcept { return gRowImages ? gRowImages->Handle() : nullptr; }

}  // namespace TTesselListView
