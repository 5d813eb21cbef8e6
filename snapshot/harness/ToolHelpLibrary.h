#pragma once
// Loads DiskToolHelper.dll from the program's folder and fills its function table, as a caller would.
#include <windows.h>

#include <string>

#include "DiskToolHelper.h"

class ToolHelpLibrary {
 public:
  ToolHelpLibrary() {
    wchar_t exe[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path(exe, n);
    path = path.substr(0, path.find_last_of(L'\\') + 1) + L"DiskToolHelper.dll";
    module_ = LoadLibraryW(path.c_str());
    if (!module_) return;
    initialize_ = reinterpret_cast<KVN_TOOLHELP_INITIALIZE>(GetProcAddress(module_, "KVN_TOOLHELP_Initialize"));
    release_ = reinterpret_cast<KVN_TOOLHELP_RELEASE>(GetProcAddress(module_, "KVN_TOOLHELP_Release"));
  }
  ~ToolHelpLibrary() {
    if (module_) FreeLibrary(module_);
  }
  ToolHelpLibrary(const ToolHelpLibrary&) = delete;
  ToolHelpLibrary& operator=(const ToolHelpLibrary&) = delete;

  bool Loaded() const { return module_ && initialize_ && release_; }
  // Zeroes the table, sets its size and starts the library; 0 on success.
  uint32_t Initialize() {
    routines = {};
    routines.Size = sizeof(routines);
    return initialize_(&routines);
  }
  uint32_t Initialize(KVN_TOOLHELP_ROUTINES* table) { return initialize_(table); }
  void Release() { release_(); }
  HMODULE module() const { return module_; }

  KVN_TOOLHELP_ROUTINES routines{};

 private:
  HMODULE module_ = nullptr;
  KVN_TOOLHELP_INITIALIZE initialize_ = nullptr;
  KVN_TOOLHELP_RELEASE release_ = nullptr;
};
