/*
 * Lets one command at a time run on a connection and logs how long it waited and ran. A wrapper
 * brackets a whole call with Enter and Leave, and Execute enters again inside it on the same
 * thread. The depth and outer fields carry the wrapper's wait to its first command and are touched
 * only while cs_ is held.
 */
#include "DataSnapHelper.h"

#include <atomic>
#include <exception>

#include "LogDebug.h"
#include "base/Error.h"

namespace {
std::atomic<bool> gRegistered{false};

// Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives 32.
DWORD ElapsedMs(DWORD since) { return GetTickCount() - since; }
}  // namespace

void TDBXConnectionLock::Enter() noexcept {
  const DWORD start = GetTickCount();
  bool waited = false;
  if (!cs_.try_lock()) {
    waited = true;
    cs_.lock();
  }
  if (++depth_ == 1) {
    outerPending_ = true;
    outerWaited_ = waited;
    outerStart_ = start;
    outerWaitMs_ = ElapsedMs(start);
  }
}

void TDBXConnectionLock::Leave() noexcept {
  // The fields are updated before unlocking, because afterwards they belong to the next thread.
  if (--depth_ == 0) outerPending_ = false;
  cs_.unlock();
}

// A command run inside a wrapper's hold reports the hold's wait as its own: that is where it
// waited. Its duration counts from the start of the hold, waiting included.
void TDBXConnectionLock::Execute(const std::wstring& text, const std::function<void()>& run) {
  Trace(L"[DataSnap]%s Enter.", text);
  DWORD start = GetTickCount();
  bool waited = false;
  DWORD waitMs = 0;
  if (cs_.try_lock()) {
    ++depth_;
    if (depth_ > 1 && outerPending_) {
      // Cleared so that a second command in the same hold reports its own time only.
      outerPending_ = false;
      start = outerStart_;
      waited = outerWaited_;
      waitMs = outerWaitMs_;
    }
    if (waited) Trace2File(L"[DataSnap]%s Error: Reenter.", text);
  } else {
    Trace2File(L"[DataSnap]%s Error: Reenter.", text);
    cs_.lock();
    ++depth_;
    outerPending_ = false;
    waited = true;
    waitMs = ElapsedMs(start);
  }
  if (waited) Trace(L"[DataSnap]%s Waitfor %dms.", text, static_cast<int>(waitMs));
  try {
    run();
  } catch (const std::exception& e) {
    Trace2File(L"[DataSnap]%s Exception: %s.", text, base::ExceptionMessage(e));
    Leave();
    throw;
  } catch (...) {
    Trace2File(L"[DataSnap]%s Exception: %s.", text, std::wstring(L"unknown exception"));
    Leave();
    throw;
  }
  Leave();
  // A hold that waited 200 ms before a 150 ms command gives at least 350, which reaches the 300 ms
  // limit and goes to Trace2File.
  const DWORD total = ElapsedMs(start);
  if (total < DataSnapHelper::kSlowCommandMs)
    Trace(L"[DataSnap]%s Leave: %dms.", text, static_cast<int>(total));
  else
    Trace2File(L"[DataSnap]%s Leave: %dms.", text, static_cast<int>(total));
}

bool DataSnapHelper::Registered() noexcept { return gRegistered.load(); }

void DataSnapHelperUnit::Initialize() { gRegistered = true; }
void DataSnapHelperUnit::Finalize() { gRegistered = false; }
