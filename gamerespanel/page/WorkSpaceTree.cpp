/*
 * Keeps the category tree as plain data and writes the counts into the node texts as a "(n)"
 * suffix. The count has no field of its own, so lookups strip the suffix or match by prefix.
 * Rebuild must run first, because the other methods work on the roots it creates.
 */
#include "WorkSpaceTree.h"

#include "base/Text.h"

namespace {

std::wstring WithCount(std::wstring_view text, int count) {
  // Strips an old count first, so repeated updates replace it: "A(5)" with 7 becomes "A(7)".
  return TTreeModel::NodeName(text) + L"(" + std::to_wstring(count) + L")";
}

std::vector<TTreeNodeData> ChildrenOf(const std::vector<std::wstring>& categories) {
  std::vector<TTreeNodeData> children;
  for (std::size_t i = 0; i < categories.size(); ++i)
    children.push_back(TTreeNodeData{categories[i], static_cast<int>(i), false, {}});
  return children;
}

}  // namespace

std::wstring TTreeModel::NodeName(std::wstring_view text) {
  return std::wstring(text.substr(0, text.find(L'(')));
}

void TTreeModel::Rebuild(bool allCategories, const std::vector<std::wstring>& cloudCategories,
                         const std::vector<std::wstring>& localCategories) {
  // The order matters: the first root stays without children, and back() below must be the
  // downloaded root. Counts and expanded states are lost here.
  roots_ = {{kDownloading, tgDownloading, false, {}}, {kUpdatedToday, tgUpdatedToday, false, {}},
            {kNewlyAdded, tgNewlyAdded, false, {}},   {kCloud, tgCloud, false, {}},
            {kNotDownloaded, tgNotDownloaded, false, {}}, {kDownloaded, tgDownloaded, false, {}}};
  if (allCategories) {
    for (std::size_t i = 1; i < roots_.size(); ++i) roots_[i].Children = ChildrenOf(cloudCategories);
  } else {
    roots_.back().Children = ChildrenOf(localCategories);
  }
}

void TTreeModel::SetCategoryChildren(const std::vector<std::wstring>& categories) {
  for (TTreeNodeData& root : roots_)
    if (root.Data != tgDownloading) root.Children = ChildrenOf(categories);
}

// Group numbers are not positions: tgDownloaded is 4 but its root has index 5.
int TTreeModel::RootOfGroup(int group) const {
  for (std::size_t i = 0; i < roots_.size(); ++i)
    if (roots_[i].Data == group) return static_cast<int>(i);
  return -1;
}

int TTreeModel::FirstExpandedRoot() const {
  for (std::size_t i = 0; i < roots_.size(); ++i)
    if (roots_[i].Expanded) return static_cast<int>(i);
  return -1;
}

bool TTreeModel::SetTreeNodeCount(int count, std::wstring_view rootPrefix, std::wstring_view child) {
  TTreeNodeData* root = nullptr;
  if (rootPrefix.empty()) {
    const int i = FirstExpandedRoot();
    if (i >= 0) root = &roots_[i];
  } else {
    for (TTreeNodeData& r : roots_)
      if (base::StartsText(rootPrefix, r.Text)) {
        root = &r;
        break;
      }
  }
  if (!root) return false;
  if (child.empty()) {
    root->Text = WithCount(root->Text, count);
    return true;
  }
  bool any = false;
  for (TTreeNodeData& c : root->Children) {
    // Both keywords ignore count. "OtherZero" fills only texts without "(", so "A(3)" and "B"
    // become "A(3)" and "B(0)"; older counts survive it unless "AllZero" or new children cleared
    // them before.
    if (child == L"AllZero" || (child == L"OtherZero" && c.Text.find(L'(') == std::wstring::npos)) {
      c.Text = WithCount(c.Text, 0);
      any = true;
    } else if (child != L"OtherZero" && base::SameText(NodeName(c.Text), child)) {
      // The whole category: a category whose name begins with another's keeps its own count.
      c.Text = WithCount(c.Text, count);
      any = true;
    }
  }
  return any;
}
