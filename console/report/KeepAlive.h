#pragma once
// Keeps the console's addresses registered with the download service, so that the server side
// knows where to push notifications. The main window's keep-alive timer calls Tick (first 3 s
// after the window is shown, then at the interval Tick returns).
//
// The probe waits up to 15 s when the server does not answer, and each registration may wait for
// a connection; all of it runs on a worker thread so the window thread never blocks. A tick that
// comes while the previous round still runs starts nothing.
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TKeepAlive {
 public:
  using Probe = std::function<bool(const std::wstring& ip, const std::atomic<bool>& stop)>;
  static constexpr UINT kIntervalMs = 30000;
  static constexpr UINT kFirstIntervalMs = 3000;
  static constexpr int kRegValidTime = 30;

  // The default probe is the console's UDP probe of the main server.
  TKeepAlive();
  explicit TKeepAlive(Probe probe);
  // Asks a running round to stop before its next step and waits for it.
  ~TKeepAlive();
  TKeepAlive(const TKeepAlive&) = delete;
  TKeepAlive& operator=(const TKeepAlive&) = delete;

  // The timer handler: with a server address, starts one round (probe, then RegisteCallBackIp
  // of every local IPv4 address with the module-wide download-service connection) unless one is
  // running. Returns the timer's next interval.
  UINT Tick(const std::wstring& serverIp);
  // True while a round runs.
  bool Busy() const { return running_.load(); }
  // Waits until no round runs (tests and shutdown).
  void Wait();

 private:
  void Round(std::wstring serverIp);

  Probe probe_;
  std::mutex mutex_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
};
