#include "KeepAlive.h"

#include "KSGlobalRoutines.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "LogDebug.h"
#include "ServerProbe.h"
#include "base/Error.h"
#include "base/StringList.h"

TKeepAlive::TKeepAlive()
    : TKeepAlive([](const std::wstring& ip, const std::atomic<bool>& stop) {
        return IsMasterServerOnLine(ip, &stop);
      }) {}

TKeepAlive::TKeepAlive(Probe probe) : probe_(std::move(probe)) {}

TKeepAlive::~TKeepAlive() {
  stop_ = true;
  Wait();
}

void TKeepAlive::Wait() {
  std::lock_guard lock(mutex_);
  if (worker_.joinable()) worker_.join();
}

UINT TKeepAlive::Tick(const std::wstring& serverIp) {
  if (serverIp.empty() || running_.load()) return kIntervalMs;
  std::lock_guard lock(mutex_);
  if (worker_.joinable()) worker_.join();  // the previous round has ended: running_ is false
  running_ = true;
  try {
    worker_ = std::thread([this, serverIp] { Round(serverIp); });
  } catch (const std::exception& e) {
    running_ = false;
    Trace2File(L"TKeepAlive.Tick", e);
  }
  return kIntervalMs;
}

void TKeepAlive::Round(std::wstring serverIp) {
  try {
    if (probe_(serverIp, stop_)) {
      const auto addresses = TGlobalRoutines::GetLocalIPAddresses();
      for (const std::wstring& address : addresses->Items()) {
        if (stop_) break;
        KavoNetDataSnapConn()->RegisteCallBackIp(address, kRegValidTime);
      }
    }
  } catch (const std::exception& e) {
    Trace2File(L"TKeepAlive.Round", e);
  } catch (...) {
    Trace2File(L"Error! TKeepAlive.Round Exception: " + base::CurrentExceptionMessage() + L".");
  }
  running_ = false;
}
