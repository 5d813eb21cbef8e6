#include "ThreadUtils.h"

#include <process.h>

#include <memory>
#include <mutex>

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
  std::unique_ptr<std::function<void()>> proc(static_cast<std::function<void()>*>(arg));
  try {
    (*proc)();
  } catch (const std::exception& e) {
    Trace2File(L"MakeSyncThread", e);
  } catch (...) {
    Trace2File(L"Error! MakeSyncThread Exception: unknown exception.");
  }
  return 0;
}

}  // namespace

void MakeSyncThread(std::function<void()> proc) {
  auto owned = std::make_unique<std::function<void()>>(std::move(proc));
  base::UniqueHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunProc, owned.get(), 0, nullptr)));
  if (!thread) {
    // No thread could be made: run the work here rather than lose it.
    Trace2File(L"MakeSyncThread: no thread could be created, running inline.");
    RunProc(owned.release());
    return;
  }
  owned.release();

  const bool onWindowThread = GetCurrentThreadId() == MainThreadID;
  bool terminating = false;
  for (;;) {
    const HANDLE handle = thread.get();
    const DWORD r = onWindowThread && !terminating
                        ? MsgWaitForMultipleObjects(1, &handle, FALSE, 100, QS_ALLINPUT)
                        : WaitForSingleObject(handle, INFINITE);
    if (r == WAIT_OBJECT_0 || r == WAIT_FAILED || r == WAIT_ABANDONED_0) break;
    int quitCode = 0;
    const bool quitSeen = !ProcessMessages(quitCode);
    if (quitSeen || base::ApplicationTerminated()) {
      PostQuitMessage(quitSeen ? quitCode : 0);
      OutputDebugStringW(L"ThreadUtils MakeSyncThread: Terminated!");
      terminating = true;
    }
  }
}

namespace ThreadUtilsUnit {
void Initialize() { MainThreadID = GetCurrentThreadId(); }
void Finalize() { base::SetTerminatedQuery(nullptr); }
}  // namespace ThreadUtilsUnit
