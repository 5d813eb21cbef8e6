/*
 * Drives a native tree control through window messages; nodes are the control's own handles, and
 * their text and values live in the control. Besides the callbacks, the object keeps only the
 * nesting depth of updates and whether it has to buffer painting itself. Notifications arrive in
 * OnNotify and go on to the callbacks, while HandleMessage takes over painting only after
 * SetDoubleBuffered has found that the control did not accept the buffering style. Create comes
 * first, since the other methods send to its window.
 */
#include "TreeView.h"

#include "Gdi.h"

namespace ui {

void TreeView::Create(const CreateArgs& args) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_SHOWSELALWAYS;
  if (args.lines) style |= TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS;
  CreateNative(WC_TREEVIEWW, args.parent, style, WS_EX_CLIENTEDGE, args.bounds);
}

HTREEITEM TreeView::AddNode(HTREEITEM parent, std::wstring_view text, LPARAM value) {
  // A string_view need not end in a null, which pszText requires, so the text is copied; the
  // control makes its own copy before the call returns.
  std::wstring copy(text);
  TVINSERTSTRUCTW ins{};
  // A null parent makes a top-level node, and TVI_LAST keeps siblings in the order they were
  // added.
  ins.hParent = parent ? parent : TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.pszText = copy.data();
  ins.item.lParam = value;
  return reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

void TreeView::Clear() { SendMessageW(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)); }
int TreeView::Count() const { return static_cast<int>(SendMessageW(Handle(), TVM_GETCOUNT, 0, 0)); }

std::wstring TreeView::NodeText(HTREEITEM node) const {
  // Room for 1023 characters and the terminator; a failed query gives an empty string.
  wchar_t buf[1024] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = node;
  item.pszText = buf;
  item.cchTextMax = 1024;
  if (!SendMessageW(Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return {};
  return buf;
}

LPARAM TreeView::NodeValue(HTREEITEM node) const {
  TVITEMW item{};
  item.mask = TVIF_PARAM;
  item.hItem = node;
  // Zero is also the default value of AddNode, so it does not tell a failed query from a node
  // stored with 0.
  return SendMessageW(Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
}

HTREEITEM TreeView::ParentNode(HTREEITEM node) const {
  return reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(node)));
}
HTREEITEM TreeView::FirstChild(HTREEITEM node) const {
  if (!node) return reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_ROOT, 0));
  return reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(node)));
}
HTREEITEM TreeView::NextSibling(HTREEITEM node) const {
  return reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(node)));
}
// Without the null check, FirstChild(nullptr) would return the first top-level node and the answer
// would be true.
bool TreeView::HasChildren(HTREEITEM node) const { return node && FirstChild(node) != nullptr; }
bool TreeView::Expanded(HTREEITEM node) const {
  return SendMessageW(Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(node), TVIS_EXPANDED) & TVIS_EXPANDED;
}
RECT TreeView::NodeRect(HTREEITEM node, bool textOnly) const {
  // The message reads the node handle from the same memory it fills with the rectangle, so the
  // handle is written over the start of rc. After a failure rc still holds those handle bytes,
  // hence the fresh RECT.
  RECT rc{};
  *reinterpret_cast<HTREEITEM*>(&rc) = node;
  if (!SendMessageW(Handle(), TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&rc))) return RECT{};
  return rc;
}
HTREEITEM TreeView::NodeAt(POINT client) const {
  TVHITTESTINFO info{};
  info.pt = client;
  // Only the node is returned, null when the point hits none; which part of the row was hit stays
  // in info.flags and is dropped.
  return reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}
int TreeView::Level(HTREEITEM node) const {
  int level = 0;
  // Climbs to the root: a top-level node has no parent and gives 0, its child gives 1.
  for (HTREEITEM p = ParentNode(node); p; p = ParentNode(p)) ++level;
  return level;
}
void TreeView::SetItemHeight(int height) { SendMessageW(Handle(), TVM_SETITEMHEIGHT, height, 0); }
void TreeView::BeginUpdate() {
  // Calls nest, and only the outermost pair touches the redraw flag. After two BeginUpdate calls
  // the first EndUpdate leaves depth 1 and painting off; the second turns it on.
  if (updateDepth_++ == 0) SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
}
void TreeView::EndUpdate() {
  // A surplus EndUpdate is ignored, so the depth never goes below zero.
  if (updateDepth_ == 0 || --updateDepth_ > 0) return;
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  // Changes made with redraw off were not painted, so the whole window is marked for repainting.
  InvalidateRect(Handle(), nullptr, TRUE);
}
void TreeView::Expand(HTREEITEM node, bool expand) {
  SendMessageW(Handle(), TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(node));
}
// The control reports the change while this call runs, so onSelect can fire before Select returns.
void TreeView::Select(HTREEITEM node) { SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node)); }
HTREEITEM TreeView::Selected() const {
  return reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_CARET, 0));
}

// False means the notification was not handled here and leaves result untouched. For custom draw
// the callback must set handled as well, otherwise its result is discarded; to be asked about
// single nodes it has to return CDRF_NOTIFYITEMDRAW at the first stage.
bool TreeView::OnNotify(NMHDR* hdr, LRESULT& result) {
  switch (hdr->code) {
    case TVN_SELCHANGEDW:
      if (!onSelect) return false;
      onSelect(reinterpret_cast<NMTREEVIEWW*>(hdr)->itemNew.hItem);
      return true;
    case NM_CUSTOMDRAW: {
      if (!onCustomDraw) return false;
      TreeCustomDrawEvent e{reinterpret_cast<NMTVCUSTOMDRAW*>(hdr)};
      onCustomDraw(e);
      if (!e.handled) return false;
      result = e.result;
      return true;
    }
    default: return false;
  }
}

void TreeView::SetDoubleBuffered(bool on) {
  Control::SetDoubleBuffered(on);
  SendMessageW(Handle(), TVM_SETEXTENDEDSTYLE, TVS_EX_DOUBLEBUFFER, on ? TVS_EX_DOUBLEBUFFER : 0);
  // Older tree controls do not know the style; they still paint into a DC handed to WM_PAINT.
  selfBuffered_ = on && !(ExtendedStyle() & TVS_EX_DOUBLEBUFFER);
}

LRESULT TreeView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (selfBuffered_) {
    if (msg == WM_ERASEBKGND) return 1;  // erased inside the buffer
    // A nonzero wp is a DC supplied by the caller, who wants the picture there, so no second
    // buffer is made.
    if (msg == WM_PAINT && !wp) {
      PaintScope ps(Handle());
      if (IsRectEmpty(&ps.area())) return 0;
      // Declared after ps and therefore destroyed before it, while the paint DC still exists.
      BufferedPaint buffer(ps.dc(), ps.area());
      // The ordinary erase was swallowed above, so the background goes into the buffer first and
      // the nodes over it. DefaultProc is called directly, which keeps these messages from coming
      // back through this method.
      DefaultProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(buffer.dc()), 0);
      DefaultProc(WM_PAINT, reinterpret_cast<WPARAM>(buffer.dc()), 0);
      return 0;
    }
  }
  return Control::HandleMessage(msg, wp, lp);
}

DWORD TreeView::ExtendedStyle() const { return static_cast<DWORD>(SendMessageW(Handle(), TVM_GETEXTENDEDSTYLE, 0, 0)); }

}  // namespace ui
