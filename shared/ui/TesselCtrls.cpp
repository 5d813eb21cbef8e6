/*
 * Draws a word-wrapped label line by line and, with auto height on, fits its window to the text.
 * Changes of caption, line height or font run through AdjustBounds, which measures with the same
 * tessel::WrapText that Paint draws with, so the measured and the drawn line breaks come from one
 * routine. Line distance is the larger of FLineHeight and the font's own height.
 */
#include "TesselCtrls.h"

#include <algorithm>

#include "TextLines.h"
#include "ui/Canvas.h"
#include "ui/Gdi.h"

void TTesselLabel::Create(const CreateArgs& args) {
  FLineHeight = args.lineHeight;
  FAutoHeight = args.autoHeight;
  alignment_ = args.alignment;
  layout_ = args.layout;
  CreateCustom(args.parent, WS_CHILD | WS_VISIBLE, 0, args.bounds, args.caption);
  // Sizing needs the window and its font, so it comes after CreateCustom.
  AdjustBounds();
}

void TTesselLabel::SetCaption(const std::wstring& caption) {
  SetText(caption);
  AdjustBounds();
  Invalidate();
}

void TTesselLabel::SetLineHeight(int value) {
  if (value == FLineHeight) return;
  FLineHeight = value;
  AdjustBounds();
  Invalidate();
}

void TTesselLabel::SetAutoHeight(bool value) {
  // Switching this off leaves the window at its last size, as AdjustBounds then returns at once.
  FAutoHeight = value;
  AdjustBounds();
}

void TTesselLabel::SetFontColor(COLORREF color) {
  color_ = color;
  Invalidate();
}

// Measures with whatever font is selected in `dc`, so the caller must select the label's font
// first.
int TTesselLabel::TextHeight(HDC dc) const {
  SIZE size{};
  GetTextExtentPoint32W(dc, L"国8Aq", 4, &size);
  return size.cy;
}

int TTesselLabel::Pitch() const {
  ui::WindowDC dc(Handle());
  ui::SelectGuard font(dc.get(), Font());
  return std::max(FLineHeight, TextHeight(dc.get()));
}

int TTesselLabel::MeasureHeight(int width) const {
  ui::WindowDC dc(Handle());
  ui::SelectGuard font(dc.get(), Font());
  const int th = TextHeight(dc.get());
  const int pitch = std::max(FLineHeight, th);
  const std::wstring text = Text();
  const int n = text.empty() ? 0 : static_cast<int>(tessel::WrapText(dc.get(), text, width).size());
  if (n == 0) return th;
  // The extra gap lies between lines and not after the last: 3 lines of 16 pixels at a pitch of 20
  // need 48 + 4 * 2 = 56. An empty text still takes one line.
  return n * th + (pitch - th) * (n - 1);
}

void TTesselLabel::AdjustBounds() {
  if (!FAutoHeight || !Handle()) return;
  const RECT rc = Bounds();
  // The present width is the wrapping limit; the window then takes the width of the widest line.
  const int width = rc.right - rc.left;
  int measuredWidth = 0;
  {
    ui::WindowDC dc(Handle());
    ui::SelectGuard font(dc.get(), Font());
    for (const std::wstring& line : tessel::WrapText(dc.get(), Text(), width)) {
      SIZE size{};
      GetTextExtentPoint32W(dc.get(), line.c_str(), static_cast<int>(line.size()), &size);
      measuredWidth = std::max<int>(measuredWidth, size.cx);
    }
  }
  const int height = MeasureHeight(width);
  // A right-aligned label keeps its right edge.
  const int left = alignment_ == DT_RIGHT ? rc.right - measuredWidth : rc.left;
  SetWindowPos(Handle(), nullptr, left, rc.top, measuredWidth, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TTesselLabel::Paint(HDC dc) {
  RECT client;
  GetClientRect(Handle(), &client);
  Control* parent = FromHandle(ParentHandle());
  if (HBRUSH brush = parent ? parent->BackgroundBrush() : nullptr) ::FillRect(dc, &client, brush);
  ui::Canvas canvas(dc);
  // Must precede the measuring below, since TextHeight and WrapText work with the font in the
  // device context.
  canvas.SetFont(Font());
  canvas.SetBrushClear(true);
  const int th = TextHeight(dc);
  const int pitch = std::max(FLineHeight, th);
  const std::vector<std::wstring> lines = tessel::WrapText(dc, Text(), client.right);
  const int n = static_cast<int>(lines.size());
  // Same sum as in MeasureHeight; the two must stay alike or vertical placement and auto height
  // disagree.
  const int needed = n == 0 ? th : n * th + (pitch - th) * (n - 1);
  int top = 0;
  // When the text is taller than the label, `top` goes negative and the first lines are cut: (40 -
  // 56) / 2 = -8.
  if (layout_ == tlCenter) top = (client.bottom - needed) / 2;
  if (layout_ == tlBottom) top = client.bottom - needed;
  const bool enabled = IsWindowEnabled(Handle());
  for (int k = 0; k < n; ++k) {
    const int lineTop = top + k * pitch;
    if (lineTop > client.bottom) break;  // the next line would start below the label
    RECT rc{0, lineTop, client.right, lineTop + pitch};
    UINT format = alignment_ | DT_SINGLELINE | DT_NOPREFIX | DT_TOP;
    // An auto-height label is sized to its lines, so the ellipsis is left to labels of fixed size.
    if (!FAutoHeight) format |= DT_END_ELLIPSIS;
    if (enabled) {
      canvas.SetFontColor(color_);
      canvas.DrawText(lines[static_cast<size_t>(k)], rc, format);
    } else {
      // Disabled text: once in the highlight colour one pixel off, then in the shadow colour.
      RECT shifted = rc;
      OffsetRect(&shifted, 1, 1);
      canvas.SetFontColor(GetSysColor(COLOR_BTNHIGHLIGHT));
      canvas.DrawText(lines[static_cast<size_t>(k)], shifted, format);
      canvas.SetFontColor(GetSysColor(COLOR_BTNSHADOW));
      canvas.DrawText(lines[static_cast<size_t>(k)], rc, format);
    }
  }
}

LRESULT TTesselLabel::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintWindow([this](HDC dc, const RECT&) { Paint(dc); });
      return 0;
    case WM_SETFONT: {
      // The base class stores the new font first; measuring before that would use the old one.
      const LRESULT r = Control::HandleMessage(msg, wp, lp);
      AdjustBounds();
      return r;
    }
    default: break;
  }
  return Control::HandleMessage(msg, wp, lp);
}
