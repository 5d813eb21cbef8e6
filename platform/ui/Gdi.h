#pragma once
// Scoped GDI pairs: a window DC with the window that released it, a selected object with the one
// it replaced, a BeginPaint/EndPaint bracket.
#include <windows.h>

#include <utility>

namespace ui {

class WindowDC {
 public:
  explicit WindowDC(HWND hwnd) noexcept : hwnd_(hwnd), hdc_(GetDC(hwnd)) {}
  ~WindowDC() {
    if (hdc_) ReleaseDC(hwnd_, hdc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const noexcept { return hdc_; }

 private:
  HWND hwnd_;
  HDC hdc_;
};

class SelectGuard {
 public:
  SelectGuard(HDC hdc, HGDIOBJ obj) noexcept : hdc_(hdc), old_(obj ? SelectObject(hdc, obj) : nullptr) {}
  ~SelectGuard() {
    if (old_) SelectObject(hdc_, old_);
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  HDC hdc_;
  HGDIOBJ old_;
};

class PaintScope {
 public:
  explicit PaintScope(HWND hwnd) noexcept : hwnd_(hwnd) { hdc_ = BeginPaint(hwnd, &ps_); }
  ~PaintScope() { EndPaint(hwnd_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const noexcept { return hdc_; }
  const RECT& area() const noexcept { return ps_.rcPaint; }

 private:
  HWND hwnd_;
  HDC hdc_;
  PAINTSTRUCT ps_{};
};

// A memory DC with a compatible bitmap; paints into it and copies to the target on destruction,
// so a control that paints a lot never flickers.
class BufferedPaint {
 public:
  BufferedPaint(HDC target, const RECT& rc) noexcept;
  ~BufferedPaint();
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;
  HDC dc() const noexcept { return mem_ ? mem_ : target_; }

 private:
  HDC target_;
  RECT rc_;
  HDC mem_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ oldBmp_ = nullptr;
};

}  // namespace ui
