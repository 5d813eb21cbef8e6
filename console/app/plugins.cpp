/*
 * Drives a page library through its exported routines: a call looks its export up by name in the
 * loaded module, casts it to a WINAPI pointer type and runs it, or does nothing when the lookup
 * gives null. Load must succeed first, because the module handle it stores decides every lookup,
 * and UnLoad clears it again. What a library answers is kept in the object: the page window, the
 * active flag, the caption and the icon. ReadCaption and the free CallBackProc take a bare module
 * handle, so they need no TPlugin object.
 */
#include "plugins.h"

#include <algorithm>
#include <exception>

#include "LogDebug.h"
#include "base/Error.h"
#include "base/Text.h"

namespace {
using SetServerIpAddressProc = void(WINAPI*)(const wchar_t* ip, int port);
using InitializeProc = void(WINAPI*)(TChildWndParams* params, int size);
using GetChildWndProc = HWND(WINAPI*)(void* params, int size);
using SetChildWndPosProc = void(WINAPI*)(int left, int top, int width, int height);
using SetActiveProc = void(WINAPI*)(BOOL value);
using SetParamProc = void(WINAPI*)(int code);
using GetCaptionWProc = int(WINAPI*)(wchar_t* buffer, int size);
using CallBackProcProc = void(WINAPI*)(const wchar_t* text);
using ReleaseProc = void(WINAPI*)();

using library_exports::As;
}  // namespace

TPlugin::TPlugin(const std::wstring& filePath) : FFilePath(filePath), FFileName(base::ExtractFileName(filePath)) {}

// Null means either no loaded library or no such export, so callers need a single test.
FARPROC TPlugin::Export(const char* name) const noexcept {
  return FLibModule ? GetProcAddress(FLibModule, name) : nullptr;
}

void TPlugin::Load() {
  Trace(L"TPlugin.Load Enter: %s.", FFileName);
  // A second call keeps the handle already held; after a failed load it is still null and the next
  // call tries again.
  if (!FLibModule) {
    Trace(L"TPlugin.Load LoadLibrary: %s.", FFilePath);
    // A full path, and the library's own folder for its dependencies: nothing is taken from the
    // current folder or the search path.
    FLibModule = LoadLibraryExW(FFilePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  Trace(L"TPlugin.Load Leave: %s, DllHandle = %d.", FFileName,
        static_cast<int>(reinterpret_cast<INT_PTR>(FLibModule)));
}

void TPlugin::UnLoad() {
  Trace(L"TPlugin.UnLoad begin: " + FFileName);
  // Must come before the handle is cleared, since the "Release" export is found through it.
  Release();
  FLibModule = nullptr;
  Trace(L"TPlugin.UnLoad end: " + FFileName);
}

void TPlugin::SetServerIP(const std::wstring& ip, int port) {
  if (auto f = As<SetServerIpAddressProc>(Export("SetServerIpAddress"))) f(ip.c_str(), port);
}

void TPlugin::Initialize(TChildWndParams* params, int size) {
  Trace(L"TPlugin.Initialize Enter: %s.", FFileName);
  if (auto f = As<InitializeProc>(Export("Initialize"))) {
    f(params, size);
    Trace(L"TPlugin.Initialize Leave: %s Succeed!", FFileName);
  } else {
    Trace(L"TPlugin.Initialize Leave: %s Failed!", FFileName);
  }
}

HWND TPlugin::GetChildWnd(void* params, int size) {
  Trace(L"TPlugin.GetChildWnd Enter: %s.", FFileName);
  HWND result = kNoWindow;
  if (auto f = As<GetChildWndProc>(Export("GetChildWnd"))) result = f(params, size);
  // Stored on failure too, so HasChildWnd reflects the latest attempt.
  FMainHandle = result;
  if (result != kNoWindow)
    Trace(L"TPlugin.GetChildWnd Leave: %s Succeed!.", FFileName);
  else
    Trace(L"TPlugin.GetChildWnd Leave: %s Failed!.", FFileName);
  return result;
}

void TPlugin::SetChildWndPos(int left, int top, int width, int height) {
  if (auto f = As<SetChildWndPosProc>(Export("SetChildWndPos"))) f(left, top, width, height);
}

void TPlugin::SetActive(bool value) {
  Trace(L"TPlugin.SetActive Enter: %s.", FFileName);
  if (auto f = As<SetActiveProc>(Export("SetActive"))) {
    f(value ? -1 : 0);
    // Follows only calls that reached the library: without a SetActive export the page never
    // counts as active.
    FActived = value;
  } else {
    Trace(L"TPlugin.SetActive Leave: %s.", FFileName);
  }
}

void TPlugin::SetParam(int code) {
  Trace(L"TPlugin.SetParam begin");
  if (auto f = As<SetParamProc>(Export("SetParam")))
    f(code);
  else
    Trace(L"TPlugin.SetParam end");
}

std::wstring TPlugin::GetCaption() {
  // Empty also means "not read yet", so a library that gave no caption is asked again next time.
  if (FCaption.empty()) FCaption = library_exports::ReadCaption(FLibModule);
  return FCaption;
}

void TPlugin::CallBackProc(const std::wstring& text) { library_exports::CallBackProc(FLibModule, text); }

namespace library_exports {

std::wstring ReadCaption(HMODULE module) {
  auto f = module ? As<GetCaptionWProc>(GetProcAddress(module, "GetCaptionW")) : nullptr;
  if (!f) return {};
  wchar_t buffer[TPlugin::kCaptionBufferSize + 1] = {};
  // Zero means no caption; any other return is not used as a length. With 200 characters in the
  // buffer the result is min(200, 128) = 128.
  if (f(buffer, TPlugin::kCaptionBufferSize) == 0) return {};
  // The library may leave the buffer unterminated; the spare unit stays zero.
  return std::wstring(buffer, std::min(std::wcslen(buffer), TPlugin::kMaxCaption));
}

void CallBackProc(HMODULE module, const std::wstring& text) {
  if (auto f = module ? As<CallBackProcProc>(GetProcAddress(module, "CallBackProc")) : nullptr) f(text.c_str());
}

}  // namespace library_exports

void TPlugin::Release() {
  Trace(L"TPlugin.Release Enter: %s.", FFileName);
  auto f = As<ReleaseProc>(Export("Release"));
  if (!f) {
    Trace(L"TPlugin.Release Leave: %s Failed.", FFileName);
    return;
  }
  // An exception caught here cannot keep UnLoad from clearing the handle.
  try {
    f();
  } catch (const std::exception& e) {
    OutputDebugStringW((L"TPlugin.Release Exception: " + base::ExceptionMessage(e)).c_str());
  } catch (...) {
    OutputDebugStringW(L"TPlugin.Release Exception: ");
  }
  Trace(L"TPlugin.Release Leave: %s Succeed.", FFileName);
}

const std::vector<char>& TPlugin::GetIcon() {
  if (iconRead_ || !FLibModule) return Ficon;
  // Set before the search, so a library without an icon is searched only once; a call before Load
  // leaves it false and a later one still reads.
  iconRead_ = true;
  if (HRSRC res = FindResourceW(FLibModule, L"Icon", MAKEINTRESOURCEW(10))) {
    const DWORD size = SizeofResource(FLibModule, res);
    if (HGLOBAL data = LoadResource(FLibModule, res)) {
      if (const void* p = LockResource(data)) Ficon.assign(static_cast<const char*>(p), static_cast<const char*>(p) + size);
    }
  }
  return Ficon;
}
