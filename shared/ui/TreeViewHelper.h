#pragma once
// Keeps a tree's selected node across a rebuild: the texts from the node up to the root are
// saved and found again level by level.
#include <functional>
#include <string>
#include <vector>

#include "ui/TreeView.h"

// Whether a saved text matches a node's text.
using TSameTextProc = std::function<bool(const std::wstring& savedText, const std::wstring& nodeText)>;

class TRestoreSelectNode {
 public:
  // Nothing happens for a null tree or one without a selected node: the earlier state stays.
  void Save(ui::TreeView* tree, bool expandSaved);
  // Selects the saved node again, and sets its expanded state when that was saved. Without a
  // proc texts match when equal without regard to case.
  void Restore(const TSameTextProc& proc = nullptr);
  bool Saved() const { return FTreeView.get() != nullptr && !FNodeTexts.empty(); }

 private:
  HTREEITEM FindNode(ui::TreeView& tree, const TSameTextProc& proc) const;

  // The tree may go first: its window handle is checked before every use.
  ui::ControlRef<ui::TreeView> FTreeView;
  std::vector<std::wstring> FNodeTexts;  // the selected node first, the root last
  bool FExpandSaved = false;
  bool FNodeExpanded = false;
};
