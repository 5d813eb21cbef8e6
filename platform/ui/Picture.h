#pragma once
// A picture held as a 32-bit top-down DIB section: drawn by the program with a Canvas, shown with
// an optional transparent key colour, captured from a window and saved as BMP.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/UniqueHandle.h"

namespace ui {

class Picture {
 public:
  Picture() = default;
  Picture(int width, int height, COLORREF fill = RGB(255, 255, 255)) { Create(width, height, fill); }
  Picture(const Picture& other) { Assign(other); }
  Picture& operator=(const Picture& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  Picture(Picture&&) noexcept = default;
  Picture& operator=(Picture&&) noexcept = default;

  void Create(int width, int height, COLORREF fill = RGB(255, 255, 255));
  void Assign(const Picture& other);
  void Clear() noexcept;
  bool Empty() const noexcept { return !bitmap_; }
  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  HBITMAP Handle() const noexcept { return bitmap_.get(); }

  // Pixels of this colour are left out when the picture is drawn.
  void SetTransparentColor(std::optional<COLORREF> color) noexcept { transparent_ = color; }
  std::optional<COLORREF> TransparentColor() const noexcept { return transparent_; }

  COLORREF Pixel(int x, int y) const noexcept;
  void Draw(HDC target, int x, int y) const;

  // The window's current look, as PrintWindow renders it.
  static Picture CaptureWindow(HWND hwnd);
  void SaveBmp(const std::wstring& path) const;

 private:
  base::UniqueBitmap bitmap_;
  uint32_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::optional<COLORREF> transparent_;
};

// A memory DC with the picture selected, for drawing into it.
class PictureDC {
 public:
  explicit PictureDC(Picture& picture);
  ~PictureDC();
  PictureDC(const PictureDC&) = delete;
  PictureDC& operator=(const PictureDC&) = delete;
  HDC dc() const noexcept { return dc_; }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace ui
