#pragma once
// Reading and clicking the resource page's windows from outside, with window messages only, as
// a host or a user would: the tree's nodes, the lists, the status bar.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ListViewProbe.h"

namespace page_probe {

inline bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (cond()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

inline void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

// Child windows of a class, in creation order.
struct ChildSearch {
  const wchar_t* cls;
  std::vector<HWND> found;
};

inline BOOL CALLBACK CollectChild(HWND hwnd, LPARAM p) {
  auto* c = reinterpret_cast<ChildSearch*>(p);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (lstrcmpiW(cls, c->cls) == 0) c->found.push_back(hwnd);
  return TRUE;
}

inline std::vector<HWND> Children(HWND parent, const wchar_t* className) {
  ChildSearch search{className, {}};
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline HWND Tree(HWND page) {
  auto trees = Children(page, WC_TREEVIEWW);
  return trees.empty() ? nullptr : trees.front();
}

// The workspace page: the window that holds the tree.
inline HWND WorkSpace(HWND outer) {
  HWND tree = Tree(outer);
  return tree ? GetParent(tree) : nullptr;
}

// The lists in tab order: download, cloud, editor, slave, geek (found by their window texts).
inline std::vector<HWND> Lists(HWND page) {
  static const wchar_t* const names[] = {L"rzlvDownload", L"rzlvCloudRes", L"rzlvGameEditor", L"lvSlaveServer",
                                         L"rzlvGeekRes"};
  const std::vector<HWND> all = Children(page, WC_LISTVIEWW);
  std::vector<HWND> lists;
  for (const wchar_t* name : names)
    for (HWND list : all) {
      wchar_t text[32] = {};
      GetWindowTextW(list, text, 32);
      if (lstrcmpW(text, name) == 0) lists.push_back(list);
    }
  return lists;
}

inline std::vector<std::wstring> Columns(HWND list) {
  std::vector<std::wstring> captions;
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int n = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t text[64] = {};
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = text;
    c.cchTextMax = 64;
    SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&c));
    captions.push_back(text);
  }
  return captions;
}

inline int ColumnWidth(HWND list, int column) {
  return static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
}

inline std::wstring NodeText(HWND tree, HTREEITEM node) {
  wchar_t text[128] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT | TVIF_HANDLE;
  item.hItem = node;
  item.pszText = text;
  item.cchTextMax = 128;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return text;
}

inline std::vector<HTREEITEM> RootNodes(HWND tree) {
  std::vector<HTREEITEM> nodes;
  for (auto node = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); node;
       node = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(node))))
    nodes.push_back(node);
  return nodes;
}

// Texts of the root nodes.
inline std::vector<std::wstring> Roots(HWND tree) {
  std::vector<std::wstring> texts;
  for (HTREEITEM node : RootNodes(tree)) texts.push_back(NodeText(tree, node));
  return texts;
}

inline HTREEITEM RootNode(HWND tree, const std::wstring& prefix) {
  for (HTREEITEM node : RootNodes(tree))
    if (NodeText(tree, node).rfind(prefix, 0) == 0) return node;
  return nullptr;
}

// A left click on the root node whose text begins with prefix; false when it is not shown.
inline bool ClickRoot(HWND tree, const std::wstring& prefix) {
  HTREEITEM node = RootNode(tree, prefix);
  if (!node) return false;
  // TVM_GETITEMRECT takes the node in the rectangle's first bytes.
  RECT rc{};
  std::memcpy(&rc, &node, sizeof node);
  if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc))) return false;
  const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tree, WM_LBUTTONUP, 0, at);
  return true;
}

// A click on a column header, as the header reports it to the list's parent.
inline bool ClickHeader(HWND list, int column) {
  NMLISTVIEW nm{};
  nm.hdr.hwndFrom = list;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
  nm.hdr.code = LVN_COLUMNCLICK;
  nm.iItem = -1;
  nm.iSubItem = column;
  SendMessageW(GetParent(list), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  return column < static_cast<int>(Columns(list).size());
}

inline std::wstring StatusText(HWND page, int part) {
  auto bars = Children(page, STATUSCLASSNAMEW);
  if (bars.empty()) return {};
  wchar_t text[128] = {};
  SendMessageW(bars.front(), SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
  return text;
}

}  // namespace page_probe
