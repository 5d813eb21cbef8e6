#pragma once
// The hint of a control: a tooltip shown while the mouse rests on it.
#include <windows.h>

#include <string>

class TControlHint {
 public:
  TControlHint() = default;
  ~TControlHint();
  TControlHint(const TControlHint&) = delete;
  TControlHint& operator=(const TControlHint&) = delete;

  void Create(HWND control, const std::wstring& text);
  HWND Handle() const noexcept { return tip_; }
  // The text the tooltip shows for the control.
  std::wstring Text() const;

 private:
  HWND tip_ = nullptr;
  HWND control_ = nullptr;
};
