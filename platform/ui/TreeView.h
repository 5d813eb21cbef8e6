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
  HTREEITEM FirstChild(HTREEITEM node) const;
  void Expand(HTREEITEM node, bool expand = true);
  void Select(HTREEITEM node);
  HTREEITEM Selected() const;

  std::function<void(HTREEITEM node)> onSelect;
  std::function<void(TreeCustomDrawEvent&)> onCustomDraw;

  bool OnNotify(NMHDR* hdr, LRESULT& result) override;
};

}  // namespace ui
