/*
 * Keeps one window as the owner of the module's forms and pumps the thread's messages until the
 * program ends. Run and ProcessMessages offer what they fetch to PreTranslate first and dispatch
 * it only when no accelerator or form consumed it. Two handles are kept apart: own_ is the window
 * that Initialize creates and Finalize destroys, while handle_ is the one in use, which a host may
 * replace. terminated_ links the loops, Terminate and the query given to base. Exceptions that
 * reach a boundary are logged, then passed to onException.
 */
#include "Application.h"

#include "Control.h"
#include "Form.h"
#include "Guard.h"
#include "base/Diagnostics.h"
#include "base/Error.h"
#include "base/Format.h"

namespace ui {

// Call it from a catch block, while the exception is still current. The trace comes before the
// hook, so the message is logged even when the hook then fails.
void ReportBoundaryException(std::wstring_view where) noexcept {
  try {
    const std::wstring message = base::CurrentExceptionMessage();
    base::TraceFormat(true, L"Error! %s Exception: %s.", where, message);
    Application::Instance().HandleException(message);
  } catch (...) {
    // Nothing more can be reported from a boundary whose logger failed.
  }
}

Application& Application::Instance() noexcept {
  static Application app;
  return app;
}

void Application::Initialize(std::wstring_view title) {
  title_ = title;
  terminated_ = false;
  // Work run through MakeSyncThread stops processing messages once the program terminates.
  base::SetTerminatedQuery([this] { return terminated_; });
  // A repeated call only resets the state above; the class and the window are made once until
  // Finalize.
  if (own_) return;
  className_ = ModuleClassName(L"KsUi.Application.");
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = &Application::WndProc;
  wc.hInstance = ModuleInstance();
  wc.lpszClassName = className_.c_str();
  base::ThrowLastErrorIf(!RegisterClassExW(&wc), L"RegisterClassExW", className_);
  // A zero-sized popup with a caption: it is the owner of every form, so that the program has one
  // taskbar button whatever form is active, and minimising it hides the owned forms with it.
  own_ = CreateWindowExW(0, className_.c_str(), title_.c_str(),
                         WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                         GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr,
                         ModuleInstance(), nullptr);
  if (!own_) {
    // UnregisterClassW can overwrite the thread's last error, so the code of the failed creation
    // is put back for ThrowLastError.
    const DWORD code = GetLastError();
    UnregisterClassW(className_.c_str(), ModuleInstance());
    SetLastError(code);
    base::ThrowLastError(L"CreateWindowExW", className_);
  }
  // A host window set through ReplaceHandle before this call stays in use.
  if (!handle_) handle_ = own_;
}

void Application::Finalize() noexcept {
  base::SetTerminatedQuery(nullptr);
  if (own_) {
    // Windows also destroys the windows that this one owns. A class can be unregistered only after
    // its last window is gone, hence the order.
    DestroyWindow(own_);
    UnregisterClassW(className_.c_str(), ModuleInstance());
  }
  handle_ = nullptr;
  own_ = nullptr;
  mainForm_ = nullptr;
  idle_.clear();
}

HWND Application::ReplaceHandle(HWND host) noexcept {
  const HWND saved = handle_;
  handle_ = host;
  return saved;
}

void Application::RestoreHandle(HWND saved) noexcept {
  if (saved == nullptr || saved == reinterpret_cast<HWND>(-1)) return;
  handle_ = saved;
}

void Application::SetTitle(std::wstring_view title) {
  title_ = title;
  if (own_) SetWindowTextW(own_, title_.c_str());
}

LRESULT CALLBACK Application::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return Guard(L"Application.WndProc", LRESULT{0}, [&]() -> LRESULT {
    Application& app = Instance();
    switch (msg) {
      case WM_SYSCOMMAND:
        // The system uses the low four bits of an SC_ command itself, so they are masked off:
        // 0xF023 becomes 0xF020, which is SC_MINIMIZE.
        if ((wp & 0xFFF0) == SC_MINIMIZE) {
          app.Minimize();
          return 0;
        }
        if ((wp & 0xFFF0) == SC_RESTORE) {
          app.Restore();
          return 0;
        }
        break;
      case WM_ACTIVATE:
        // The application window is never the one to type into: hand activation to the main form.
        if (LOWORD(wp) != WA_INACTIVE && app.mainForm_ && app.mainForm_->Handle() &&
            IsWindowVisible(app.mainForm_->Handle()) && !IsIconic(hwnd))
          ::SetFocus(app.mainForm_->Handle());
        return 0;
      case WM_CLOSE:
        // DefWindowProcW would destroy the window here and leave own_ stale; ending the loop
        // leaves the destruction to Finalize.
        app.Terminate();
        return 0;
      default: break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  });
}

void Application::Run() {
  if (mainForm_ && mainForm_->Handle()) mainForm_->Show();
  MSG msg;
  while (!terminated_) {
    // Idle runs only when the queue is empty, just before GetMessageW blocks, so the handlers run
    // once per lull and not continuously.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) Idle();
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) {
      terminated_ = true;
      break;
    }
    // GetMessageW is not a plain boolean: -1 means that it failed and msg holds nothing to
    // dispatch.
    if (r == -1) {
      base::TraceFormat(true, L"GetMessageW failed: %d", static_cast<unsigned>(GetLastError()));
      break;
    }
    if (!PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void Application::Terminate() noexcept {
  if (terminated_) return;
  terminated_ = true;
  // The posted WM_QUIT wakes a loop that is blocked in GetMessageW and so cannot see the flag.
  PostQuitMessage(0);
}

void Application::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the loop that owns it
      // Another turn would fetch the reposted WM_QUIT again, and the loop would never end.
      return;
    }
    if (!PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

bool Application::PreTranslate(MSG& msg) {
  if (accel_ && accelTarget_ && TranslateAcceleratorW(accelTarget_, accel_, &msg)) return true;
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !msg.hwnd) return false;
  // GA_ROOT climbs parents but not owners, so a key pressed in an owned dialog goes to that
  // dialog's form and not to the form behind it.
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (auto* form = dynamic_cast<Form*>(Control::FromHandle(root))) return form->PreTranslate(msg);
  return false;
}

void Application::AddIdleHandler(const void* key, std::function<void()> handler) {
  // One handler per key: adding under the same key replaces the old handler and moves it to the
  // end of the order.
  RemoveIdleHandler(key);
  idle_.emplace_back(key, std::move(handler));
}

void Application::RemoveIdleHandler(const void* key) noexcept {
  std::erase_if(idle_, [key](const auto& entry) { return entry.first == key; });
}

void Application::Idle() noexcept {
  // A handler may add or remove handlers: walk a copy.
  const auto handlers = idle_;
  // The Guard wraps one handler at a time, so an exception it stops ends that handler and the next
  // one still runs.
  for (const auto& entry : handlers)
    Guard(L"Application.Idle", 0, [&] {
      entry.second();
      return 0;
    });
}

void Application::Minimize() {
  if (!handle_) return;
  ShowWindow(handle_, SW_MINIMIZE);
  if (onMinimize) onMinimize();
}

void Application::Restore() {
  if (!handle_) return;
  ShowWindow(handle_, SW_RESTORE);
  if (mainForm_ && mainForm_->Handle()) SetForegroundWindow(mainForm_->Handle());
  if (onRestore) onRestore();
}

void Application::HandleException(const std::wstring& message) noexcept {
  if (!onException) return;
  try {
    onException(message);
  } catch (...) {
    // The hook itself failed; the message was logged already.
  }
}

}  // namespace ui
