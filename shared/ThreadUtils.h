#pragma once
// Runs work in a new thread and returns when it has ended, while the calling window thread
// keeps processing messages (repaints, timers, clicks), so remote calls need no callbacks.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// The module's window thread, taken when the unit starts.
extern DWORD MainThreadID;

namespace thread_utils {
// Starts job in a new thread that holds its own reference to it, and waits as MakeSyncThreadFor
// describes. True when the job has ended; false when the wait was given up.
bool RunAndWait(std::shared_ptr<std::function<void()>> job, DWORD maxWaitMs);
}  // namespace thread_utils

// Runs work to its end in a new thread and gives its result: for work without a value, true
// when it ended without raising; for work with a value, that value, or nothing when it raised.
// An exception of the work is logged ("Error! MakeSyncThread Exception: ...") and not raised here.
//
// The work is moved to the heap and shared with its thread, so what it captures by value lives
// until it ends, also when the caller stopped waiting: capture values (or shared pointers), never
// the caller's locals by reference. Its result reaches the caller only through the return value.
//
// On the window thread pending messages are processed while waiting, so other handlers (timers,
// clicks) can run inside the call. When the application terminates during that wait, the quit
// message is posted and the call returns at once with no result; the work finishes on its own.
// From another thread the call simply blocks.
template <typename F>
auto MakeSyncThread(F work);

// The same with an upper bound on the wait in ms: past it the call returns with no result and the
// work finishes on its own. Once the application terminates it keeps waiting, without processing
// messages, until the work ends or the bound is reached (for the last work at shutdown).
template <typename F>
auto MakeSyncThreadFor(DWORD maxWaitMs, F work) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    auto ended = std::make_shared<bool>(false);
    auto job = std::make_shared<std::function<void()>>([w = std::move(work), ended]() mutable {
      w();
      *ended = true;
    });
    // The flag is read only once the work's thread has ended.
    return thread_utils::RunAndWait(std::move(job), maxWaitMs) && *ended;
  } else {
    auto result = std::make_shared<std::optional<R>>();
    auto job = std::make_shared<std::function<void()>>(
        [w = std::move(work), result]() mutable { result->emplace(w()); });
    if (!thread_utils::RunAndWait(std::move(job), maxWaitMs)) return std::optional<R>();
    return std::move(*result);
  }
}

template <typename F>
auto MakeSyncThread(F work) {
  return MakeSyncThreadFor(INFINITE, std::move(work));
}

// The application object tells whether it has been told to terminate through
// base::SetTerminatedQuery; a WM_QUIT seen while processing messages counts as terminating too.

namespace ThreadUtilsUnit {
void Initialize();
void Finalize();
}  // namespace ThreadUtilsUnit
