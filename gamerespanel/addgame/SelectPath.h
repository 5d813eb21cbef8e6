#pragma once
// The folder picker: a tree of the machine's drives and their folders (file-system folders only,
// filled as they are expanded, with the shell's icons), where the operator can also create and
// rename folders.
#include <functional>
#include <string>
#include <vector>

#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/Menu.h"
#include "ui/TreeView.h"

class TSelectPathForm;

// Asked before the picker closes with OK, with the chosen folder; false keeps it open.
using TSelectDirCallback = std::function<bool(TSelectPathForm& form, const std::wstring& path)>;

// The shell tree: "My Computer" (or a given folder) at the root, folders below it.
class TscShellTreeViewEx : public ui::TreeView {
 public:
  void Create(HWND parent, const RECT& bounds);
  void ApplyShellStyle();
  // Roots the tree at the machine's drives (empty) or at a folder.
  void SetRoot(const std::wstring& folder);
  // The folder of a node; empty for the drives' root, which is no file-system folder.
  std::wstring NodePath(HTREEITEM node) const;
  std::wstring SelectedPath() const { return NodePath(Selected()); }
  // Opens the nodes down to an existing folder and selects it; false when it is not in the tree.
  bool SelectPath(const std::wstring& path);
  // Lists the node's sub-folders again.
  void RefreshNode(HTREEITEM node);
  HTREEITEM FindChild(HTREEITEM parent, const std::wstring& path);
  // After a rename: the node's new folder, its sub-folders listed again.
  void SetNodePath(HTREEITEM node, const std::wstring& path);

  // A label edit ended with a new name: rename the folder (true keeps the new text).
  std::function<bool(HTREEITEM node, const std::wstring& newName)> onRename;
  std::function<void(HTREEITEM node)> onEditStart;

  bool OnNotify(NMHDR* hdr, LRESULT& result) override;

 private:
  struct Node {
    std::wstring path;
    bool filled = false;
  };
  HTREEITEM AddFolderNode(HTREEITEM parent, const std::wstring& path, const std::wstring& text);
  void Fill(HTREEITEM node);
  Node* NodeOf(HTREEITEM node);
  std::vector<Node> nodes_;
};

class TSelectPathForm : public ui::Dialog {
 public:
  explicit TSelectPathForm(HWND owner);
  ~TSelectPathForm() override;

  ui::Label lblHint;
  TscShellTreeViewEx scstvDir;
  ui::Button* btnCreate = nullptr;
  ui::Button* btnOK = nullptr;
  ui::Button* btnCancel = nullptr;
  ui::Timer tmrEditing;
  TSelectDirCallback FOnSelectDirCallback;

  // New folder in the selected one ("新建文件夹", "新建文件夹 (n)"), selected and put in rename mode.
  void btnCreateClick();
  // Renames the node's folder; a failure shows "重命名失败！" and keeps the old name.
  bool RenameFolder(HTREEITEM node, const std::wstring& newName);
  void UpdateButtons();

 private:
  void btnOKClick();
  void OnEditStart(HTREEITEM node);
  void tmrEditingTimer();
  void Layout();
  static LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) noexcept;
  void UnhookEdit() noexcept;

  HWND edit_ = nullptr;  // the label editor whose typing is filtered
};

// Shows the picker; true when the operator chose a folder with OK. path is the start folder in
// and the chosen one out (no trailing "\" except on a drive root). root empty: the drives.
bool SelectPath(HWND owner, const std::wstring& hint, std::wstring& path, const std::wstring& root = L"",
                TSelectDirCallback callback = {});
