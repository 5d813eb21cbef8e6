/*
 * Draws shapes and text on a device context that the caller owns, and gives it back as it was. A
 * Canvas saves the context's state when built and restores it when destroyed, so the context must
 * outlive it. Font and pen are selected at once, while text and brush colours are only remembered
 * until PrepareText or FillRect uses them. BufferedPaint collects drawing in a memory bitmap and
 * copies it to the target in its destructor.
 */
#include "Canvas.h"

#include <string>

#include "Gdi.h"
#include "Picture.h"

namespace ui {

Canvas::Canvas(HDC dc) noexcept : dc_(dc), saved_(SaveDC(dc)) {
  // The context's own font and text colour are the starting values, so text drawn before any
  // setter looks as the caller prepared it.
  font_ = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
  fontColor_ = GetTextColor(dc);
}

Canvas::~Canvas() {
  // RestoreDC deselects our pen and brush before the owners delete them.
  RestoreDC(dc_, saved_);
}

void Canvas::SetFont(HFONT font) noexcept {
  font_ = font;
  if (font) SelectObject(dc_, font);
}

void Canvas::SetFontColor(COLORREF color) noexcept { fontColor_ = color; }

void Canvas::SetBrushColor(COLORREF color) {
  brushColor_ = color;
  brushClear_ = false;
}

void Canvas::SetPen(COLORREF color, int width) {
  base::UniquePen pen(CreatePen(PS_SOLID, width, color));
  if (!pen) return;
  // The new pen is selected before the assignment frees the old one, since GDI does not delete a
  // pen that is still selected. If creation fails, the old pen stays.
  SelectObject(dc_, pen.get());
  pen_ = std::move(pen);
}

void Canvas::FillRect(const RECT& rc) {
  if (!brushClear_) FillRect(rc, brushColor_);
}

// An explicit colour fills even when the brush is clear.
void Canvas::FillRect(const RECT& rc, COLORREF color) {
  // ExtTextOut with ETO_OPAQUE fills without creating a brush.
  const COLORREF old = SetBkColor(dc_, color);
  ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  SetBkColor(dc_, old);
}

void Canvas::FrameRect(const RECT& rc, COLORREF color) {
  // On an empty rectangle the strips would fall outside it: with left and right both 10, columns 9
  // and 10 would be painted.
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  FillRect({rc.left, rc.top, rc.right, rc.top + 1}, color);
  FillRect({rc.left, rc.bottom - 1, rc.right, rc.bottom}, color);
  FillRect({rc.left, rc.top, rc.left + 1, rc.bottom}, color);
  FillRect({rc.right - 1, rc.top, rc.right, rc.bottom}, color);
}

void Canvas::Line(int x1, int y1, int x2, int y2) {
  MoveToEx(dc_, x1, y1, nullptr);
  // LineTo leaves out the end point: with a one-pixel pen, a line from (0,0) to (5,0) covers x 0
  // to 4.
  LineTo(dc_, x2, y2);
}

void Canvas::GradientRect(const RECT& rc, COLORREF from, COLORREF to, bool vertical) {
  TRIVERTEX v[2] = {};
  v[0].x = rc.left;
  v[0].y = rc.top;
  // TRIVERTEX channels have 16 bits, so the 8-bit value goes into the high byte: 0x80 becomes
  // 0x8000.
  v[0].Red = static_cast<COLOR16>(GetRValue(from) << 8);
  v[0].Green = static_cast<COLOR16>(GetGValue(from) << 8);
  v[0].Blue = static_cast<COLOR16>(GetBValue(from) << 8);
  v[1].x = rc.right;
  v[1].y = rc.bottom;
  v[1].Red = static_cast<COLOR16>(GetRValue(to) << 8);
  v[1].Green = static_cast<COLOR16>(GetGValue(to) << 8);
  v[1].Blue = static_cast<COLOR16>(GetBValue(to) << 8);
  GRADIENT_RECT g{0, 1};
  if (!GdiGradientFill(dc_, v, 2, &g, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H))
    FillRect(rc, from);
}

SIZE Canvas::TextExtent(std::wstring_view text) const {
  SIZE size{};
  GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &size);
  return size;
}

// Runs before each text output, because other drawing on the same context may have changed its
// colours or background mode.
void Canvas::PrepareText() noexcept {
  SetTextColor(dc_, fontColor_);
  if (brushClear_) {
    SetBkMode(dc_, TRANSPARENT);
  } else {
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, brushColor_);
  }
}

void Canvas::TextOut(int x, int y, std::wstring_view text) {
  PrepareText();
  ExtTextOutW(dc_, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
}

int Canvas::DrawText(std::wstring_view text, RECT& rc, UINT format) {
  PrepareText();
  // DrawTextW may write into the text with DT_MODIFYSTRING; give it a copy it can own.
  std::wstring copy(text);
  return ::DrawTextW(dc_, copy.data(), static_cast<int>(copy.size()), &rc, format);
}

void Canvas::Draw(int x, int y, const Picture& picture) { picture.Draw(dc_, x, y); }

BufferedPaint::BufferedPaint(HDC target, const RECT& rc) noexcept : target_(target), rc_(rc) {
  mem_ = CreateCompatibleDC(target);
  if (!mem_) return;
  // Made from the target, because a new memory context holds a monochrome bitmap and would give a
  // monochrome one.
  bmp_ = CreateCompatibleBitmap(target, rc.right - rc.left, rc.bottom - rc.top);
  if (!bmp_) {
    DeleteDC(mem_);
    mem_ = nullptr;
    return;
  }
  oldBmp_ = SelectObject(mem_, bmp_);
  // Painters keep using the target's coordinates: with rc starting at (40,20), a point drawn there
  // lands on bitmap pixel (0,0).
  SetWindowOrgEx(mem_, rc.left, rc.top, nullptr);
  SelectObject(mem_, GetCurrentObject(target, OBJ_FONT));
}

BufferedPaint::~BufferedPaint() {
  if (!mem_) return;
  // The whole of rc is copied, so the painter must have covered all of it.
  BitBlt(target_, rc_.left, rc_.top, rc_.right - rc_.left, rc_.bottom - rc_.top, mem_, rc_.left, rc_.top, SRCCOPY);
  // The bitmap has to be deselected before it can be deleted.
  SelectObject(mem_, oldBmp_);
  DeleteObject(bmp_);
  DeleteDC(mem_);
}

}  // namespace ui
