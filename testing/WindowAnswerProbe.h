#pragma once
// Measures whether a window keeps answering while its thread is inside a long call: another
// thread sends it WM_NULL every 50 ms and keeps the longest time an answer took.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace testing_suite {

class WindowAnswerProbe {
 public:
  static constexpr DWORD kGiveUpMs = 5000;

  explicit WindowAnswerProbe(HWND hwnd) : thread_([this, hwnd] { Run(hwnd); }) {}
  ~WindowAnswerProbe() { Stop(); }
  WindowAnswerProbe(const WindowAnswerProbe&) = delete;
  WindowAnswerProbe& operator=(const WindowAnswerProbe&) = delete;

  // Ends the probing; the longest wait for an answer in ms (kGiveUpMs when one never came).
  DWORD Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return worst_;
  }
  int Answers() const { return answers_; }

 private:
  void Run(HWND hwnd) {
    while (!stop_) {
      const ULONGLONG start = GetTickCount64();
      DWORD_PTR ignored = 0;
      if (SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, kGiveUpMs, &ignored)) {
        worst_ = std::max<DWORD>(worst_, static_cast<DWORD>(GetTickCount64() - start));
        ++answers_;
      } else {
        worst_ = kGiveUpMs;
      }
      Sleep(50);
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<DWORD> worst_{0};
  std::atomic<int> answers_{0};
  std::thread thread_;
};

}  // namespace testing_suite
