#pragma once
// Keeps the console's addresses registered with the download service, so that the server side
// knows where to push notifications. The main window's keep-alive timer calls Tick (first 3 s
// after the window is shown, then at the interval Tick returns).
//
// The probe waits up to 15 s when the server does not answer, and each registration may wait for
// a connection; all of it runs on a worker thread so the window thread never blocks. Every
// registration has a time-out of its own, so a round always ends and the next tick starts the
// next one; a tick that comes while the previous round still runs starts nothing.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TKeepAlive {
 public:
  using Probe = std::function<bool(const std::wstring& ip, const std::atomic<bool>& stop)>;
  // One registration of a local address; false when it failed.
  using Register = std::function<bool(const std::wstring& address)>;
  static constexpr UINT kIntervalMs = 30000;
  static constexpr UINT kFirstIntervalMs = 3000;
  static constexpr int kRegValidTime = 30;
  // The longest one registration may take.
  static constexpr std::uint32_t kRegisterTimeoutMs = 10000;
  // How long closing waits for a running round before leaving it to end on its own.
  static constexpr DWORD kCloseWaitMs = 2000;

  // The default probe is the console's UDP probe of the main server, the default registration
  // RegisteCallBackIp of the module-wide download-service connection.
  TKeepAlive();
  // A null registration is the default one.
  explicit TKeepAlive(Probe probe, Register registration = nullptr);
  // Asks a running round to stop before its next step and waits for it at most kCloseWaitMs.
  ~TKeepAlive();
  TKeepAlive(const TKeepAlive&) = delete;
  TKeepAlive& operator=(const TKeepAlive&) = delete;

  // The timer handler: with a server address, starts one round (probe, then a registration of
  // every local IPv4 address) unless one is running. Returns the timer's next interval.
  UINT Tick(const std::wstring& serverIp);
  // True while a round runs.
  bool Busy() const;
  // Waits until no round runs, at most timeoutMs; true when none runs.
  bool Wait(DWORD timeoutMs = INFINITE) const;

 private:
  // What a round uses; the round's thread holds it too, so a round left running at close
  // touches nothing of this object.
  struct Shared;
  std::shared_ptr<Shared> shared_;
};
