// The workspace page's tree mirror and its drawing, the download list's row drawing and the
// page's pictures.
#include <windowsx.h>

#include "untWorkSpace.h"
#include "base/UniqueHandle.h"
#include "ui/Canvas.h"
#include "ui/TesselVclStyle.h"

namespace {

// Colours are Windows colour values (blue in the high byte).
constexpr COLORREF kTreeSelectedColor = 16776180;
constexpr COLORREF kTreeRowColor = 16776958;
constexpr COLORREF kTreeLineHotColor = 13734215;
constexpr COLORREF kTreeLineColor = 15657444;
constexpr COLORREF kDownloadSelectedColor = 16767927;
// 15359 is 0x3BFF: red 255, green 59, blue 0, an orange red.
constexpr COLORREF kDownloadAlertColor = 15359;
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Pixels of this colour vanish in the row images, so no entry of kRowImageColors may equal it.
constexpr COLORREF kTransparent = RGB(0xFF, 0x00, 0xFF);
constexpr int kRowImageWidth = 24;
constexpr int kRowImageHeight = 25;
constexpr int kCellInset = 3;

// Row images by index: resource states 0-2, 4 for a resource in the download queue; download
// task states 0-11.
constexpr COLORREF kRowImageColors[] = {
    RGB(0xB0, 0xB0, 0xB0), RGB(0x3C, 0xB3, 0x4A), RGB(0xF0, 0x9A, 0x1E), RGB(0x8A, 0x8A, 0x8A),
    RGB(0x2D, 0x7F, 0xE0), RGB(0x2D, 0x7F, 0xE0), RGB(0x9B, 0x59, 0xB6), RGB(0x16, 0xA0, 0x85),
    RGB(0x7F, 0x8C, 0x8D), RGB(0x34, 0x98, 0xDB), RGB(0xE7, 0x4C, 0x3C), RGB(0xC0, 0x39, 0x2B),
};

// Packs a node's place in the model into one number. The child is stored plus one so that -1, the
// root itself, becomes 0: root 2 gives 131072 and its first child 131073. The child part has 16
// bits, so child may not exceed 65534. KeyRoot and KeyChild undo this.
LPARAM NodeKey(int root, int child) { return static_cast<LPARAM>((root << 16) | (child + 1)); }
int KeyRoot(LPARAM key) { return static_cast<int>(key >> 16); }
int KeyChild(LPARAM key) { return static_cast<int>(key & 0xFFFF) - 1; }

// Sets the node's height as a multiple of the tree's item height. The field exists only in the
// extended item structure, hence TVITEMEXW.
void SetNodeIntegral(HWND tree, HTREEITEM node, int units) {
  TVITEMEXW item{};
  item.mask = TVIF_HANDLE | TVIF_INTEGRAL;
  item.hItem = node;
  item.iIntegral = units;
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void SetNodeText(HWND tree, HTREEITEM node, const std::wstring& text) {
  // pszText is not const, so the message gets a writable copy. The control keeps its own text, and
  // the copy may go when the function ends.
  std::wstring copy = text;
  TVITEMW item{};
  item.mask = TVIF_HANDLE | TVIF_TEXT;
  item.hItem = node;
  item.pszText = copy.data();
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// Runs draw with a solid pen and brush of one colour selected.
template <typename F>
void DrawSolid(HDC dc, COLORREF color, F&& draw) {
  // The old brush and pen must be selected back before the function ends, because the two owners
  // then delete theirs, and a GDI object may not be deleted while a device context holds it.
  base::UniqueBrush brush(CreateSolidBrush(color));
  base::UniquePen pen(CreatePen(PS_SOLID, 1, color));
  const HGDIOBJ oldBrush = SelectObject(dc, brush.get());
  const HGDIOBJ oldPen = SelectObject(dc, pen.get());
  draw();
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

// The tree icons: 0 collapsed branch, 1 expanded branch, 2 selected root without children,
// 3 selected child.
void DrawTreeIcon(HDC dc, int icon, int x, int yCentre) {
  DrawSolid(dc, RGB(0x13, 0x45, 0x8C), [&] {
    if (icon >= 2) {
      // GDI leaves out the right and bottom edge, hence the + 1: radius 3 covers x + 1 to x + 7, a
      // dot 7 pixels wide centred on x + 4. The return below leaves only the lambda, so DrawSolid
      // still restores the context.
      const int r = icon == 2 ? 3 : 2;
      Ellipse(dc, x + 4 - r, yCentre - r, x + 4 + r + 1, yCentre + r + 1);
      return;
    }
    POINT pts[3];
    if (icon == 0) {
      // Points right for a collapsed branch; the other case points down for an expanded one.
      pts[0] = {x + 2, yCentre - 4}, pts[1] = {x + 6, yCentre}, pts[2] = {x + 2, yCentre + 4};
    } else {
      pts[0] = {x, yCentre - 2}, pts[1] = {x + 8, yCentre - 2}, pts[2] = {x + 4, yCentre + 2};
    }
    Polygon(dc, pts, 3);
  });
}

}  // namespace

void TfrmWorkSpace::CreateImages() {
  rowImages_.Create(kRowImageWidth, kRowImageHeight);
  // An image's index is its position in the colour table, because the pictures are added in that
  // order. The inner block closes the drawing context before the picture is handed to the list.
  for (COLORREF color : kRowImageColors) {
    ui::Picture picture(kRowImageWidth, kRowImageHeight, kTransparent);
    {
      ui::PictureDC pdc(picture);
      DrawSolid(pdc.dc(), color, [&] { Ellipse(pdc.dc(), 7, 8, 17, 18); });
    }
    picture.SetTransparentColor(kTransparent);
    rowImages_.Add(picture);
  }
  searchPicture_.Create(kRowImageWidth, kRowImageWidth, kWhite);
  {
    ui::PictureDC pdc(searchPicture_);
    ui::Canvas canvas(pdc.dc());
    canvas.SetPen(RGB(0x55, 0x55, 0x55), 2);
    canvas.SetBrushClear(true);
    // Ellipse is called on the device context directly and fills with whatever brush is selected
    // there. The null brush leaves just the ring of the magnifier.
    SelectObject(pdc.dc(), GetStockObject(NULL_BRUSH));
    Ellipse(pdc.dc(), 5, 5, 15, 15);
    canvas.Line(14, 14, 19, 19);
  }
}

void TfrmWorkSpace::TreeRebuilt() {
  mirroringTree_ = true;
  const HWND tree = tvLeft_.Handle();
  tvLeft_.BeginUpdate();
  tvLeft_.Clear();
  // Clear has destroyed the nodes, so the handles kept for them go too. Both tables are refilled
  // with the same indexes as the model's roots and children.
  rootNodes_.clear();
  childNodes_.clear();
  const auto& roots = model_->Tree().Roots();
  for (size_t r = 0; r < roots.size(); ++r) {
    HTREEITEM root = tvLeft_.AddNode(nullptr, roots[r].Text, NodeKey(static_cast<int>(r), -1));
    SetNodeIntegral(tree, root, 3);
    rootNodes_.push_back(root);
    std::vector<HTREEITEM> children;
    for (size_t c = 0; c < roots[r].Children.size(); ++c) {
      HTREEITEM child =
          tvLeft_.AddNode(root, roots[r].Children[c].Text, NodeKey(static_cast<int>(r), static_cast<int>(c)));
      SetNodeIntegral(tree, child, 2);
      children.push_back(child);
    }
    // A root without children also gets its empty entry, so childNodes_[r] exists for each root.
    childNodes_.push_back(std::move(children));
    // Expanding waits until the children are in, since a tree view does not expand a node that has
    // none.
    if (roots[r].Expanded) tvLeft_.Expand(root, true);
  }
  tvLeft_.EndUpdate();
  mirroringTree_ = false;
}

// Changes only the texts and branches that differ, so the nodes, and with them the selection,
// survive an update of captions.
void TfrmWorkSpace::TreeTextsChanged() {
  const auto& roots = model_->Tree().Roots();
  // A different shape than the tree shows: mirror it whole.
  bool sameShape = roots.size() == rootNodes_.size();
  // The root counts are compared first, and sameShape in the loop condition keeps childNodes_[r]
  // from being read when they differ.
  for (size_t r = 0; sameShape && r < roots.size(); ++r)
    sameShape = roots[r].Children.size() == childNodes_[r].size();
  if (!sameShape) {
    TreeRebuilt();
    return;
  }
  mirroringTree_ = true;
  const HWND tree = tvLeft_.Handle();
  for (size_t r = 0; r < roots.size(); ++r) {
    if (tvLeft_.NodeText(rootNodes_[r]) != roots[r].Text) SetNodeText(tree, rootNodes_[r], roots[r].Text);
    for (size_t c = 0; c < roots[r].Children.size(); ++c)
      if (tvLeft_.NodeText(childNodes_[r][c]) != roots[r].Children[c].Text)
        SetNodeText(tree, childNodes_[r][c], roots[r].Children[c].Text);
    // Roots without children are left out, as their expanded state cannot be brought in line with
    // the model.
    if (!childNodes_[r].empty() && tvLeft_.Expanded(rootNodes_[r]) != roots[r].Expanded)
      tvLeft_.Expand(rootNodes_[r], roots[r].Expanded);
  }
  mirroringTree_ = false;
}

// A negative child means the root itself. Indexes outside the mirrored tree answer null, which
// SelectTreeNode ignores.
HTREEITEM TfrmWorkSpace::NodeOf(int root, int child) const {
  if (root < 0 || root >= static_cast<int>(rootNodes_.size())) return nullptr;
  if (child < 0) return rootNodes_[static_cast<size_t>(root)];
  const auto& children = childNodes_[static_cast<size_t>(root)];
  return child < static_cast<int>(children.size()) ? children[static_cast<size_t>(child)] : nullptr;
}

void TfrmWorkSpace::SelectTreeNode(int root, int child) {
  if (HTREEITEM node = NodeOf(root, child)) {
    mirroringTree_ = true;
    tvLeft_.Select(node);
    mirroringTree_ = false;
  }
}

void TfrmWorkSpace::OnTreeMouseDown(ui::MouseEvent& e) {
  if (e.button != ui::MouseButton::Left) return;
  HTREEITEM node = tvLeft_.NodeAt(POINT{e.x, e.y});
  if (!node) return;
  const LPARAM key = tvLeft_.NodeValue(node);
  // The click only informs the model, which selects the node through SelectTreeNode of this view.
  // Clicks beside a node or with another button stay unhandled.
  model_->SelectTreeNode(KeyRoot(key), KeyChild(key), true);
  e.handled = true;
}

void TfrmWorkSpace::OnTreeCustomDraw(ui::TreeCustomDrawEvent& e) {
  NMTVCUSTOMDRAW* cd = e.draw;
  // Each stage asks for the next: the tree's prepaint requests item notices, an item's prepaint
  // requests its postpaint, and there the node is painted over the control's own drawing. Other
  // stages leave without setting handled.
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: e.result = CDRF_NOTIFYITEMDRAW; break;
    case CDDS_ITEMPREPAINT: e.result = CDRF_NOTIFYPOSTPAINT; break;
    case CDDS_ITEMPOSTPAINT:
      DrawTreeNode(cd);
      e.result = CDRF_DODEFAULT;
      break;
    default: return;
  }
  e.handled = true;
}

void TfrmWorkSpace::DrawTreeNode(NMTVCUSTOMDRAW* cd) {
  auto node = reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec);
  // The first rectangle spans the whole row, the second just the text. An empty one means that
  // there is nothing visible to draw.
  RECT row = tvLeft_.NodeRect(node, false);
  if (IsRectEmpty(&row)) return;
  RECT text = tvLeft_.NodeRect(node, true);
  const bool selected = tvLeft_.Selected() == node;
  const bool hot = (cd->nmcd.uItemState & CDIS_HOT) != 0;
  HDC dc = cd->nmcd.hdc;
  ui::Canvas canvas(dc);
  canvas.SetFont(tvLeft_.Font());
  canvas.FillRect(row, selected ? kTreeSelectedColor : kTreeRowColor);
  const bool hasChildren = tvLeft_.HasChildren(node);
  const bool isRoot = tvLeft_.ParentNode(node) == nullptr;
  int icon = -1;
  if (hasChildren)
    icon = tvLeft_.Expanded(node) ? 1 : 0;
  else if (selected)
    icon = isRoot ? 2 : 3;
  const int yCentre = (row.top + row.bottom) / 2;
  // The icon is 8 pixels wide, so it ends 9 pixels before the text rectangle.
  if (icon >= 0) DrawTreeIcon(dc, icon, text.left - 17, yCentre);
  // The text 2 pixels right of its rectangle, centred by the height of "Wq国".
  const std::wstring caption = tvLeft_.NodeText(node);
  // A fixed sample gives each row the same text height whatever its caption, so the captions line
  // up. With a centre of 20 and a height of 16 the text runs from 12 to 28.
  const int textHeight = canvas.TextHeight(L"Wq国");
  RECT out{text.left + 2, yCentre - textHeight / 2, row.right, yCentre - textHeight / 2 + textHeight};
  canvas.SetFontColor(kBlack);
  canvas.SetBrushClear(true);
  canvas.DrawText(caption, out, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  canvas.SetBrushClear(false);
  // The line is 2 pixels high for a selected or hot row and 1 pixel otherwise, with the same lower
  // edge.
  if (selected || hot)
    canvas.FillRect(RECT{row.left, row.bottom - 4, row.right, row.bottom - 2}, kTreeLineHotColor);
  else
    canvas.FillRect(RECT{row.left, row.bottom - 3, row.right, row.bottom - 2}, kTreeLineColor);
}

void TfrmWorkSpace::OnDownloadCustomDraw(ui::ListCustomDrawEvent& e) {
  NMLVCUSTOMDRAW* cd = e.draw;
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: e.result = CDRF_NOTIFYITEMDRAW; break;
    case CDDS_ITEMPREPAINT:
      DrawDownloadRow(cd->nmcd.hdc, static_cast<int>(cd->nmcd.dwItemSpec));
      // The row is already drawn in full, so the control must not paint its own version over it.
      e.result = CDRF_SKIPDEFAULT;
      break;
    default: return;
  }
  e.handled = true;
}

// One download row: the background by selection, then each column in its own rectangle.
void TfrmWorkSpace::DrawDownloadRow(HDC dc, int item) {
  ui::ListView& lv = List(TPageList::Download);
  const TDownloadTask* task = model_->DownloadRow(item);
  RECT bounds = lv.ItemRect(item, LVIR_BOUNDS);
  ui::Canvas canvas(dc);
  canvas.SetFont(lv.Font());
  canvas.FillRect(bounds, lv.Selected(item) ? kDownloadSelectedColor : kWhite);
  // A row whose task is gone still gets its background, which wipes what was drawn there before.
  if (!task) return;
  // Starts at the row's own left edge, which moves with horizontal scrolling, and grows by each
  // column's width.
  int left = bounds.left;
  const int columns = lv.ColumnCount();
  for (int column = 0; column < columns; ++column) {
    const int width = lv.ColumnWidth(column);
    RECT cell{left, bounds.top, left + width, bounds.bottom};
    left += width;
    const std::wstring caption = lv.ColumnCaption(column);
    if (caption == col::Progress) {
      RECT bar{cell.left + kCellInset, cell.top + 4, cell.right - kCellInset, cell.bottom - 4};
      // Without a known size or any progress the cell stays blank, so the bar is not given a zero
      // total.
      if (task->Size > 0 && task->Done > 0) DrawProgressBar(canvas, bar, task->Done, task->Size);
      continue;
    }
    RECT textRect{cell.left + kCellInset, cell.top, cell.right - kCellInset, cell.bottom};
    if (column == 0) {
      const int image = model_->RowImage(TPageList::Download, item);
      if (image >= 0 && image < rowImages_.Count())
        rowImages_.Draw(dc, image, textRect.left, cell.top + (cell.bottom - cell.top - rowImages_.Height()) / 2);
      // The text moves 26 pixels right even when no image was drawn, which keeps the first column
      // aligned.
      textRect.left += rowImages_.Width() + 2;
    }
    const bool alert = caption == col::Status && (task->State == 4 || task->State == 10 || task->State == 11);
    canvas.SetFontColor(alert ? kDownloadAlertColor : kBlack);
    UINT align = DT_LEFT;
    switch (lv.ColumnAlign(column)) {
      case LVCFMT_RIGHT: align = DT_RIGHT; break;
      case LVCFMT_CENTER: align = DT_CENTER; break;
      default: break;
    }
    // The cell is looked up by caption, not by column number, so columns may be added, removed or
    // moved without changes here.
    const std::wstring text = model_->CellText(TPageList::Download, item, caption);
    canvas.SetBrushClear(true);
    canvas.DrawText(text, textRect, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    canvas.SetBrushClear(false);
  }
}
