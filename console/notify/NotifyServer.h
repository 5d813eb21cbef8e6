#pragma once
// The console's notification service: the "ConsoleNotify" handler, its serving thread on TCP
// 9735, the facade that starts and stops it, and the observers that receive each notification.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleNotify.h"

constexpr std::uint16_t kNotifyPort = 9735;
// Each request must arrive whole within this time, so an idle or stalled client cannot hold the
// one-connection-at-a-time server for ever.
constexpr int kNotifyReceiveTimeoutMs = 10000;
// The total time one connection is served: a client that keeps sending valid requests is closed
// after it, so that the next client gets its turn.
constexpr int kNotifyConnectionLimitMs = 60000;

using TObserveEvent = std::function<void(const std::wstring& text)>;

class TNotifyObservers {
 public:
  void Add(TObserveEvent event) { FEvents.push_back(std::move(event)); }
  // Every observer in list order; one that raises is logged and the next one still runs.
  void CallEvent(const std::wstring& text) const;

 private:
  std::vector<TObserveEvent> FEvents;
};

class TConsoleNotifyImpl : public TConsoleNotify::Iface {
 public:
  using TickSource = std::function<std::uint32_t()>;
  // ticks defaults to the system tick count.
  explicit TConsoleNotifyImpl(std::shared_ptr<TNotifyObservers> observers, TickSource ticks = {});
  void Notify(const INotifyReq& req) override;

 private:
  std::shared_ptr<TNotifyObservers> observers_;
  TickSource ticks_;
};

class TNotifyServer {
 public:
  // Starts the serving thread unless one exists.
  static void Start();
  // Stops the running server (waiting at most about 3 s) and forgets the thread.
  static void Stop();
  // Observers are added before Start; they are called on the serving thread.
  static void AddObserver(TObserveEvent event);
};

// Unit start-up and tear-down (for the module's ordered unit list).
namespace NotifyServerUnit {
void Initialize();
void Finalize();
}  // namespace NotifyServerUnit
