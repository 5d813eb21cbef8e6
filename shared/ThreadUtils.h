#pragma once
// Runs work in a new thread and returns when it has ended, while the calling window thread
// keeps processing messages (repaints, timers, clicks), so remote calls need no callbacks.
#include <windows.h>

#include <functional>
#include <optional>
#include <type_traits>

// The module's window thread, taken when the unit starts.
extern DWORD MainThreadID;

// Runs proc to its end. On the window thread, pending messages are processed while waiting.
// An exception of proc is logged ("Error! MakeSyncThread Exception: ...") and not raised here.
// When the application terminates during the wait, the quit message is posted (once) and no
// more messages are processed, but the call still returns only after proc has ended: proc
// usually captures the caller's locals, which must outlive it.
void MakeSyncThread(std::function<void()> proc);

// The same for work that returns a value: the value, or nothing when the work raised.
template <typename F>
  requires(!std::is_void_v<std::invoke_result_t<F&>>)
std::optional<std::invoke_result_t<F&>> MakeSyncThread(F work) {
  std::optional<std::invoke_result_t<F&>> result;
  MakeSyncThread(std::function<void()>([&] { result.emplace(work()); }));
  return result;
}

// The application object tells whether it has been told to terminate through
// base::SetTerminatedQuery; a WM_QUIT seen while processing messages counts as terminating too.

namespace ThreadUtilsUnit {
void Initialize();
void Finalize();
}  // namespace ThreadUtilsUnit
