#pragma once
// TPlugin: one page library of the console. Every export is looked up by name at every call;
// a missing export makes its call do nothing. The library is never freed: once released it stays
// mapped until the process ends.
#include <windows.h>

#include <string>
#include <vector>

#include "KSGPPluginParamDef.h"

class TPlugin {
 public:
  explicit TPlugin(const std::wstring& filePath);
  ~TPlugin() = default;
  TPlugin(const TPlugin&) = delete;
  TPlugin& operator=(const TPlugin&) = delete;

  void Load();
  bool GetLoaded() const noexcept { return FLibModule != nullptr; }
  void UnLoad();

  void SetServerIP(const std::wstring& ip, int port);
  void Initialize(TChildWndParams* params, int size);
  HWND GetChildWnd(void* params, int size);
  void SetChildWndPos(int left, int top, int width, int height);
  void SetActive(bool value);
  void SetParam(int code);
  std::wstring GetCaption();
  void CallBackProc(const std::wstring& text);
  void Release();
  // The library's RCDATA resource "Icon", read once.
  const std::vector<char>& GetIcon();

  const std::wstring& FilePath() const noexcept { return FFilePath; }
  const std::wstring& FileName() const noexcept { return FFileName; }
  HWND MainHandle() const noexcept { return FMainHandle; }
  bool HasChildWnd() const noexcept { return FMainHandle != kNoWindow; }
  int TabIndex() const noexcept { return FTabIndex; }
  void SetTabIndex(int index) noexcept { FTabIndex = index; }
  bool Actived() const noexcept { return FActived; }

  static inline const HWND kNoWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));
  static constexpr int kCaptionBufferSize = 256;
  static constexpr size_t kMaxCaption = 128;

 private:
  FARPROC Export(const char* name) const noexcept;

  std::wstring FFilePath;
  std::wstring FFileName;
  HMODULE FLibModule = nullptr;
  HWND FMainHandle = kNoWindow;
  std::wstring FCaption;
  std::vector<char> Ficon;
  bool iconRead_ = false;
  int FTabIndex = -1;
  bool FActived = false;
};

// Exports that page and modal libraries share.
namespace library_exports {
// An export as the routine type it is called through.
template <class T>
T As(FARPROC p) noexcept {
  return reinterpret_cast<T>(reinterpret_cast<void*>(p));
}
// The caption from "GetCaptionW" (at most TPlugin::kMaxCaption characters); empty when the
// library is not loaded, has no such export or reports nothing.
std::wstring ReadCaption(HMODULE module);
void CallBackProc(HMODULE module, const std::wstring& text);
}  // namespace library_exports
