// ServerConsole: refuses to run on a server machine, keeps one console per machine across all
// sessions, wakes the running console when started again, and runs the login and main window.
#include <windows.h>

#include <memory>

#include "ConsoleStartup.h"
#include "ConsoleUnits.h"
#include "KSGlobalParams.h"
#include "LogDebug.h"
#include "ConsoleLogin.h"
#include "base/Error.h"
#include "ui/Application.h"
#include "ui/TesselMessageBox.h"
#include "untMain.h"

namespace {

// True when this process is the console to run; false when another one runs (it was woken).
bool CheckInstance() {
  Trace2File(L"ServerConsole start,check instance ...");
  WM_WAKECONSOLE = RegisterWindowMessageW(kWakeMessageName);
  if (WM_WAKECONSOLE == 0) Trace2File(static_cast<int>(GetLastError()), L"RegisterWindowMessage Failed!");
  try {
    bool alreadyExists = false;
    HANDLE handle = nullptr;
    const bool first = CreateMutexWithDALC(kInstanceMutexName, alreadyExists, handle);
    InstanceMutex() = handle;
    if (!first) {
      Trace2File(L"QBConsole Exists! Wake up.");
      if (WM_WAKECONSOLE != 0) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(HWND_BROADCAST, WM_WAKECONSOLE, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
      }
      CloseInstanceMutex();
      Trace2File(L"Current QBConsole instance quit.");
      return false;
    }
  } catch (const std::exception& e) {
    Trace2File(L"Check instan Error:" + base::ExceptionMessage(e));
  }
  return true;
}

int RunConsole() {
  auto& app = ui::Application::Instance();
  app.Initialize(kApplicationTitle);
  app.onException = [](const std::wstring& message) { Trace(message); };
  {
    auto main = std::make_unique<TfrmMain>(GlobalParams().AppPath());
    app.SetMainForm(main.get());
    const TServerLoginResult login = ShowServerLogin();
    if (login.ok) {
      MainServerIP = login.serverIp;
      main->Show();
      app.Run();
    }
    main.reset();
  }
  CloseInstanceMutex();
  app.Finalize();
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    base::UnitsScope units(ConsoleUnits());
    if (IsOnVeloraServer()) {
      ui::Application::Instance().Initialize(kApplicationTitle);
      TesselMessageBox(ui::Application::Instance().Handle(), L"在Velora服务器上，请直接运行控制台程序！", L"提示",
                       MB_ICONINFORMATION);
      ui::Application::Instance().Finalize();
      return 0;
    }
    if (!CheckInstance()) return 0;
    return RunConsole();
  } catch (...) {
    // Nothing may leave the entry point; the logger may be gone already.
    OutputDebugStringW((L"ServerConsole: " + base::CurrentExceptionMessage()).c_str());
    return 1;
  }
}
