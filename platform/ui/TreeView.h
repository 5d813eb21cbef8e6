#pragma once
// Tree view over SysTreeView32: nodes with text and a value, selection, expansion and the
// custom-draw hook.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "Control.h"

namespace ui {

struct TreeCustomDrawEvent {
  NMTVCUSTOMDRAW* draw = nullptr;
  LRESULT result = CDRF_DODEFAULT;
  bool handled = false;
};

class TreeView : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    bool lines = true;
  };
  void Create(const CreateArgs& args);

  HTREEITEM AddNode(HTREEITEM parent, std::wstring_view text, LPARAM value = 0);
  void Clear();
  int Count() const;
  std::wstring NodeText(HTREEITEM node) const;
  LPARAM NodeValue(HTREEITEM node) const;
  HTREEITEM ParentNode(HTREEITEM node) const;
  // The first child of a node; the first top-level node for nullptr.
  HTREEITEM FirstChild(HTREEITEM node) const;
  HTREEITEM NextSibling(HTREEITEM node) const;
  bool HasChildren(HTREEITEM node) const;
  void Expand(HTREEITEM node, bool expand = true);
  bool Expanded(HTREEITEM node) const;
  void Select(HTREEITEM node);
  HTREEITEM Selected() const;
  // The node's whole row, or only its text with textOnly; empty when the node is not shown.
  RECT NodeRect(HTREEITEM node, bool textOnly) const;
  HTREEITEM NodeAt(POINT client) const;
  int Level(HTREEITEM node) const;  // 0 for top-level nodes
  void SetItemHeight(int height);
  void SetDoubleBuffered(bool on) override;
  DWORD ExtendedStyle() const;
  // Stops and restarts painting around a batch of changes.
  void BeginUpdate();
  void EndUpdate();

  std::function<void(HTREEITEM node)> onSelect;
  std::function<void(TreeCustomDrawEvent&)> onCustomDraw;

  bool OnNotify(NMHDR* hdr, LRESULT& result) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  int updateDepth_ = 0;
  bool selfBuffered_ = false;  // the control ignores TVS_EX_DOUBLEBUFFER: the wrapper buffers
};

}  // namespace ui
