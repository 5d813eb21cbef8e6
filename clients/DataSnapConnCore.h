#pragma once
// The connection core that the three service wrappers share: one DataSnap connection and one
// proxy, the server address, the connection check that replaces the proxy at every
// reconnection, and the call rule (a failed call closes the connection and answers the
// operation's failure value; the next call reconnects; nothing is retried). Each service
// gives a policy: its default port and what it logs.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "DSProxyBase.h"
#include "DataSnapHelper.h"
#include "LogDebug.h"
#include "base/Error.h"
#include "datasnap/Connection.h"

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
    FServerIp = Value;
    ResetIpPort();
  }

  void ResetIpPort() {
    TConnectionLockHold hold(FCommandLock.get());
    const std::wstring host = FServerIp.empty() ? std::wstring(L"127.0.0.1") : FServerIp;
    const unsigned port = FServerPort != 0 ? FServerPort : TPolicy::DefaultPort();
    if (SQLConnection1.Connected()) SQLConnection1.Close();
    SQLConnection1.SetParam(L"HostName", host);
    SQLConnection1.SetParam(L"Port", std::to_wstring(port));
  }

  void InitServer() {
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
    try {
      if (SQLConnection1.Connected()) return true;
    } catch (const std::exception& e) {
      TPolicy::OnStateError(base::ExceptionMessage(e));
      FServer.reset();
      return false;
    }
    try {
      SQLConnection1.Open();
      if (!SQLConnection1.Connected()) return false;
      FServer.reset();
      FServer = std::make_unique<TProxy>(&SQLConnection1, false);
      return SQLConnection1.Connected() && FServer != nullptr;
    } catch (const std::exception& e) {
      TPolicy::OnConnectError(base::ExceptionMessage(e));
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
    try {
      SQLConnection1.Close();
    } catch (...) {
    }
  }

  // A worker thread and the window thread may share the wrapper: with the lock registered, the
  // whole call runs under it, so neither closes or replaces the proxy under the other.
  template <class R, class F>
  R Call(F&& f, R failure = R{}) {
    TConnectionLockHold hold(FCommandLock.get());
    if (!CheckConnection() || !FServer) return failure;
    try {
      return f(*FServer);
    } catch (...) {
      CloseAfterFailure();
      return failure;
    }
  }

  // Like Call; the error message goes to onError after the connection is closed.
  template <class R, class F, class E>
  R CallLogged(F&& f, E&& onError, R failure = R{}) {
    TConnectionLockHold hold(FCommandLock.get());
    if (!CheckConnection() || !FServer) return failure;
    try {
      return f(*FServer);
    } catch (const std::exception& e) {
      CloseAfterFailure();
      onError(e);
      return failure;
    } catch (...) {
      CloseAfterFailure();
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
    FServer.reset();
    try {
      SQLConnection1.Close();
    } catch (const std::exception& e) {
      onCloseError(base::ExceptionMessage(e));
    } catch (...) {
    }
  }

  // Declared before the connection, which runs its commands through it.
  std::shared_ptr<TDBXConnectionLock> FCommandLock;
  datasnap::Connection SQLConnection1;
  std::unique_ptr<TProxy> FServer;
  std::wstring FServerIp;
  std::uint32_t FServerPort = 0;
  std::wstring FComputerName;
};
