#pragma once
// The module's application object: the hidden application window that carries the taskbar
// button and the title, the run loop, terminate, minimise and restore, and the exception hook.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

  // The module's owner window: the owner of its forms, dialogs and message boxes.
  HWND Handle() const noexcept { return handle_; }
  // A page's Initialize hands the module's windows to its host's window and keeps the handle this
  // returns; its Release gives that back with RestoreHandle. The module's own window stays alive.
  HWND ReplaceHandle(HWND host) noexcept;
  // Back to a handle that ReplaceHandle returned; nothing for 0 or -1 (none was saved).
  void RestoreHandle(HWND saved) noexcept;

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

  // Work for the moments when the module's message loops find no message waiting (the update pass
  // of action lists). The key removes it again.
  void AddIdleHandler(const void* key, std::function<void()> handler);
  void RemoveIdleHandler(const void* key) noexcept;
  void Idle() noexcept;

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
  HWND own_ = nullptr;  // the window this module created
  bool terminated_ = false;
  std::wstring title_;
  std::wstring className_;
  Form* mainForm_ = nullptr;
  HACCEL accel_ = nullptr;
  HWND accelTarget_ = nullptr;
  std::vector<std::pair<const void*, std::function<void()>>> idle_;
};

}  // namespace ui
