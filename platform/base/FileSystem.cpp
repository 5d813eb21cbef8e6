/*
 * Answers path questions through Win32 calls: where a module's file lies, whether a path is a file
 * or a folder, and whether a folder could be made along with its missing parents.
 */
#include "base/FileSystem.h"

#include "base/Text.h"

// The linker places this symbol at the module's load address, which is the value an HMODULE holds.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace base {

std::wstring ModuleFileName(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    // A result as long as the buffer means the path was cut, so the buffer doubles, 260 to 520 and
    // so on. A failed call returns 0 and gives an empty path.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

HMODULE ThisModule() { return reinterpret_cast<HMODULE>(&__ImageBase); }

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const std::wstring& dir) {
  const std::wstring path = ExcludeTrailingBackslash(dir);
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  const std::wstring parent = ExtractFileDir(path);
  // Parents are made first; a root that is its own parent ends the recursion.
  if (!parent.empty() && parent != path && !ForceDirectories(parent)) return false;
  // Created by someone else meanwhile is fine; a file of that name in the way is not.
  return CreateDirectoryW(path.c_str(), nullptr) || DirectoryExists(path);
}

}  // namespace base
