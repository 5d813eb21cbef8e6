#pragma once
// Drawing on a device context with a current font, brush and pen, as the forms' paint handlers
// and the house painters use it. Every object the canvas selects is put back when it goes away.
#include <windows.h>

#include <string_view>

#include "base/UniqueHandle.h"

namespace ui {

class Picture;

class Canvas {
 public:
  explicit Canvas(HDC dc) noexcept;
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC Handle() const noexcept { return dc_; }

  void SetFont(HFONT font) noexcept;
  HFONT Font() const noexcept { return font_; }
  void SetFontColor(COLORREF color) noexcept;
  COLORREF FontColor() const noexcept { return fontColor_; }
  void SetBrushColor(COLORREF color);
  COLORREF BrushColor() const noexcept { return brushColor_; }
  // A clear brush fills nothing and draws text transparently.
  void SetBrushClear(bool clear) noexcept { brushClear_ = clear; }
  bool BrushClear() const noexcept { return brushClear_; }
  void SetPen(COLORREF color, int width = 1);

  void FillRect(const RECT& rc);
  void FillRect(const RECT& rc, COLORREF color);
  void FrameRect(const RECT& rc, COLORREF color);
  void Line(int x1, int y1, int x2, int y2);
  void GradientRect(const RECT& rc, COLORREF from, COLORREF to, bool vertical);

  SIZE TextExtent(std::wstring_view text) const;
  int TextWidth(std::wstring_view text) const { return TextExtent(text).cx; }
  int TextHeight(std::wstring_view text) const { return TextExtent(text).cy; }
  void TextOut(int x, int y, std::wstring_view text);
  // DrawTextW with the canvas's font and colour; returns the text height.
  int DrawText(std::wstring_view text, RECT& rc, UINT format);
  void Draw(int x, int y, const Picture& picture);

 private:
  void PrepareText() noexcept;

  HDC dc_;
  int saved_;
  HFONT font_ = nullptr;
  COLORREF fontColor_ = RGB(0, 0, 0);
  COLORREF brushColor_ = RGB(255, 255, 255);
  bool brushClear_ = false;
  base::UniqueBrush brush_;
  base::UniquePen pen_;
};

}  // namespace ui
