/*
 * Shows a folder picker built on a lazily filled tree, with creating and renaming of folders in
 * place. SelectPath sets the tree's root, walks it to the nearest existing folder of the start
 * path and runs the form modally; the path is handed back only after OK. Each tree item carries a
 * number that leads to its entry in nodes_, where its path and fill state are kept, and children
 * are read from disk when an item is expanded or searched. The form reacts to the tree through
 * callbacks for selection, edit start and rename, and it subclasses the label editor while a name
 * is typed.
 */
#include "SelectPath.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>

#include "AddGameCommon.h"
#include "DownloadPreview.h"
#include "LogDebug.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "ui/TesselVclStyle.h"

namespace {

constexpr const wchar_t* kForbiddenTip = L"文件名不能包含下列任何字符：\r\n\t \\ / : * ? \" < > |";

bool IsFolder(const std::wstring& path) {
  const DWORD attr = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a directory.
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDriveRoot(const std::wstring& path) { return path.size() == 3 && path[1] == L':' && path[2] == L'\\'; }

// Sub-folders of a folder, sorted by name.
std::vector<std::wstring> SubFolders(const std::wstring& folder, bool firstOnly) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileExW((base::IncludeTrailingBackslash(folder) + L"*").c_str(), FindExInfoBasic, &fd,
                                 FindExSearchLimitToDirectories, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    // The directory limit given to FindFirstFileExW is only a hint that a file system may ignore,
    // so files still have to be sorted out here.
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
    names.emplace_back(fd.cFileName);
    // One hit is enough to know whether a folder needs an expand button, which spares reading a
    // large folder to its end.
    if (firstOnly) break;
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  std::sort(names.begin(), names.end(),
            [](const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) < 0; });
  return names;
}

int ShellIcon(const std::wstring& path, UINT extra) {
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra)) return 0;
  return info.iIcon;
}

std::wstring DriveText(const std::wstring& root) {
  SHFILEINFOW info{};
  if (SHGetFileInfoW(root.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) && info.szDisplayName[0])
    return info.szDisplayName;
  // Without a display name from the shell, "E:\" is shown as "E:".
  return root.substr(0, 2);
}

// The normal form of a folder path for comparing and selecting: "E:\" for a drive, no trailing
// backslash otherwise.
std::wstring FolderKey(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  // A bare "E:" would mean the current directory of that drive, so it becomes "E:\". Longer paths
  // lose their trailing backslashes, and "E:\Games\" and "E:\Games" compare equal.
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  return path;
}

}  // namespace

// --- TscShellTreeViewEx ---

void TscShellTreeViewEx::Create(HWND parent, const RECT& bounds) {
  TreeView::Create({.parent = parent, .bounds = bounds, .lines = false});
  ApplyShellStyle();
  SHFILEINFOW info{};
  // The system's image list is shared by the process and must never be destroyed.
  const auto images = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (images) SendMessageW(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
}

// The house look of trees drops expand buttons and label editing; the folder tree needs both.
void TscShellTreeViewEx::ApplyShellStyle() {
  const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  SetWindowLongPtrW(Handle(), GWL_STYLE, style | TVS_HASBUTTONS | TVS_EDITLABELS | TVS_SHOWSELALWAYS);
}

// An item's value is its index in nodes_ plus one, and 0 marks an item without a folder. The
// returned pointer holds only until the next AddFolderNode, which can move the entries.
TscShellTreeViewEx::Node* TscShellTreeViewEx::NodeOf(HTREEITEM node) {
  const LPARAM value = node ? NodeValue(node) : 0;
  return value > 0 && static_cast<size_t>(value) <= nodes_.size() ? &nodes_[value - 1] : nullptr;
}

std::wstring TscShellTreeViewEx::NodePath(HTREEITEM node) const {
  const LPARAM value = node ? NodeValue(node) : 0;
  return value > 0 && static_cast<size_t>(value) <= nodes_.size() ? nodes_[value - 1].path : std::wstring();
}

HTREEITEM TscShellTreeViewEx::AddFolderNode(HTREEITEM parent, const std::wstring& path, const std::wstring& text) {
  // The entry goes in first, so the new size is already the one-based value for the item.
  nodes_.push_back({path, false});
  HTREEITEM item = AddNode(parent, text, static_cast<LPARAM>(nodes_.size()));
  TVITEMW tv{};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  tv.hItem = item;
  tv.iImage = ShellIcon(path, 0);
  tv.iSelectedImage = ShellIcon(path, SHGFI_OPENICON);
  // The button comes from a quick probe while the children are still unread; Fill loads them
  // later.
  tv.cChildren = SubFolders(path, true).empty() ? 0 : 1;
  SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  return item;
}

void TscShellTreeViewEx::SetRoot(const std::wstring& folder) {
  Clear();
  // Items and entries are emptied together because the item values are positions in nodes_.
  nodes_.clear();
  if (!folder.empty() && IsFolder(folder)) {
    const std::wstring path = FolderKey(folder);
    HTREEITEM root = AddFolderNode(nullptr, path, IsDriveRoot(path) ? DriveText(path) : base::ExtractFileName(path));
    // The root is filled before it is expanded, so its children are there to show.
    Fill(root);
    Expand(root);
    return;
  }
  // "My Computer": its name and icon from the shell; it is no file-system folder (value 0).
  std::wstring text = L"计算机";
  int icon = 0;
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &pidl)) && pidl) {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info,
                       SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON)) {
      if (info.szDisplayName[0]) text = info.szDisplayName;
      icon = info.iIcon;
    }
    CoTaskMemFree(pidl);
  }
  HTREEITEM root = AddNode(nullptr, text, 0);
  TVITEMW tv{};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tv.hItem = root;
  tv.iImage = tv.iSelectedImage = icon;
  SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  wchar_t drives[512];
  const DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(drives)), drives);
  // The buffer holds strings one after another with an empty one at the end, such as "C:\", "D:\",
  // "". A result of 0 is a failure and one of 512 or more means the buffer was too small; either
  // way the loop adds no drives.
  for (const wchar_t* d = drives; n && n < std::size(drives) && *d; d += wcslen(d) + 1) {
    const std::wstring drive = d;
    // A drive that cannot be read at the moment, such as an empty card reader, is left out.
    if (IsFolder(drive)) AddFolderNode(root, drive, DriveText(drive));
  }
  Expand(root);
}

void TscShellTreeViewEx::Fill(HTREEITEM node) {
  Node* info = NodeOf(node);
  // The "My Computer" item has no entry, so nothing happens for it; SetRoot has already added its
  // drives.
  if (!info || info->filled) return;
  // The mark is set before any child is added, since info may point to freed memory once nodes_
  // has grown.
  info->filled = true;
  const std::wstring folder = info->path;  // the vector grows below
  for (const std::wstring& name : SubFolders(folder, false))
    AddFolderNode(node, base::IncludeTrailingBackslash(folder) + name, name);
}

void TscShellTreeViewEx::RefreshNode(HTREEITEM node) {
  Node* info = NodeOf(node);
  if (!info) return;
  BeginUpdate();
  while (HTREEITEM child = FirstChild(node)) SendMessageW(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
  // Entries of the deleted children stay in nodes_. Removing them would shift the positions on
  // which the values of all later items rely.
  info->filled = false;
  Fill(node);
  TVITEMW tv{};
  tv.mask = TVIF_CHILDREN;
  tv.hItem = node;
  // The expand button is set anew because the folder may have gained its first child or lost its
  // last.
  tv.cChildren = FirstChild(node) ? 1 : 0;
  SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  EndUpdate();
}

void TscShellTreeViewEx::SetNodePath(HTREEITEM node, const std::wstring& path) {
  if (Node* info = NodeOf(node)) info->path = path;
  // Children still hold paths that begin with the old name, so they are dropped and read again
  // under the new one.
  RefreshNode(node);
}

HTREEITEM TscShellTreeViewEx::FindChild(HTREEITEM parent, const std::wstring& path) {
  // Filling first lets the search reach folders that the user has never expanded. A node already
  // filled is not read again.
  Fill(parent);
  for (HTREEITEM child = FirstChild(parent); child; child = NextSibling(child))
    if (base::SameText(FolderKey(NodePath(child)), FolderKey(path))) return child;
  return nullptr;
}

bool TscShellTreeViewEx::SelectPath(const std::wstring& path) {
  const std::wstring target = FolderKey(path);
  HTREEITEM node = FirstChild(nullptr);
  if (!node) return false;
  std::wstring at = FolderKey(NodePath(node));
  // An empty path here means that the root is "My Computer" and not a folder.
  if (at.empty()) {
    // Below "My Computer": the drive first.
    node = FindChild(node, target.substr(0, 3));
    if (!node) return false;
    at = FolderKey(NodePath(node));
  } else if (target.size() < at.size() || !base::SameText(target.substr(0, at.size()), at)) {
    return false;
  }
  while (!base::SameText(at, target)) {
    // For "E:\Games\X" the walk starts at "E:\", whose own backslash is the separator, so the
    // search begins at 3 and finds the next one at 8: "E:\Games". From there it begins at 9, finds
    // none, and the whole target is the next step.
    const size_t from = at.size() + (IsDriveRoot(at) ? 0 : 1);
    const size_t end = target.find(L'\\', from);
    const std::wstring next = target.substr(0, end);
    Expand(node);
    node = FindChild(node, next);
    // A missing step ends the walk with nothing selected, though the nodes passed on the way stay
    // expanded.
    if (!node) return false;
    at = FolderKey(NodePath(node));
  }
  Select(node);
  SendMessageW(Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(node));
  return true;
}

bool TscShellTreeViewEx::OnNotify(NMHDR* hdr, LRESULT& result) {
  switch (hdr->code) {
    case TVN_ITEMEXPANDINGW: {
      const auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
      // Children are read just before the node opens; the FALSE result then lets the expansion go
      // ahead.
      if (nm->action & TVE_EXPAND) Fill(nm->itemNew.hItem);
      result = FALSE;
      return true;
    }
    case NM_RCLICK: {
      // Right-click selects the node under the pointer.
      POINT pt;
      GetCursorPos(&pt);
      ScreenToClient(Handle(), &pt);
      if (HTREEITEM node = NodeAt(pt)) Select(node);
      result = 0;
      return true;
    }
    case TVN_BEGINLABELEDITW: {
      const auto* nm = reinterpret_cast<NMTVDISPINFOW*>(hdr);
      const std::wstring path = NodePath(nm->item.hItem);
      // Only folders on a drive, and not the drive itself (that would be its volume label).
      const bool allowed = path.find(L":\\") != std::wstring::npos && !IsDriveRoot(FolderKey(path));
      if (allowed && onEditStart) onEditStart(nm->item.hItem);
      // The tree reads TRUE as a refusal to edit the label. "My Computer" has an empty path and
      // network paths lack ":\", so both are refused as well.
      result = allowed ? FALSE : TRUE;
      return true;
    }
    case TVN_ENDLABELEDITW: {
      const auto* nm = reinterpret_cast<NMTVDISPINFOW*>(hdr);
      result = FALSE;
      // The text is null when editing was cancelled. TRUE makes the tree keep the typed label and
      // FALSE restores the old one.
      if (nm->item.pszText && onRename) result = onRename(nm->item.hItem, nm->item.pszText) ? TRUE : FALSE;
      return true;
    }
    default:
      return TreeView::OnNotify(hdr, result);
  }
}

// --- TSelectPathForm ---

TSelectPathForm::TSelectPathForm(HWND owner) {
  Create({.caption = L"浏览文件夹", .clientWidth = 379, .clientHeight = 482, .sizeable = true, .owner = owner});
  SetConstraints({.minWidth = 318, .minHeight = 300});
  SendMessageW(Handle(), WM_SETICON, ICON_SMALL, 0);
  SendMessageW(Handle(), WM_SETICON, ICON_BIG, 0);
  lblHint.Create({.parent = Handle(), .bounds = {12, 8, 367, 28}});
  SetWindowLongPtrW(lblHint.Handle(), GWL_STYLE,
                    GetWindowLongPtrW(lblHint.Handle(), GWL_STYLE) | SS_ENDELLIPSIS | SS_CENTERIMAGE);
  scstvDir.Create(Handle(), {12, 32, 367, 434});
  btnCreate = &AddButton({L"新建文件夹(&M)", {12, 446, 132, 471}});
  // The zero result keeps this button from closing the form by itself; btnOKClick decides that.
  btnOK = &AddButton({L"确定", {210, 446, 285, 471}, 0, true, false});
  btnCancel = &AddButton({L"取消", {292, 446, 367, 471}, ui::mrCancel, false, true});
  btnCreate->onClick = [this] { btnCreateClick(); };
  btnOK->onClick = [this] { btnOKClick(); };
  scstvDir.onSelect = [this](HTREEITEM) { UpdateButtons(); };
  scstvDir.onEditStart = [this](HTREEITEM node) { OnEditStart(node); };
  scstvDir.onRename = [this](HTREEITEM node, const std::wstring& name) { return RenameFolder(node, name); };
  tmrEditing.SetInterval(1);
  tmrEditing.onTimer = [this] { tmrEditingTimer(); };
  onResize = [this] { Layout(); };
  onShow = [this] {
    TTesselStyleForm::SetTesselStyle(*this, true, true);
    // The tree's styles are set again after the form has been styled, because the house look
    // removes them.
    scstvDir.ApplyShellStyle();
    UpdateButtons();
  };
  UpdateButtons();
}

// The editor's subclass holds a bare pointer to this form and must not outlive it.
TSelectPathForm::~TSelectPathForm() { UnhookEdit(); }

void TSelectPathForm::Layout() {
  // The offsets repeat the constructor's layout: at 379 by 482 the OK button lands at 379 - 169 =
  // 210 and 482 - 36 = 446.
  const int w = ClientWidth(), h = ClientHeight();
  lblHint.SetBounds(12, 8, w - 24, 20);
  scstvDir.SetBounds(12, 32, w - 24, h - 80);
  btnCreate->SetBounds(12, h - 36, 120, 25);
  btnOK->SetBounds(w - 169, h - 36, 75, 25);
  btnCancel->SetBounds(w - 87, h - 36, 75, 25);
}

void TSelectPathForm::UpdateButtons() {
  const std::wstring path = scstvDir.SelectedPath();
  const bool folder = !path.empty() && IsFolder(path);
  btnCreate->SetEnabled(folder);
  btnOK->SetEnabled(folder);
}

void TSelectPathForm::btnOKClick() {
  const std::wstring path = scstvDir.SelectedPath();
  // The folder can vanish between its selection and the click, so it is tested again.
  if (path.empty() || !IsFolder(path)) return;
  // A callback that returns false keeps the dialog open for another choice.
  if (FOnSelectDirCallback && !FOnSelectDirCallback(*this, FolderKey(path))) return;
  SetModalResult(ui::mrOk);
}

void TSelectPathForm::btnCreateClick() {
  HTREEITEM node = scstvDir.Selected();
  const std::wstring parent = scstvDir.NodePath(node);
  // A folder is created only below a drive path; "My Computer" and network paths have no ":\" and
  // are turned away.
  if (parent.find(L":\\") == std::wstring::npos || !IsFolder(parent)) return;
  const std::wstring folder = NewFolderPath(base::IncludeTrailingBackslash(parent), IsFolder);
  if (!CreateDirectoryW(folder.c_str(), nullptr)) {
    Trace2File(L"TSelectPathForm: CreateDirectory %s failed (%d)", folder, static_cast<int>(GetLastError()));
    return;
  }
  // The order matters: the refresh brings the new folder into the tree, and only then can
  // FindChild return its item for selecting and editing.
  scstvDir.RefreshNode(node);
  scstvDir.Expand(node);
  if (HTREEITEM child = scstvDir.FindChild(node, folder)) {
    scstvDir.Select(child);
    // TVM_EDITLABELW needs the tree to have the focus, which the click had given to the button.
    scstvDir.SetFocus();
    SendMessageW(scstvDir.Handle(), TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(child));
  }
}

bool TSelectPathForm::RenameFolder(HTREEITEM node, const std::wstring& newName) {
  UnhookEdit();
  const std::wstring old = scstvDir.NodePath(node);
  // The new name replaces the last part only: "E:\Games\A" renamed to B gives "E:\Games\B".
  const std::wstring target = base::IncludeTrailingBackslash(base::ExtractFileDir(old)) + newName;
  // An unchanged name is no failure, so it ends without a message, and the restored label is the
  // same text.
  if (newName == base::ExtractFileName(old)) return false;
  // The characters are tested again because the editor filters typing only, and pasted text does
  // not arrive as WM_CHAR.
  const bool valid = !newName.empty() && std::none_of(newName.begin(), newName.end(), IsForbiddenNameChar);
  if (!valid || !MoveFileW(old.c_str(), target.c_str())) {
    ShowHint(Handle(), L"重命名失败！", MB_ICONERROR);
    return false;
  }
  // The node and its sub-tree now live under the new path; the tree keeps the typed text.
  scstvDir.SetNodePath(node, target);
  return true;
}

void TSelectPathForm::OnEditStart(HTREEITEM) { tmrEditing.SetEnabled(true); }

// The editor exists only once the tree has opened it, so its typing is filtered a moment later.
void TSelectPathForm::tmrEditingTimer() {
  // The timer is stopped at once, so each edit start gives a single attempt to find the editor.
  tmrEditing.SetEnabled(false);
  HWND edit = reinterpret_cast<HWND>(SendMessageW(scstvDir.Handle(), TVM_GETEDITCONTROL, 0, 0));
  // An editor that is already hooked is left as it is.
  if (!edit || edit == edit_) return;
  UnhookEdit();
  if (SetWindowSubclass(edit, EditProc, 1, reinterpret_cast<DWORD_PTR>(this))) edit_ = edit;
}

void TSelectPathForm::UnhookEdit() noexcept {
  // Removal needs the same procedure and id, 1, that were used when the subclass was set.
  if (edit_) RemoveWindowSubclass(edit_, EditProc, 1);
  edit_ = nullptr;
}

LRESULT CALLBACK TSelectPathForm::EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) noexcept {
  auto* self = reinterpret_cast<TSelectPathForm*>(ref);
  if (msg == WM_CHAR && IsForbiddenNameChar(static_cast<wchar_t>(wp))) {
    EDITBALLOONTIP tip{sizeof tip, L"", kForbiddenTip, TTI_NONE};
    SendMessageW(hwnd, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
    // Returning without DefSubclassProc swallows the character. Backspace and other control
    // characters are not on the forbidden list and go through.
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, EditProc, 1);
    // The tree destroys the editor itself, so the handle is forgotten here and UnhookEdit will not
    // touch a dead window.
    if (self->edit_ == hwnd) self->edit_ = nullptr;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

bool SelectPath(HWND owner, const std::wstring& hint, std::wstring& path, const std::wstring& root,
                TSelectDirCallback callback) {
  try {
    TSelectPathForm form(owner);
    form.FOnSelectDirCallback = std::move(callback);
    form.scstvDir.SetRoot(root);
    if (!path.empty()) {
      // A successful GetFileAttributesW need not reset the last error, so a stale code could
      // otherwise be taken for this path's.
      SetLastError(0);
      GetFileAttributesW(path.c_str());
      const DWORD error = GetLastError();
      // With these errors the drive, the network or the name itself is unusable, so climbing
      // through parent folders is skipped. A folder that is merely missing still goes on:
      // "E:\Games\Gone" opens at "E:\Games".
      if (error != ERROR_NOT_READY && error != ERROR_BAD_NETPATH && error != ERROR_BAD_NET_NAME &&
          error != ERROR_INVALID_NAME && error != ERROR_BAD_PATHNAME) {
        std::wstring start = path;
        while (start.size() > 1 && start.back() == L'\\') start.pop_back();
        while (!IsFolder(start)) {
          const std::wstring up = base::ExtractFileDir(start);
          // At the top the parent is no shorter than the path; without this stop the loop would
          // never end.
          if (up.size() >= start.size()) break;
          start = up;
        }
        if (IsFolder(start)) form.scstvDir.SelectPath(start);
      }
    }
    form.lblHint.SetText(hint);
    form.UpdateButtons();
    if (form.Execute() != ui::mrOk) return false;
    // The caller's path is written only after OK, so cancelling leaves it as it was.
    path = FolderKey(form.scstvDir.SelectedPath());
    return !path.empty();
  } catch (const std::exception& e) {
    // A failure while the picker is open reaches the operator; a failed rename in its own words.
    const std::wstring message = base::ExceptionMessage(e);
    ShowHint(owner, message.rfind(L"Rename to ", 0) == 0 ? L"重命名失败！" : message, MB_ICONERROR);
    return false;
  }
}
