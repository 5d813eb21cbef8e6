#pragma once
// The monitor centre's hosting of the child page libraries, called from the monitor-centre page
// exports (pagestub/PageLibrary.cpp built as MonitorHub).
#include <windows.h>

#include <string>

#include "KSGPPluginParamDef.h"

namespace hub {

// Loads the page libraries from the folder of `self` and builds the page list inside `page`.
void Create(HINSTANCE self, HWND page, const TChildWndParams& params, const std::wstring& serverIp);
void Layout();
void SetActive(bool active);
void SetParam(int code);
void CallBack(const wchar_t* text);
// Releases every page library (never unloading it) and destroys the page list.
void Release();
// The page list's notifications; true when handled.
bool HandleCommand(WPARAM wp);

}  // namespace hub
