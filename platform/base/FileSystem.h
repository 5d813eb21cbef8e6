#pragma once
// Small file-system helpers over the Windows API, shared by the units of every module.
#include <windows.h>

#include <string>

namespace base {

// The full path of a module's file (null: the process's program file).
std::wstring ModuleFileName(HMODULE module);
// The module that this code is linked into (a plug-in names itself, not its host).
HMODULE ThisModule();

bool FileExists(const std::wstring& path);
bool DirectoryExists(const std::wstring& path);
// Creates a folder with all missing parents; true when it exists afterwards.
bool ForceDirectories(const std::wstring& dir);

}  // namespace base
