#include "TreeViewHelper.h"

#include "LogDebug.h"
#include "base/Text.h"

void TRestoreSelectNode::Save(ui::TreeView* tree, bool expandSaved) {
  if (!tree || !tree->Handle()) return;
  HTREEITEM node = tree->Selected();
  if (!node) return;
  FTreeView = tree;
  FExpandSaved = expandSaved;
  FNodeExpanded = tree->Expanded(node);
  FNodeTexts.clear();
  for (HTREEITEM n = node; n; n = tree->ParentNode(n)) FNodeTexts.push_back(tree->NodeText(n));
}

HTREEITEM TRestoreSelectNode::FindNode(const TSameTextProc& proc) const {
  HTREEITEM found = nullptr;
  const int levels = static_cast<int>(FNodeTexts.size());
  for (int level = 0; level < levels; ++level) {
    const std::wstring& saved = FNodeTexts[static_cast<size_t>(levels - 1 - level)];
    if (saved.empty()) return nullptr;
    HTREEITEM match = nullptr;
    for (HTREEITEM n = FTreeView->FirstChild(found); n; n = FTreeView->NextSibling(n)) {
      const std::wstring text = FTreeView->NodeText(n);
      if (proc ? proc(saved, text) : base::SameText(saved, text)) {
        Trace(L"FindNode: [%d]%s.", level, text);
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
  if (!Saved() || !FTreeView->Handle()) return;
  FTreeView->BeginUpdate();
  if (HTREEITEM node = FindNode(proc)) {
    FTreeView->Select(node);
    if (FExpandSaved) FTreeView->Expand(node, FNodeExpanded);
  }
  FTreeView->EndUpdate();
}
