#pragma once
// A guard of the page's lists against re-entry on the window thread, whose message loop keeps
// running (message boxes, waits) while a holder is inside.
#include <windows.h>

#include <atomic>

class TCriticalSectionEx {
 public:
  TCriticalSectionEx() = default;
  ~TCriticalSectionEx() { Release(); }
  TCriticalSectionEx(const TCriticalSectionEx&) = delete;
  TCriticalSectionEx& operator=(const TCriticalSectionEx&) = delete;

  // Takes the guard; false when this thread already holds it. Waiting for a holder further up
  // this thread's own stack would never end, so the caller gets false and leaves the work for
  // later. A holder on another thread is waited for, with this thread's messages dispatched.
  [[nodiscard]] bool Acquire();
  void Release() noexcept { owner_.store(0); }
  [[nodiscard]] bool Enter() { return Acquire(); }
  void Leave() noexcept { Release(); }

 private:
  std::atomic<DWORD> owner_{0};
};

// Holds a guard for a scope when it could take it.
class TCriticalSectionScope {
 public:
  explicit TCriticalSectionScope(TCriticalSectionEx& cs) : cs_(cs), owns_(cs.Acquire()) {}
  ~TCriticalSectionScope() {
    if (owns_) cs_.Release();
  }
  TCriticalSectionScope(const TCriticalSectionScope&) = delete;
  TCriticalSectionScope& operator=(const TCriticalSectionScope&) = delete;
  bool Owns() const noexcept { return owns_; }

 private:
  TCriticalSectionEx& cs_;
  bool owns_;
};
