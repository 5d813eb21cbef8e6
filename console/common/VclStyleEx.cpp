#include "VclStyleEx.h"

#include <windows.h>

#include "TesselStyleCompatible.h"
#include "WinSysVer.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/Text.h"
#include "ui/Fonts.h"
#include "ui/ThemeStyle.h"

namespace {

using GetStyleFn = const ui::ThemeStyle*(WINAPI*)();

bool gInitTried = false;
bool gInitResult = false;
bool gApplied = false;
const ui::ThemeStyle* gStyle = nullptr;

std::wstring ProgramFolder() { return base::ExtractFilePath(base::ModuleFileName(nullptr)); }

bool LoadAndApply(const std::wstring& path) {
  if (!base::FileExists(path)) return false;
  // A broken or missing dependency must not put up the system's error box at start-up.
  const UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE lib = LoadLibraryW(path.c_str());
  SetErrorMode(oldMode);
  if (!lib) return false;
  auto getStyle = reinterpret_cast<GetStyleFn>(reinterpret_cast<void*>(GetProcAddress(lib, "GetStyle")));
  if (!getStyle) return false;
  const ui::ThemeStyle* style = getStyle();
  if (!style) return false;
  if (!gStyle) gStyle = style;
  // The record is checked (size and version) before it is taken.
  if (!ui::AdoptStyle(gStyle)) return false;
  ui::ReleaseFonts();
  gApplied = true;
  TesselStyleCompatible::StyleEngineSysHookDelete();
  return true;
}

}  // namespace

std::wstring TTesselStyle::DefaultStyleDll() { return ProgramFolder() + L"dstyle.dll"; }
std::wstring TTesselStyle::DefaultSettingsFile() { return ProgramFolder() + L"config\\ConsoleOptions.ini"; }

bool TTesselStyle::GetEnabled() { return GetEnabled(DefaultSettingsFile()); }

bool TTesselStyle::GetEnabled(const std::wstring& settingsFile) {
  if (!base::FileExists(settingsFile)) return true;
  return TMemIniFile(settingsFile).ReadBool(L"UIStyle", L"Enabled", true);
}

// The library is loaded at most once per process and never freed: its style record stays in use.
bool TTesselStyle::StyleInit(const std::wstring& styleDll) {
  if (gInitTried) return gInitResult;
  gInitTried = true;
  gInitResult = LoadAndApply(styleDll.empty() ? DefaultStyleDll() : styleDll);
  return gInitResult;
}

void TTesselStyle::StyleFinal() {
  if (!gApplied) return;
  ui::ResetStyle();
  ui::ReleaseFonts();
  gApplied = false;
}

bool TTesselStyle::Applied() { return gApplied; }

namespace VclStyleExUnit {

void Initialize() {
  TesselStyleCompatible::StyleEngineSysHookDelete();
  if (base::FileExists(TTesselStyle::DefaultStyleDll()) && !WinSysVer::IsWin10() && TTesselStyle::GetEnabled())
    TTesselStyle::StyleInit({});
}

void Finalize() { TTesselStyle::StyleFinal(); }

}  // namespace VclStyleExUnit
