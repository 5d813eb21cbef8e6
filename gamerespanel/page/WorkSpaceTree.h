#pragma once
// The category tree of the page as data: roots with their group numbers, children with the
// index of their category. The window mirrors it node for node.
#include <string>
#include <string_view>
#include <vector>

// Group numbers of the roots (5 and 6 have no root in this page).
enum TTreeGroup : int {
  tgDownloading = 0,
  tgUpdatedToday = 1,
  tgNewlyAdded = 2,
  tgCloud = 3,
  tgDownloaded = 4,
  tgSlave = 5,
  tgGeek = 6,
  tgNotDownloaded = 7,
};

struct TTreeNodeData {
  std::wstring Text;
  int Data = 0;  // group for a root, category index for a child
  bool Expanded = false;
  std::vector<TTreeNodeData> Children;
};

class TTreeModel {
 public:
  // Root texts without counts.
  static constexpr const wchar_t* kDownloading = L"正在下载资源";
  static constexpr const wchar_t* kUpdatedToday = L"今日更新资源";
  static constexpr const wchar_t* kNewlyAdded = L"近期新增资源";
  static constexpr const wchar_t* kCloud = L"云端资源";
  static constexpr const wchar_t* kNotDownloaded = L"未下载资源";
  static constexpr const wchar_t* kDownloaded = L"已下载资源";

  // Rebuilds every node. With allCategories every root but the first gets cloudCategories as
  // children; without, only "已下载资源" gets localCategories.
  void Rebuild(bool allCategories, const std::vector<std::wstring>& cloudCategories,
               const std::vector<std::wstring>& localCategories);
  // Replaces the children of the five category roots.
  void SetCategoryChildren(const std::vector<std::wstring>& categories);
  // Writes a count: to the root found by prefix (or the first expanded root without one); with
  // child "AllZero" every child gets 0, "OtherZero" every child without a count, another text
  // the children that begin with it; without a child the root. False when nothing matched.
  bool SetTreeNodeCount(int count, std::wstring_view rootPrefix, std::wstring_view child);

  std::vector<TTreeNodeData>& Roots() { return roots_; }
  const std::vector<TTreeNodeData>& Roots() const { return roots_; }
  // Index of the root of a group, -1 when the group has none.
  int RootOfGroup(int group) const;
  int FirstExpandedRoot() const;

  // The text before the first "(".
  static std::wstring NodeName(std::wstring_view text);

 private:
  std::vector<TTreeNodeData> roots_;
};
