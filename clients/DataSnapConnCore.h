#pragma once
// The connection core that the three service wrappers share: one DataSnap connection and one
// proxy, the server address, the connection check that replaces the proxy at every
// reconnection, and the call rule (a failed call closes the connection and answers the
// operation's failure value; the next call reconnects; nothing is retried). Each service
// gives a policy: its default port and what it logs.
//
// A whole wrapper call (connection check, reconnection, command, close after a failure) holds
// the wrapper's call lock, so a timer on the window thread and a worker thread sharing one wrapper
// can never free a proxy or command that the other is using; a call from another thread waits
// for the one in flight. The lock is recursive so that operations built from other operations
// nest; a callback that calls back into its own connection is refused by the connection itself.
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "DSProxyBase.h"
#include "DataSnapHelper.h"
#include "LogDebug.h"
#include "base/Error.h"
#include "datasnap/Connection.h"
#include "datasnap/DsError.h"

// The callback handed to the server for a callback argument that the caller leaves absent.
class TNullCb : public datasnap::DbxCallback {
 public:
  nlohmann::json Execute(const nlohmann::json&) override { return nullptr; }
  nlohmann::json ExecuteObject(const nlohmann::json&) override { return nullptr; }
};

// Copies a remote stream into a new memory stream (rewound); absent when the stream is absent
// or the copy fails, never a part of it.
std::unique_ptr<TStream> CopyRemoteStream(std::unique_ptr<TStream> remote);

// The computer name, empty when the system cannot tell it.
std::wstring ReadComputerName();

// What the last failed call of a wrapper ran into.
enum class TCallFailure {
  None,
  NoConnection,  // the connection could not be opened
  ErrorReply,    // the server answered with an error
  Broken,        // the reply was cut off or malformed, or the call timed out
};
struct TLastCallError {
  TCallFailure kind = TCallFailure::None;
  std::wstring message;
};

// Policy: static uint16_t DefaultPort(); static void OnConnectError(const std::wstring& msg);
// static void OnStateError(const std::wstring& msg).
template <class TProxy, class TPolicy>
class TDataSnapConnCore {
 public:
  TDataSnapConnCore(const TDataSnapConnCore&) = delete;
  TDataSnapConnCore& operator=(const TDataSnapConnCore&) = delete;
  virtual ~TDataSnapConnCore() = default;

  // Stores the address and points the connection at it (closing it when open).
  virtual void SetServerIP(const std::wstring& Value) {
    auto lock = LockCalls();
    FServerIp = Value;
    ResetIpPort();
  }

  void ResetIpPort() {
    auto lock = LockCalls();
    const std::wstring host = FServerIp.empty() ? std::wstring(L"127.0.0.1") : FServerIp;
    const unsigned port = FServerPort != 0 ? FServerPort : TPolicy::DefaultPort();
    if (SQLConnection1.Connected()) SQLConnection1.Close();
    SQLConnection1.SetParam(L"HostName", host);
    SQLConnection1.SetParam(L"Port", std::to_wstring(port));
  }

  void InitServer() {
    auto lock = LockCalls();
    ResetIpPort();
    CheckConnection();
  }

  std::wstring GetCompName() const { return ReadComputerName(); }

  const std::wstring& ServerIp() const { return FServerIp; }
  std::uint32_t ServerPort() const { return FServerPort; }
  void SetServerPort(std::uint32_t port) { FServerPort = port; }
  const std::wstring& ComputerName() const { return FComputerName; }
  datasnap::Connection& Connection() { return SQLConnection1; }
  TProxy* Server() const { return FServer.get(); }

  // The failure of the last call made through Call or CallLogged; None after a call that went
  // through.
  TLastCallError LastCallError() const {
    auto lock = LockCalls();
    return FLastError;
  }

  // True when no call is in flight within the given time (for a bounded wait at shutdown).
  bool WaitIdle(std::chrono::milliseconds limit) const {
    std::unique_lock lock(callMutex_, std::defer_lock);
    return lock.try_lock_for(limit);
  }

 protected:
  TDataSnapConnCore() {
    SQLConnection1.SetParam(L"HostName", L"localhost");
    SQLConnection1.SetParam(L"Port", std::to_wstring(TPolicy::DefaultPort()));
    SQLConnection1.SetParam(L"CommunicationProtocol", L"tcp/ip");
    SQLConnection1.SetParam(L"DatasnapContext", L"datasnap/");
    SQLConnection1.SetParam(L"ConnectTimeout", L"3000");
    if (DataSnapHelper::Registered()) {
      FCommandLock = std::make_shared<TDBXConnectionLock>();
      SQLConnection1.SetCommandHook(FCommandLock);
    }
  }

  // Opens a closed connection and makes a new proxy over it; True when open with a proxy.
  bool CheckConnection() {
    auto lock = LockCalls();
    try {
      if (SQLConnection1.Connected()) return true;
    } catch (const std::exception& e) {
      TPolicy::OnStateError(base::ExceptionMessage(e));
      FServer.reset();
      return false;
    }
    try {
      SQLConnection1.Open();
      if (!SQLConnection1.Connected()) {
        FLastError = {TCallFailure::NoConnection, L"The connection did not open."};
        return false;
      }
      FServer.reset();
      FServer = std::make_unique<TProxy>(&SQLConnection1, false);
      return SQLConnection1.Connected() && FServer != nullptr;
    } catch (const std::exception& e) {
      TPolicy::OnConnectError(base::ExceptionMessage(e));
      FLastError = {TCallFailure::NoConnection, base::ExceptionMessage(e)};
      try {
        SQLConnection1.Close();
      } catch (const std::exception& e2) {
        TPolicy::OnStateError(base::ExceptionMessage(e2));
        FServer.reset();
      }
      return false;
    }
  }

  // After a failed call: the next call reconnects and gets a new proxy.
  void CloseAfterFailure() noexcept {
    std::lock_guard lock(callMutex_);
    try {
      SQLConnection1.Close();
    } catch (...) {
    }
  }

  template <class R, class F>
  R Call(F&& f, R failure = R{}) {
    return CallLogged<R>(std::forward<F>(f), [](const std::exception&) {}, std::move(failure));
  }

  // Like Call; the error message goes to onError after the connection is closed.
  template <class R, class F, class E>
  R CallLogged(F&& f, E&& onError, R failure = R{}) {
    auto lock = LockCalls();
    FLastError = {};
    if (!CheckConnection() || !FServer) {
      if (FLastError.kind == TCallFailure::None) FLastError.kind = TCallFailure::NoConnection;
      return failure;
    }
    try {
      return f(*FServer);
    } catch (const std::exception& e) {
      CloseAfterFailure();
      FLastError = {dynamic_cast<const datasnap::RemoteError*>(&e) ? TCallFailure::ErrorReply : TCallFailure::Broken,
                    base::ExceptionMessage(e)};
      onError(e);
      return failure;
    } catch (...) {
      CloseAfterFailure();
      FLastError = {TCallFailure::Broken, base::CurrentExceptionMessage()};
      return failure;
    }
  }

  template <class F>
  void CallVoid(F&& f) {
    Call<bool>([&](TProxy& s) {
      f(s);
      return true;
    });
  }

  template <class F>
  std::unique_ptr<TStream> CallStreamCopy(F&& f) {
    return CopyRemoteStream(Call<std::unique_ptr<TStream>>(std::forward<F>(f)));
  }

  // The destructor's steps, each guarded by itself; the texts are the service's own.
  void CloseForDestroy(void (*onCloseError)(const std::wstring&)) noexcept {
    std::lock_guard lock(callMutex_);
    FServer.reset();
    try {
      SQLConnection1.Close();
    } catch (const std::exception& e) {
      onCloseError(base::ExceptionMessage(e));
    } catch (...) {
    }
  }

  // With the command lock registered it is taken first, always in this order, so that a wait
  // at the wrapper's door shows in the command's log lines.
  struct TCallLock {
    TConnectionLockHold commandLock;
    std::unique_lock<std::recursive_timed_mutex> callLock;
  };
  TCallLock LockCalls() const {
    return TCallLock{TConnectionLockHold(FCommandLock.get()), std::unique_lock(callMutex_)};
  }

  // Declared before the connection, which runs its commands through it.
  std::shared_ptr<TDBXConnectionLock> FCommandLock;
  datasnap::Connection SQLConnection1;
  std::unique_ptr<TProxy> FServer;
  std::wstring FServerIp;
  std::uint32_t FServerPort = 0;
  std::wstring FComputerName;
  TLastCallError FLastError;

 private:
  mutable std::recursive_timed_mutex callMutex_;
};

// Destroys a shared instance at unit finalisation. One still in a call after a bounded wait (a
// worker that closing stopped waiting for) is left to the end of the process instead.
template <class T>
void FinalizeSharedInstance(std::unique_ptr<T>& instance, const wchar_t* name) noexcept {
  constexpr std::chrono::milliseconds kWait{2000};
  if (instance && !instance->WaitIdle(kWait)) {
    Trace2File(L"%s: a call is still running at exit; the connection is left open.", std::wstring(name));
    (void)instance.release();
  }
  instance.reset();
}
