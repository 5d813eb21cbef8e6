#pragma once
// The line-height label: a word-wrapped label whose lines sit a fixed pitch apart (LineHeight,
// raised to the font's height when that is larger), and which can size itself to its text.
#include <string>

#include "ui/Control.h"

enum TTextLayout { tlTop = 0, tlCenter = 1, tlBottom = 2 };

class TTesselLabel : public ui::Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    std::wstring caption;
    int lineHeight = 20;
    bool autoHeight = true;
    UINT alignment = DT_LEFT;  // DT_LEFT, DT_CENTER or DT_RIGHT
    TTextLayout layout = tlTop;
  };
  void Create(const CreateArgs& args);

  void SetCaption(const std::wstring& caption);
  void SetLineHeight(int value);
  int LineHeight() const noexcept { return FLineHeight; }
  void SetAutoHeight(bool value);
  bool AutoHeight() const noexcept { return FAutoHeight; }
  void SetFontColor(COLORREF color);

  // The line pitch in force: LineHeight, or the font's text height when larger.
  int Pitch() const;
  // The height the text needs in the given width (the measuring form of the line routine).
  int MeasureHeight(int width) const;
  void AdjustBounds();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  int TextHeight(HDC dc) const;
  void Paint(HDC dc);

  int FLineHeight = 20;
  bool FAutoHeight = true;
  UINT alignment_ = DT_LEFT;
  TTextLayout layout_ = tlTop;
  COLORREF color_ = RGB(0, 0, 0);
};
