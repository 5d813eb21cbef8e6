/*
 * Runs the common open and save dialogs and the shell's folder browser, and turns their outcome
 * into an optional path. Opening and saving share RunFileDialog, which differs between them only
 * in flags and in the system call, while folders take a separate route with a callback that
 * preselects the start folder. The calls block until the dialog closes, so pointers into the
 * arguments and local buffers stay valid for as long as the system uses them.
 */
#include "FileDialog.h"

#include <commdlg.h>
#include <shlobj.h>

#include <vector>

#include "Application.h"
#include "TestSeams.h"
#include "base/Diagnostics.h"

namespace ui {
namespace {

HWND OwnerOf(const FileDialogArgs& args) { return args.owner ? args.owner : Application::Instance().Handle(); }

std::optional<std::wstring> RunFileDialog(const FileDialogArgs& args, bool save) {
  if (TestSeams* seams = TestSeams::Active())
    return seams->AnswerFileDialog(save ? FileDialogKind::Save : FileDialogKind::Open, args.title);
  // The dialog wants the filter's parts separated by NULs and ended by two.
  std::wstring filter = args.filter;
  // L"Icons|*.ico" becomes Icons, NUL, *.ico, and the append below supplies the closing NULs. The
  // string must stay alive until the dialog returns, as ofn keeps only a pointer.
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  filter.append(2, L'\0');
  // One buffer serves both ways: it brings the suggested name in and takes the chosen path out. At
  // most 32767 characters are copied, so the last element stays NUL; a longer name is cut.
  std::vector<wchar_t> file(32768, L'\0');
  args.fileName.copy(file.data(), std::min(args.fileName.size(), file.size() - 1));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = OwnerOf(args);
  ofn.lpstrFilter = args.filter.empty() ? nullptr : filter.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = args.initialDir.empty() ? nullptr : args.initialDir.c_str();
  ofn.lpstrTitle = args.title.empty() ? nullptr : args.title.c_str();
  ofn.lpstrDefExt = args.defaultExt.empty() ? nullptr : args.defaultExt.c_str();
  // OFN_NOCHANGEDIR keeps browsing from moving the process's current directory, which would
  // redirect relative paths elsewhere in the program.
  ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
              (save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  if (save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)) return std::wstring(file.data());
  // Cancelled and failed look alike to the caller; a failure is worth a log line.
  if (const DWORD error = CommDlgExtendedError())
    base::TraceFormat(true, L"File dialog failed: %d", static_cast<unsigned>(error));
  return std::nullopt;
}

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data) noexcept {
  // The selection can be set only once the dialog exists, which BFFM_INITIALIZED announces. TRUE
  // says that data is a path string and not an item list; 0 means no start folder was given.
  if (msg == BFFM_INITIALIZED && data) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

}  // namespace

std::optional<std::wstring> OpenFileDialog(const FileDialogArgs& args) { return RunFileDialog(args, false); }

std::optional<std::wstring> SaveFileDialog(const FileDialogArgs& args) { return RunFileDialog(args, true); }

std::optional<std::wstring> FolderDialog(const FileDialogArgs& args) {
  if (TestSeams* seams = TestSeams::Active()) return seams->AnswerFileDialog(FileDialogKind::Folder, args.title);
  BROWSEINFOW bi{};
  bi.hwndOwner = OwnerOf(args);
  bi.lpszTitle = args.title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS;  // the new style would need COM initialised by every caller
  bi.lpfn = &BrowseCallback;
  bi.lParam = args.initialDir.empty() ? 0 : reinterpret_cast<LPARAM>(args.initialDir.c_str());
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  if (!pidl) return std::nullopt;
  std::vector<wchar_t> path(32768, L'\0');
  const bool ok = SHGetPathFromIDListEx(pidl, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
  // The item list belongs to the caller. It is freed before the result is tested, so that a failed
  // conversion does not leak it.
  CoTaskMemFree(pidl);
  if (!ok) return std::nullopt;
  return std::wstring(path.data());
}

}  // namespace ui
