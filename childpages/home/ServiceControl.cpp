#include "ServiceControl.h"

#include "LogDebug.h"
#include "base/Error.h"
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

bool StartServiceAndWait(const std::wstring& name, int timeLimitMs) {
  if (name.empty()) return false;
  try {
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.h) return false;
    ServiceHandle service(OpenServiceW(manager.h, name.c_str(), SERVICE_START | SERVICE_QUERY_STATUS));
    if (!service.h) return false;
    const ULONGLONG start = GetTickCount64();
    const auto timedOut = [&] {
      return timeLimitMs >= 0 && GetTickCount64() - start >= static_cast<ULONGLONG>(timeLimitMs);
    };
    for (;;) {
      if (timedOut()) return false;
      if (StartServiceW(service.h, 0, nullptr)) return true;
      PumpingSleep(500);
      SERVICE_STATUS status{};
      if (QueryServiceStatus(service.h, &status) && status.dwCurrentState == SERVICE_RUNNING) return true;
    }
  } catch (const std::exception& e) {
    Trace2File(L"Error! %s Exception: %s.", std::wstring(L"StartService"), base::ExceptionMessage(e));
    return false;
  }
}
