/*
 * Records the selected node as a path of texts and walks that path down the rebuilt tree to select
 * the node again. Save has to run before the tree is cleared and Restore after it is filled, since
 * only texts are kept, not node handles.
 */
#include "TreeViewHelper.h"

#include "LogDebug.h"
#include "base/Text.h"

void TRestoreSelectNode::Save(ui::TreeView* tree, bool expandSaved) {
  if (!tree || !tree->Handle()) return;
  HTREEITEM node = tree->Selected();
  if (!node) return;
  FTreeView = ui::ControlRef<ui::TreeView>(tree);
  FExpandSaved = expandSaved;
  FNodeExpanded = tree->Expanded(node);
  FNodeTexts.clear();
  for (HTREEITEM n = node; n; n = tree->ParentNode(n)) FNodeTexts.push_back(tree->NodeText(n));
}

HTREEITEM TRestoreSelectNode::FindNode(ui::TreeView& tree, const TSameTextProc& proc) const {
  HTREEITEM found = nullptr;
  const int levels = static_cast<int>(FNodeTexts.size());
  for (int level = 0; level < levels; ++level) {
    // The path is stored leaf first, so it is read backwards: with three levels, level 0 reads
    // index 2, the root.
    const std::wstring& saved = FNodeTexts[static_cast<size_t>(levels - 1 - level)];
    if (saved.empty()) return nullptr;
    HTREEITEM match = nullptr;
    for (HTREEITEM n = tree.FirstChild(found); n; n = tree.NextSibling(n)) {
      const std::wstring text = tree.NodeText(n);
      if (proc ? proc(saved, text) : base::SameText(saved, text)) {
        Trace(L"FindNode: [%d]%s.", level, text);
        // The first matching sibling wins and the search never backs up, so among equal texts a
        // later branch is not tried.
        match = n;
        break;
      }
    }
    if (!match) return nullptr;
    found = match;
  }
  return found;
}

void TRestoreSelectNode::Restore(const TSameTextProc& proc) {
  ui::TreeView* tree = FTreeView.get();
  if (!tree || FNodeTexts.empty()) return;
  tree->BeginUpdate();
  // A missing level gives null, and then neither selection nor expansion is touched.
  if (HTREEITEM node = FindNode(*tree, proc)) {
    tree->Select(node);
    if (FExpandSaved) tree->Expand(node, FNodeExpanded);
  }
  tree->EndUpdate();
}
