#pragma once
// Helpers of the console tests: a folder of stand-in page libraries under the names the host
// looks for, the record those libraries write, and windows of other processes.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace console_test {

// The folder of the test programs (and of ServerConsole.exe).
std::wstring BinDir();

// A fresh folder holding the given stand-in libraries: pairs of (built library, name to give it).
class PluginFolder {
 public:
  explicit PluginFolder(std::initializer_list<std::pair<std::wstring, std::wstring>> libraries);
  ~PluginFolder();
  PluginFolder(const PluginFolder&) = delete;
  PluginFolder& operator=(const PluginFolder&) = delete;
  const std::wstring& Path() const noexcept { return path_; }
  // Writes "<name>.caption" for a minimal page.
  void SetCaption(const std::wstring& libraryName, const std::wstring& caption) const;

 private:
  std::wstring path_;
};

// The record the stand-in libraries append to; set for this process on construction.
class CallRecord {
 public:
  CallRecord();
  ~CallRecord();
  // Every line, "<library> <call> <arguments>".
  std::vector<std::wstring> Lines() const;
  // The lines of one library without the library's name, optionally only calls of one name.
  std::vector<std::wstring> Calls(const std::wstring& library, const std::wstring& call = L"") const;
  void Clear() const;
  const std::wstring& Path() const noexcept { return path_; }

 private:
  std::wstring path_;
};

// The top-level window of any process with this caption, or null.
HWND FindTopWindow(const std::wstring& caption);
// The first child of a window whose text is the given text.
HWND FindChildByText(HWND parent, const std::wstring& text);
std::wstring WindowText(HWND hwnd);
// The text of a message box (its non-empty static control).
std::wstring MessageBoxText(HWND box);

}  // namespace console_test
