#pragma once
// The messages that GameResPanel's exports post to the workspace page. A notification's string
// list crosses such a post only as a token of NotifyLists, never as a pointer.
#include <windows.h>

#include "NotifyLists.h"

constexpr UINT WM_SET_SERVICEACTIVE = 2202;
constexpr UINT WM_RES_STATUS_CHANGED = 3024;
constexpr UINT WM_RES_REMOVE_PROGRESS = 3025;
constexpr UINT WM_SERVER_CHANGED = 3026;
constexpr UINT WM_DISKTYPE_CHANGED = 3027;
constexpr UINT WM_SLAVE_GAMELIST_CHANGED = 3028;

// lParam of WM_SET_SERVICEACTIVE (SERVICE_ENABLED and SERVICE_DISABLED of the page; the Windows
// headers give those names other values).
constexpr LPARAM kServiceDisabled = 0;
constexpr LPARAM kServiceEnabled = 1;
