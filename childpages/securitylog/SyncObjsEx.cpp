#include "SyncObjsEx.h"

namespace {

// Dispatches the thread's pending messages. A quit request ends the pass and is posted again,
// so that it still reaches the loop that owns it.
void DispatchPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

bool TCriticalSectionEx::Acquire() {
  const DWORD self = GetCurrentThreadId();
  for (;;) {
    DWORD expected = 0;
    if (owner_.compare_exchange_strong(expected, self)) return true;
    if (expected == self) return false;
    Sleep(10);
    DispatchPending();
  }
}
