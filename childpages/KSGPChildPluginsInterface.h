#pragma once
// The export unit that every child monitor page library links unchanged. What differs between
// the libraries comes from the library's own ChildLibraryDef(); its .def file names the exports
// it offers.
#include <windows.h>

#include <memory>
#include <span>

#include "KSGPPluginParamDef.h"
#include "TChildPageForm.h"
#include "base/ModuleInit.h"

using TDLLFormClass = std::unique_ptr<TChildPageForm> (*)();

// One child window: its name and the form class of each slot (null: the slot is absent).
struct TChildWindowDef {
  const wchar_t* DisplayName;
  TDLLFormClass SideBar;
  TDLLFormClass Workspace;
  TDLLFormClass StatusBar;
};

struct TChildLibraryDef {
  // The name in the load and unload lines; null: the library writes none.
  const wchar_t* LogName;
  // Whether the library writes its load line (SecurityLogPanel only installs the unload hook).
  bool LogsLoad;
  std::span<const TChildWindowDef> Windows;
  // HomePanel: SetServerIpAddress also points the download service at the address.
  bool IpForDownloadService;
  // SecurityLogPanel: CP_NotifyEvent posts the code to the page form.
  bool NotifyPostsLogType;
  // HomePanelClassic: CallBackProc also logs what it received.
  bool CallBackLogsReceived;
  // Units of the library's own, started after the shared ones.
  std::span<const base::UnitEntry> Units = {};
};

// Defined by each library.
const TChildLibraryDef& ChildLibraryDef();

// The host's parameters as CP_Initialize stored them (all zero before).
const TChildWndParams& ChildWndParams() noexcept;

// Matches a host's name against a DisplayName: without regard to case; null counts as empty.
bool ChildNameMatches(const wchar_t* name, const wchar_t* displayName) noexcept;

extern "C" {
void WINAPI CP_Initialize(PChildWndParams Params, UINT Size);
BOOL WINAPI CP_GetChildWndList(PDLLPluginList* List);
BOOL WINAPI CP_GetChildWnd(const wchar_t* Name, UINT, UINT, HWND SideBarParent, HWND WorkspaceParent,
                           HWND StatusBarParent);
void WINAPI CP_SetWorkspacePos(const wchar_t* Name, int Left, int Top, int Width, int Height);
void WINAPI CP_SetSideBarPos(const wchar_t* Name, int Left, int Top, int Width, int Height);
void WINAPI CP_SetStatusBarPos(const wchar_t* Name, int Left, int Top, int Width, int Height);
void WINAPI CP_SetActive(BOOL Active, const wchar_t* Name);
void WINAPI CP_CallBackProcA(void*);
void WINAPI CP_CallBackProcW(void*);
void WINAPI CP_Release();
void WINAPI SetServerIpAddress(const wchar_t* IP, int Port);
void WINAPI CP_NotifyEvent(int Code, UINT, UINT);
void WINAPI CallBackProc(const wchar_t* Text);
}
