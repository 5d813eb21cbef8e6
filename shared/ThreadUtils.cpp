#include "ThreadUtils.h"

#include <process.h>

#include <algorithm>
#include <memory>

#include "LogDebug.h"
#include "base/Diagnostics.h"
#include "base/UniqueHandle.h"

DWORD MainThreadID = 0;

namespace {

// Processes every pending message; false when a WM_QUIT came out of the queue.
bool ProcessMessages(int& quitCode) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quitCode = static_cast<int>(msg.wParam);
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

unsigned __stdcall RunProc(void* arg) noexcept {
  // The thread's own reference: the job and what it captured live until it ends.
  std::unique_ptr<std::shared_ptr<std::function<void()>>> job(static_cast<std::shared_ptr<std::function<void()>>*>(arg));
  try {
    (**job)();
  } catch (const std::exception& e) {
    Trace2File(L"MakeSyncThread", e);
  } catch (...) {
    Trace2File(L"Error! MakeSyncThread Exception: unknown exception.");
  }
  return 0;
}

}  // namespace

// Waits in steps of 100 ms on the window thread, processing the messages that arrive meanwhile.
// Only a signalled thread counts as ended: after a failed wait the work may still be writing its
// result, so the caller gets none.
bool thread_utils::RunAndWait(std::shared_ptr<std::function<void()>> job, DWORD maxWaitMs) {
  auto owned = std::make_unique<std::shared_ptr<std::function<void()>>>(std::move(job));
  base::UniqueHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunProc, owned.get(), 0, nullptr)));
  if (!thread) {
    // No thread could be made: run the work here rather than lose it.
    Trace2File(L"MakeSyncThread: no thread could be created, running inline.");
    RunProc(owned.release());
    return true;
  }
  owned.release();

  const bool onWindowThread = GetCurrentThreadId() == MainThreadID;
  bool pumping = onWindowThread && !base::ApplicationTerminated();
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD step = onWindowThread ? 100 : INFINITE;
    if (maxWaitMs != INFINITE) {
      const ULONGLONG elapsed = GetTickCount64() - start;
      if (elapsed >= maxWaitMs) return false;
      step = std::min<DWORD>(step, static_cast<DWORD>(maxWaitMs - elapsed));
    }
    const HANDLE handle = thread.get();
    const DWORD r = pumping ? MsgWaitForMultipleObjects(1, &handle, FALSE, step, QS_ALLINPUT)
                            : WaitForSingleObject(handle, step);
    if (r == WAIT_OBJECT_0) return true;
    if (r == WAIT_FAILED || r == WAIT_ABANDONED_0) return false;
    if (!onWindowThread) continue;
    int quitCode = 0;
    const bool quitSeen = pumping && !ProcessMessages(quitCode);
    if (quitSeen || base::ApplicationTerminated()) {
      if (pumping) {
        PostQuitMessage(quitSeen ? quitCode : 0);
        OutputDebugStringW(L"ThreadUtils MakeSyncThread: Terminated!");
        pumping = false;
      }
      if (maxWaitMs == INFINITE) return false;
    }
  }
}

namespace ThreadUtilsUnit {
void Initialize() { MainThreadID = GetCurrentThreadId(); }
void Finalize() { base::SetTerminatedQuery(nullptr); }
}  // namespace ThreadUtilsUnit
