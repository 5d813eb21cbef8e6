#pragma once
// The messages that GameResPanel's exports post to the workspace page, and the handover of a
// notification's string list across such a post.
//
// A window message can come from anywhere, another process included, so its lParam is never
// taken for a pointer: the export keeps the list here and posts a token that this registry
// issued; the page takes the list back by that token. A token this registry did not issue (or
// already gave back) finds nothing, and the message is ignored.
#include <windows.h>

#include <memory>

#include "base/StringList.h"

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

namespace notify_lists {
// Keeps the list and answers the token to post in its place (never 0).
LPARAM Issue(std::unique_ptr<TStringList> list);
// The list of a token that Issue answered, handed over once; null for any other value.
std::unique_ptr<TStringList> Take(LPARAM token);
// Frees every list that no page took (the library's release).
void Clear() noexcept;
}  // namespace notify_lists
