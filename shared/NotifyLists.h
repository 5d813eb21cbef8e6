#pragma once
// The handover of a host notification's string list across a window message.
//
// A window message can come from anywhere, another process included, so its lParam is never
// taken for a pointer: the export keeps the list here and posts a token that this registry
// issued; the page takes the list back by that token. A token this registry did not issue (or
// already gave back) finds nothing, and the message is ignored. Each module has its own registry.
#include <windows.h>

#include <memory>

#include "base/StringList.h"

namespace notify_lists {
// Keeps the list and answers the token to post in its place (never 0).
LPARAM Issue(std::unique_ptr<TStringList> list);
// The list of a token that Issue answered, handed over once; null for any other value.
std::unique_ptr<TStringList> Take(LPARAM token);
// Frees every list that no page took (the library's release).
void Clear() noexcept;
}  // namespace notify_lists
