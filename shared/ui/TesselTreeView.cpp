/*
 * Restyles native tree views by layering on the control. SetTesselStyle strips the standard
 * decorations, sets the indent image list, hooks the window procedure through TreeViewRegistry and
 * attaches a custom-draw handler. Painting runs after each node's default paint and covers it with
 * the house row, arrow, text and underline, while NewWndFunc answers tooltip and label-edit
 * notifications. The arrows and the image list are shared by the styled trees, so LoadResources
 * has to run before SetTesselStyle for a tree to get its indent. Painting and tooltip measuring
 * both use TextPosAdjust, so they agree on where the text lies.
 */
#include "TesselTreeView.h"

#include <commctrl.h>

#include <array>
#include <memory>
#include <string>

#include "LogDebug.h"
#include "base/UniqueHandle.h"
#include "ui/Canvas.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"
#include "ui/Picture.h"
#include "ui/ThemeStyle.h"

namespace TTesselTreeView {
namespace {

// Must differ from every arrow colour below: pixels of this colour are left out when the picture
// is drawn.
constexpr COLORREF kArrowKey = RGB(255, 0, 255);
// Indexed by the result of GetIconIndex. Painting skips a picture that is still empty.
std::array<ui::Picture, 4> gArrows;
// An empty image list of the arrows' column: it moves every node's text right, which leaves room
// for the arrow drawn left of the text. Trees never free their image lists.
std::unique_ptr<ui::ImageList> gIndentImages;

// 0 collapsed branch (pointing right), 1 expanded branch (pointing down), 2 selected top-level
// leaf, 3 selected deeper leaf.
void DrawArrows() {
  // Triangle corners in picture pixels, so they must stay within 0 to kArrowSize - 1.
  const POINT shapes[4][3] = {
      {{3, 1}, {7, 5}, {3, 9}},
      {{1, 3}, {9, 3}, {5, 7}},
      {{2, 1}, {7, 5}, {2, 9}},
      {{3, 3}, {6, 5}, {3, 7}},
  };
  const COLORREF colors[4] = {RGB(0x66, 0x66, 0x66), RGB(0x13, 0x45, 0x8C), RGB(0x13, 0x45, 0x8C), RGB(0x13, 0x45, 0x8C)};
  for (int i = 0; i < 4; ++i) {
    gArrows[i].Create(kArrowSize, kArrowSize, kArrowKey);
    ui::PictureDC dc(gArrows[i]);
    base::UniqueBrush brush(CreateSolidBrush(colors[i]));
    base::UniquePen pen(CreatePen(PS_SOLID, 1, colors[i]));
    // Declared after brush and pen and so destroyed before them: a GDI object must be out of the
    // DC when it is deleted.
    ui::SelectGuard b(dc.dc(), brush.get());
    ui::SelectGuard p(dc.dc(), pen.get());
    Polygon(dc.dc(), shapes[i], 3);
    gArrows[i].SetTransparentColor(kArrowKey);
  }
}

}  // namespace

// The font to measure with must already be selected into dc. With top 0, bottom 20 and a text
// height of 14, top becomes 3 and bottom 17; the width stays as it was.
void TextPosAdjust(HDC dc, RECT& rect) {
  SIZE size{};
  GetTextExtentPoint32W(dc, L"Wq国", 3, &size);
  OffsetRect(&rect, 2, 0);
  rect.top += (rect.bottom - rect.top - size.cy) / 2;
  rect.bottom = rect.top + size.cy;
}

// A branch gets its arrow whether selected or not, a leaf only when selected. Check for -1 before
// using the result as an index.
int GetIconIndex(ui::TreeView& tree, HTREEITEM node, bool selected) {
  if (tree.HasChildren(node)) return tree.Expanded(node) ? 1 : 0;
  if (!selected) return -1;
  return tree.ParentNode(node) ? 3 : 2;
}

namespace {

// The text rectangle as the house draws it, measured with the tree's font.
RECT AdjustedTextRect(ui::TreeView& tree, HTREEITEM node) {
  RECT rc = tree.NodeRect(node, true);
  ui::WindowDC dc(tree.Handle());
  ui::SelectGuard font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(tree.Handle(), WM_GETFONT, 0, 0)));
  TextPosAdjust(dc.get(), rc);
  return rc;
}

// Returns true when the tip is answered here, false to leave it to the old procedure.
bool OnToolTipText(ui::TreeView& tree, TMessage& message, TWncProcReplaceForHelper::TReplaceData& data) {
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(message.LParam);
  if (!(info->uFlags & TTF_IDISHWND) || reinterpret_cast<HWND>(info->hdr.idFrom) != tree.Handle()) return false;
  POINT pt;
  GetCursorPos(&pt);
  ScreenToClient(tree.Handle(), &pt);
  HTREEITEM node = tree.NodeAt(pt);
  const std::wstring text = node ? tree.NodeText(node) : std::wstring();
  // An empty text keeps the tooltip from appearing.
  if (text.empty()) {
    info->szText[0] = 0;
    info->lpszText = info->szText;
    message.Result = 0;
    return true;
  }
  RECT textRc = AdjustedTextRect(tree, node);
  const RECT row = tree.NodeRect(node, false);
  // Only a text that sticks out of its row is answered here: with a row ending at 200, a text
  // ending at 230 gets the tip.
  if (textRc.left >= row.left && textRc.right <= row.right) return false;
  // 79 characters and the terminator just fill the 80 characters of szText; longer texts are cut.
  const size_t n = std::min<size_t>(text.size(), kMaxTipText);
  text.copy(info->szText, n);
  info->szText[n] = 0;
  info->lpszText = info->szText;
  // The tip is positioned in screen coordinates, and TTM_ADJUSTRECT then widens the text rectangle
  // by the tip's own margins.
  MapWindowPoints(tree.Handle(), nullptr, reinterpret_cast<POINT*>(&textRc), 2);
  SendMessageW(info->hdr.hwndFrom, TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&textRc));
  SetWindowPos(info->hdr.hwndFrom, nullptr, textRc.left, textRc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  message.Result = 0;
  return true;
}

}  // namespace

bool NewWndFunc(TMessage& message, TWncProcReplaceForHelper::TReplaceData& data) {
  if (message.Msg != WM_NOTIFY || !message.LParam) return false;
  auto* tree = dynamic_cast<ui::TreeView*>(data.FControl);
  if (!tree) return false;
  const auto* hdr = reinterpret_cast<NMHDR*>(message.LParam);
  switch (hdr->code) {
    case TTN_GETDISPINFOW: return OnToolTipText(*tree, message, data);
    case TVN_BEGINLABELEDITW:
      // A nonzero answer cancels the edit, so only a permitted edit is traced. Returning true
      // keeps the old procedure from running twice.
      message.Result = data.CallOldProc(message);
      if (message.Result == 0) Trace(L"EditTreeItem!");
      return true;
    default: return false;
  }
}

// Each stage has to ask for the next: without the two notify results the post-paint stage, where
// all drawing happens, would never arrive.
void TesselAdvancedCustomDrawItem(ui::TreeView& tree, ui::TreeCustomDrawEvent& e) {
  NMTVCUSTOMDRAW* cd = e.draw;
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: e.result = CDRF_NOTIFYITEMDRAW; break;
    case CDDS_ITEMPREPAINT: e.result = CDRF_NOTIFYPOSTPAINT; break;
    case CDDS_ITEMPOSTPAINT: {
      auto node = reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec);
      RECT row = tree.NodeRect(node, false);
      if (IsRectEmpty(&row)) break;
      RECT text = tree.NodeRect(node, true);
      const UINT state = static_cast<UINT>(SendMessageW(tree.Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(node), TVIS_SELECTED));
      const bool selected = (state & TVIS_SELECTED) || (cd->nmcd.uItemState & CDIS_SELECTED);
      const bool hot = cd->nmcd.uItemState & CDIS_HOT;
      HDC dc = cd->nmcd.hdc;
      const ui::ThemeStyle& style = ui::ActiveStyle();
      ui::Canvas canvas(dc);
      canvas.SetFont(reinterpret_cast<HFONT>(SendMessageW(tree.Handle(), WM_GETFONT, 0, 0)));
      // Wipes out the default paint of the row, so everything else has to be drawn after it.
      canvas.FillRect(row, selected ? kSelectedRowColor : style.TreeRowColor);
      const int icon = GetIconIndex(tree, node, selected);
      // Uses text.left before TextPosAdjust moves it: the 10-pixel arrow starts 15 pixels left of
      // the text, leaving a gap of 5.
      if (icon >= 0 && !gArrows[icon].Empty())
        gArrows[icon].Draw(dc, text.left - 15, row.top + (row.bottom - row.top - kArrowSize) / 2);
      TextPosAdjust(dc, text);
      canvas.SetFontColor(IsWindowEnabled(tree.Handle()) ? style.WindowTextColor : style.ListGridColor);
      canvas.SetBrushClear(true);
      const std::wstring caption = tree.NodeText(node);
      RECT out{text.left, text.top, row.right, text.bottom};
      canvas.DrawText(caption, out, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
      canvas.SetBrushClear(false);
      // A selected or hot row gets a line two pixels high, the others one pixel.
      if (selected || hot)
        canvas.FillRect(RECT{-1, row.bottom - 2, row.right, row.bottom}, style.TreeUnderlineColor);
      else
        canvas.FillRect(RECT{-1, row.bottom - 1, row.right, row.bottom}, style.ListGridColor);
      e.result = CDRF_DODEFAULT;
      break;
    }
    default: return;
  }
  e.handled = true;
}

// May be called again for the same tree: an image list, a registry entry or a custom-draw handler
// already present is kept.
void SetTesselStyle(ui::TreeView& tree) {
  HWND hwnd = tree.Handle();
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  style &= ~(TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_EDITLABELS | TVS_INFOTIP);
  SetWindowLongW(hwnd, GWL_STYLE, style | TVS_TRACKSELECT | WS_BORDER);
  SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
  // Windows caches the frame, so the changed border styles take effect only with SWP_FRAMECHANGED.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (gIndentImages && !SendMessageW(hwnd, TVM_GETIMAGELIST, TVSIL_NORMAL, 0))
    SendMessageW(hwnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(gIndentImages->Handle()));
  TreeViewRegistry().ReplaceWndProc(tree, 0, &NewWndFunc);
  if (!tree.onCustomDraw)
    tree.onCustomDraw = [&tree](ui::TreeCustomDrawEvent& e) { TesselAdvancedCustomDrawItem(tree, e); };
  InvalidateRect(hwnd, nullptr, TRUE);
}

void LoadResources() {
  DrawArrows();
  gIndentImages = std::make_unique<ui::ImageList>(16, 1);
}

// Trees hold the image list only by handle. A tree styled after this gets no indent until
// LoadResources runs again.
void FreeResources() noexcept {
  for (ui::Picture& p : gArrows) p.Clear();
  gIndentImages.reset();
}

}  // namespace TTesselTreeView
