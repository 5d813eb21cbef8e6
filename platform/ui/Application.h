#pragma once
// The module's application object: the hidden application window that carries the taskbar
// button and the title, the run loop, terminate, minimise and restore, and the exception hook.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace ui {

class Form;

class Application {
 public:
  // The one object of this module.
  static Application& Instance() noexcept;

  // Creates the hidden application window.
  void Initialize(std::wstring_view title);
  // Destroys the application window when this module created it.
  void Finalize() noexcept;

  HWND Handle() const noexcept { return handle_; }
  // A plug-in takes its host's application window instead of its own.
  void SetHandle(HWND hwnd) noexcept;

  void SetTitle(std::wstring_view title);
  const std::wstring& Title() const noexcept { return title_; }

  void SetMainForm(Form* form) noexcept { mainForm_ = form; }
  Form* MainForm() const noexcept { return mainForm_; }

  // Shows the main form and runs the message loop until Terminate.
  void Run();
  void Terminate() noexcept;
  bool Terminated() const noexcept { return terminated_; }
  // Handles every message that is waiting, then returns.
  void ProcessMessages();
  // Accelerators first, then the form of the window that gets the message (Tab, Enter, Esc).
  bool PreTranslate(MSG& msg);
  void SetAccelerators(HACCEL table, HWND target) noexcept {
    accel_ = table;
    accelTarget_ = target;
  }

  void Minimize();
  void Restore();

  // Called with the text of an exception that reached a window procedure or another boundary.
  std::function<void(const std::wstring& message)> onException;
  std::function<void()> onMinimize;
  std::function<void()> onRestore;

  void HandleException(const std::wstring& message) noexcept;

 private:
  Application() = default;
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

  HWND handle_ = nullptr;
  bool ownsHandle_ = false;
  bool terminated_ = false;
  std::wstring title_;
  std::wstring className_;
  Form* mainForm_ = nullptr;
  HACCEL accel_ = nullptr;
  HWND accelTarget_ = nullptr;
};

}  // namespace ui
