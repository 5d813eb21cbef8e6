#pragma once
// Points the module's logger at a fresh folder with the ".debug" flag in it, and collects what
// goes to the debugger output (from any thread).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "LogDebug.h"

namespace notify_test {

class LogCapture {
 public:
  explicit LogCapture(const std::string& name) {
    dir_ = std::filesystem::temp_directory_path() /
           ("notify_" + std::to_string(GetCurrentProcessId()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / ".debug").put('\n');
    GlobalLogDebug().SetLogPath(dir_.wstring());
    GlobalLogDebug().SetFlagFilePath(dir_.wstring());
    GlobalLogDebug().SetViewSinkForTesting([this](std::wstring_view piece) {
      std::lock_guard lock(mutex_);
      view_.emplace_back(piece);
    });
  }
  ~LogCapture() {
    GlobalLogDebug().SetViewSinkForTesting(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Messages seen on the debugger output (the entry's columns cut off).
  std::vector<std::wstring> View() {
    std::lock_guard lock(mutex_);
    std::vector<std::wstring> out;
    for (const auto& line : view_) out.push_back(line.size() > 70 ? line.substr(70) : line);
    return out;
  }
  void ClearView() {
    std::lock_guard lock(mutex_);
    view_.clear();
  }
  // The daily file's text (ANSI; the messages we look for are ASCII).
  std::string File() const {
    std::ifstream in(std::filesystem::path(GlobalLogDebug().CurrentLogFileName()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path dir_;
  std::mutex mutex_;
  std::vector<std::wstring> view_;
};

}  // namespace notify_test
