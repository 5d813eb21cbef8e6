#pragma once
// The system's open, save and folder dialogs. Each asks the test seams first, so a test of a page
// chooses the path; without them the system dialog runs.
#include <windows.h>

#include <optional>
#include <string>

namespace ui {

struct FileDialogArgs {
  HWND owner = nullptr;  // null: the module's owner window
  std::wstring title;
  // Pairs of description and pattern separated by '|': L"图标文件|*.ico|所有文件|*.*".
  std::wstring filter;
  std::wstring initialDir;
  std::wstring fileName;
  std::wstring defaultExt;  // without the dot
};

// The chosen path, or nullopt when the user cancelled.
std::optional<std::wstring> OpenFileDialog(const FileDialogArgs& args);
// Asks before an existing file is overwritten.
std::optional<std::wstring> SaveFileDialog(const FileDialogArgs& args);
// Only the owner, the title and the initial folder count.
std::optional<std::wstring> FolderDialog(const FileDialogArgs& args);

}  // namespace ui
