/*
 * Loads a plugin library and passes calls on to the functions it exports. Before a successful
 * Load, and after UnLoad, Export finds nothing, so ShowModel gives -1 and Hide does nothing.
 */
#include "RibbonPlugins.h"

#include "LogDebug.h"
#include "base/Text.h"
#include "plugins.h"

namespace {
using ShowModelProc = int(WINAPI*)(HWND parent, int param, int* modalResult);
using HideProc = void(WINAPI*)();

using library_exports::As;

// No critical-error, fault or missing-file boxes while the library loads.
constexpr UINT kQuietErrorMode = 0x8007;
}  // namespace

TRibbonPlugin::TRibbonPlugin(const std::wstring& filePath)
    : FFilePath(filePath), FFileName(base::ExtractFileName(filePath)) {}

FARPROC TRibbonPlugin::Export(const char* name) const noexcept {
  return FLibModule ? GetProcAddress(FLibModule, name) : nullptr;
}

void TRibbonPlugin::Load() {
  if (FLibModule) return;
  // The error mode applies to the whole process, so it is put back right after loading.
  const UINT old = SetErrorMode(kQuietErrorMode);
  // With a full path, the altered search order looks for the library's own dependencies in its
  // folder instead of the program's.
  FLibModule = LoadLibraryExW(FFilePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  SetErrorMode(old);
  if (!FLibModule) Trace(L"加载DLL:" + FFilePath + L" 失败！");
}

int TRibbonPlugin::ShowModel(HWND parent, int param, int& modalResult) {
  modalResult = 0;
  auto f = As<ShowModelProc>(Export("ShowModel"));
  return f ? f(parent, param, &modalResult) : -1;
}

void TRibbonPlugin::Hide() {
  if (auto f = As<HideProc>(Export("Hide"))) f();
}

std::wstring TRibbonPlugin::GetCaption() {
  // An empty caption is not remembered: the library is asked again next time.
  if (FCaption.empty()) FCaption = library_exports::ReadCaption(FLibModule);
  return FCaption;
}

void TRibbonPlugin::CallBackProc(const std::wstring& text) { library_exports::CallBackProc(FLibModule, text); }
