#pragma once
// One remote command at a time per connection, with the time each waited and ran in the log.
// Only modules that register it (the child monitor pages) get it: their connection wrappers
// then hold the lock for a whole call (connection check, call, close after a failure), and
// every command logs "[DataSnap]<method> Enter." ... "Leave: <n>ms." around its run.
#include <windows.h>

#include <functional>
#include <string>

#include "base/UniqueHandle.h"
#include "datasnap/Connection.h"

class TDBXConnectionLock final : public datasnap::CommandHook {
 public:
  // Entering is re-entrant on one thread; other threads wait.
  void Enter() noexcept;
  void Leave() noexcept;
  void Execute(const std::wstring& text, const std::function<void()>& run) override;

 private:
  base::CriticalSection cs_;
  // Owned by the thread that holds cs_: how the outermost entry went, reported by the first
  // command that runs under it.
  int depth_ = 0;
  bool outerPending_ = false;
  bool outerWaited_ = false;
  DWORD outerStart_ = 0;
  DWORD outerWaitMs_ = 0;
};

// Holds a connection's lock for a scope; a null lock holds nothing.
class TConnectionLockHold {
 public:
  explicit TConnectionLockHold(TDBXConnectionLock* lock) noexcept : lock_(lock) {
    if (lock_) lock_->Enter();
  }
  ~TConnectionLockHold() {
    if (lock_) lock_->Leave();
  }
  TConnectionLockHold(const TConnectionLockHold&) = delete;
  TConnectionLockHold& operator=(const TConnectionLockHold&) = delete;

 private:
  TDBXConnectionLock* lock_;
};

namespace DataSnapHelper {
// Commands of this duration (waiting included) or longer reach the daily log file.
constexpr DWORD kSlowCommandMs = 300;
// Whether this module registered the lock; wrappers created afterwards use it.
bool Registered() noexcept;
}  // namespace DataSnapHelper

// Unit start-up and tear-down (for the module's ordered unit list).
namespace DataSnapHelperUnit {
void Initialize();
void Finalize();
}  // namespace DataSnapHelperUnit
