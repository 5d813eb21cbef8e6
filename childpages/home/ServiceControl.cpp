#include "ServiceControl.h"

#include "ThreadUtils.h"
#include "ui/Application.h"

namespace {

struct ServiceHandle {
  SC_HANDLE h = nullptr;
  explicit ServiceHandle(SC_HANDLE handle) : h(handle) {}
  ~ServiceHandle() {
    if (h) CloseServiceHandle(h);
  }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
};

}  // namespace

DWORD ReadServiceState(const std::wstring& name) {
  if (name.empty()) return 0;
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.h) return 0;
  ServiceHandle service(OpenServiceW(manager.h, name.c_str(), SERVICE_QUERY_STATUS));
  if (!service.h) return 0;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service.h, &status)) return 0;
  return status.dwCurrentState;
}

void PumpingSleep(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    ui::Application::Instance().ProcessMessages();
  }
}

namespace {

// The start request and the wait for the running state, on a worker thread: the service manager
// may take its time over a request.
bool StartLoop(const std::wstring& name, int timeLimitMs) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.h) return false;
  ServiceHandle service(OpenServiceW(manager.h, name.c_str(), SERVICE_START | SERVICE_QUERY_STATUS));
  if (!service.h) return false;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (timeLimitMs >= 0 && GetTickCount64() - start >= static_cast<ULONGLONG>(timeLimitMs)) return false;
    if (StartServiceW(service.h, 0, nullptr)) return true;
    Sleep(500);
    SERVICE_STATUS status{};
    if (QueryServiceStatus(service.h, &status) && status.dwCurrentState == SERVICE_RUNNING) return true;
  }
}

}  // namespace

bool StartServiceAndWait(const std::wstring& name, int timeLimitMs) {
  if (name.empty()) return false;
  // The window keeps processing its messages, and the wait ends at the limit even while a
  // request is still out; the worker then ends on its own.
  const DWORD wait = timeLimitMs < 0 ? INFINITE : static_cast<DWORD>(timeLimitMs);
  return MakeSyncThreadFor(wait, [name, timeLimitMs] { return StartLoop(name, timeLimitMs); }).value_or(false);
}
