/*
 * Runs registration rounds on detached threads, at most one at a time, driven by a timer. A tick
 * marks the round as running and starts its thread, which probes the server and, if it answers,
 * registers the local addresses one by one. The object and the thread share one state block
 * holding the callbacks, the stop flag and the idle event, so the block lives until the later of
 * the two lets go.
 */
#include "KeepAlive.h"

#include <thread>

#include "KSGlobalRoutines.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "LogDebug.h"
#include "ServerProbe.h"
#include "base/Error.h"
#include "base/StringList.h"
#include "base/UniqueHandle.h"

struct TKeepAlive::Shared {
  Probe probe;
  Register registration;
  std::atomic<bool> stop{false};
  // Signalled while no round runs (manual reset).
  base::UniqueHandle idle{CreateEventW(nullptr, TRUE, TRUE, nullptr)};
};

TKeepAlive::TKeepAlive()
    : TKeepAlive([](const std::wstring& ip, const std::atomic<bool>& stop) { return IsMasterServerOnLine(ip, &stop); }) {}

TKeepAlive::TKeepAlive(Probe probe, Register registration) : shared_(std::make_shared<Shared>()) {
  shared_->probe = std::move(probe);
  shared_->registration = registration ? std::move(registration) : [](const std::wstring& address) {
    return KavoNetDataSnapConn()->RegisteCallBackIp(address, kRegValidTime, kRegisterTimeoutMs);
  };
}

// The flag is raised before the wait so that the round can leave early. It is seen only between
// steps, so a probe or registration already waiting may outlast the 2 seconds.
TKeepAlive::~TKeepAlive() {
  shared_->stop = true;
  if (!Wait(kCloseWaitMs)) Trace2File(L"TKeepAlive: a registration round is still running at close; it ends on its own.");
}

// A wait of zero only reads the event; being manual reset, it stays signalled for the next caller.
bool TKeepAlive::Busy() const { return WaitForSingleObject(shared_->idle.get(), 0) != WAIT_OBJECT_0; }

bool TKeepAlive::Wait(DWORD timeoutMs) const {
  return WaitForSingleObject(shared_->idle.get(), timeoutMs) == WAIT_OBJECT_0;
}

UINT TKeepAlive::Tick(const std::wstring& serverIp) {
  if (serverIp.empty() || Busy() || shared_->stop) return kIntervalMs;
  // Reset here and not in the thread, so that a tick arriving before the thread gets going already
  // sees a round. The check above and this reset are separate steps, so ticks must come from one
  // thread.
  ResetEvent(shared_->idle.get());
  // Captures the shared block and a copy of the address, never this, because the round may outlive
  // the object.
  auto round = [shared = shared_, serverIp] {
    try {
      if (shared->probe(serverIp, shared->stop)) {
        const auto addresses = TGlobalRoutines::GetLocalIPAddresses();
        for (const std::wstring& address : addresses->Items()) {
          if (shared->stop) break;
          shared->registration(address);
        }
      }
    } catch (const std::exception& e) {
      // An exception leaving a thread function would end the process, so failures are logged here
      // and the idle event below is still set.
      Trace2File(L"TKeepAlive.Round", e);
    } catch (...) {
      Trace2File(L"Error! TKeepAlive.Round Exception: " + base::CurrentExceptionMessage() + L".");
    }
    SetEvent(shared->idle.get());
  };
  // The thread is not joined: closing waits for it on the event, a bounded time.
  try {
    std::thread(std::move(round)).detach();
  } catch (const std::exception& e) {
    Trace2File(L"TKeepAlive.Tick", e);
    // No thread will signal the event in this case; without this, every later tick would find a
    // round running.
    SetEvent(shared_->idle.get());
  }
  return kIntervalMs;
}
