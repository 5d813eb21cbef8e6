// The service start of the home page's start buttons, with a service of this machine that cannot
// start: the wait ends within its limit, and the window's messages are handled meanwhile.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ServiceControl.h"
#include "ThreadUtils.h"

namespace {

// A name of this run's own: the service manager may keep a deleted service's name for a while.
const std::wstring kService = L"KsHomeTestService" + std::to_wstring(GetCurrentProcessId());
int gTicks = 0;

void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++gTicks; }

class BrokenService {
 public:
  BrokenService() {
    manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager_) return;
    service_ = CreateServiceW(manager_, kService.c_str(), kService.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                              SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, L"C:\\no-such-folder\\no-such-service.exe",
                              nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  ~BrokenService() {
    if (service_) {
      DeleteService(service_);
      CloseServiceHandle(service_);
    }
    if (manager_) CloseServiceHandle(manager_);
  }
  explicit operator bool() const { return service_ != nullptr; }

 private:
  SC_HANDLE manager_ = nullptr;
  SC_HANDLE service_ = nullptr;
};

TEST(ServiceStart, AServiceThatCannotStartEndsWithinTheLimitWhileTheWindowAnswers) {
  MainThreadID = GetCurrentThreadId();
  BrokenService service;
  ASSERT_TRUE(service) << GetLastError();
  EXPECT_EQ(ReadServiceState(kService), DWORD{SERVICE_STOPPED});

  gTicks = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, CountTick);
  const ULONGLONG start = GetTickCount64();
  EXPECT_FALSE(StartServiceAndWait(kService, 1500));
  const ULONGLONG took = GetTickCount64() - start;
  KillTimer(nullptr, timer);
  EXPECT_GE(took, 1500u);
  EXPECT_LT(took, 2500u);
  EXPECT_GE(gTicks, 5);  // the timer kept ticking through the wait

  // Nothing to start: no wait at all.
  for (const wchar_t* name : {L"", L"KsNoSuchService"}) {
    const ULONGLONG at = GetTickCount64();
    EXPECT_FALSE(StartServiceAndWait(name, 5000));
    EXPECT_LT(GetTickCount64() - at, 1000u);
    EXPECT_EQ(ReadServiceState(name), 0u);
  }
}

}  // namespace
