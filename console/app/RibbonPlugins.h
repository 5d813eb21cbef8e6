#pragma once
// TRibbonPlugin: a library that shows a modal dialog instead of a page. Exports are looked up by
// name at every call; a missing one makes its call do nothing. The library is never released:
// at unload it is only forgotten.
#include <windows.h>

#include <string>

class TRibbonPlugin {
 public:
  explicit TRibbonPlugin(const std::wstring& filePath);
  TRibbonPlugin(const TRibbonPlugin&) = delete;
  TRibbonPlugin& operator=(const TRibbonPlugin&) = delete;

  void Load();
  bool GetLoaded() const noexcept { return FLibModule != nullptr; }
  // Forgets the module handle without releasing the library.
  void UnLoad() noexcept { FLibModule = nullptr; }

  // Shows the dialog over parent with the page code; the library's result, -1 when it has no
  // "ShowModel". modalResult receives the dialog's modal result.
  int ShowModel(HWND parent, int param, int& modalResult);
  void Hide();
  std::wstring GetCaption();
  void CallBackProc(const std::wstring& text);

  const std::wstring& FilePath() const noexcept { return FFilePath; }
  const std::wstring& FileName() const noexcept { return FFileName; }

 private:
  FARPROC Export(const char* name) const noexcept;

  std::wstring FFilePath;
  std::wstring FFileName;
  HMODULE FLibModule = nullptr;
  std::wstring FCaption;
};
