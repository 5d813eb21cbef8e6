#include "NotifyServer.h"

#include <windows.h>

#include <atomic>
#include <thread>

#include "LogDebug.h"
#include "base/Error.h"
#include "base/Format.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "thrift/SimpleServer.h"

namespace {

// One server of this kind per session: a second console of the same session does not serve.
constexpr const wchar_t* kRunEventName = L"Orvo{D6C184A4-9CFE-46AE-8F1E-7C34DEA05B47}";

// What was last passed on (or filtered); touched only by the serving thread.
struct LastNotify {
  std::int32_t id = 0;
  std::wstring params;
  std::uint32_t tick = 0;
};

LastNotify gLast;
std::shared_ptr<TNotifyObservers> gObservers;

class TSingleServer;
std::shared_ptr<TSingleServer> gServerThread;

// The serving thread. It owns itself while it runs, so it outlives a Stop that gave up waiting,
// and the facade's reference keeps it valid while SvrStop waits.
class TSingleServer : public std::enable_shared_from_this<TSingleServer> {
 public:
  explicit TSingleServer(std::shared_ptr<TNotifyObservers> observers)
      : FHandler(std::move(observers)),
        FProcessor(FHandler),
        FServerSocket(kNotifyPort),
        FServer(FProcessor, FServerSocket,
                thrift::TSimpleServer::Options{{}, kNotifyReceiveTimeoutMs, kNotifyConnectionLimitMs}) {}

  void Start() {
    std::thread([self = shared_from_this()] { self->SvrStart(); }).detach();
  }

  void SvrStop() {
    // Set even when serving has not begun yet, so that a late start ends at once.
    FServer.Stop();
    if (!FServing.load() || FEnded.load()) return;
    for (int i = 0; i < 30 && !FEnded.load(); ++i) Sleep(100);
  }

 private:
  void SvrStart() noexcept {
    try {
      FRunEvent.reset(CreateEventW(nullptr, FALSE, FALSE, kRunEventName));
      if (FRunEvent && GetLastError() == ERROR_ALREADY_EXISTS) {
        Trace2File(L"NotifyServer Error: Already exists.");
        FRunEvent.reset();
        FEnded.store(true);
        return;
      }
      base::ThrowLastErrorIf(!FRunEvent, L"CreateEventW", kRunEventName);
      FServing.store(true);
      FServer.Serve();
    } catch (const std::exception& e) {
      Trace(L"TSingleServer.SvrStart", e);
    } catch (...) {
      Trace(L"TSingleServer.SvrStart: unknown exception.");
    }
    FRunEvent.reset();
    FEnded.store(true);
  }

  TConsoleNotifyImpl FHandler;
  TConsoleNotify::TProcessorImpl FProcessor;
  thrift::TServerSocket FServerSocket;
  thrift::TSimpleServer FServer;
  base::UniqueHandle FRunEvent;
  std::atomic<bool> FServing{false};
  std::atomic<bool> FEnded{false};
};

}  // namespace

void TNotifyObservers::CallEvent(const std::wstring& text) const {
  for (std::size_t i = 0; i < FEvents.size(); ++i) {
    try {
      FEvents[i](text);
    } catch (...) {
      Trace2File(L"Error! %s Exception: %s.", base::Format(L"TNotifyObservers.CallEvent[%d]", static_cast<int>(i)),
                 base::CurrentExceptionMessage());
    }
  }
}

TConsoleNotifyImpl::TConsoleNotifyImpl(std::shared_ptr<TNotifyObservers> observers, TickSource ticks)
    : observers_(std::move(observers)), ticks_(std::move(ticks)) {
  if (!ticks_) ticks_ = [] { return static_cast<std::uint32_t>(GetTickCount()); };
}

void TConsoleNotifyImpl::Notify(const INotifyReq& req) {
  if (!req.IsSetNotifyID() || req.NotifyID() == 0) return;
  const std::int32_t id = req.NotifyID();
  const std::wstring& params = req.Params();
  Trace(L"TConsoleNotifyImpl.Notify: NotifyID = %d, Params = %s.", id, params);
  const std::wstring text = base::Format(L"%s=%d,%s", L"NotifyID", id, params);

  const std::uint32_t now = ticks_();
  // Unsigned subtraction keeps the difference right across the tick count's wrap.
  if (now - gLast.tick < 1000 && id == gLast.id && base::SameText(params, gLast.params)) {
    gLast.tick = now;
    Trace(L"TConsoleNotifyImpl.Notify: The same as before, filtered!");
    return;
  }
  gLast.id = id;
  gLast.params = params;
  gLast.tick = now;
  if (observers_) observers_->CallEvent(text);
}

void TNotifyServer::Start() {
  if (gServerThread) return;
  if (!gObservers) gObservers = std::make_shared<TNotifyObservers>();
  auto server = std::make_shared<TSingleServer>(gObservers);
  server->Start();
  gServerThread = std::move(server);
}

void TNotifyServer::Stop() {
  if (!gServerThread) return;
  gServerThread->SvrStop();
  gServerThread.reset();
}

void TNotifyServer::AddObserver(TObserveEvent event) {
  if (!gObservers) gObservers = std::make_shared<TNotifyObservers>();
  gObservers->Add(std::move(event));
}

namespace NotifyServerUnit {

void Initialize() {
  gObservers = std::make_shared<TNotifyObservers>();
  gLast = LastNotify{};
}

void Finalize() {
  TNotifyServer::Stop();
  gObservers.reset();
}

}  // namespace NotifyServerUnit
