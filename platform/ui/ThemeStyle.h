#pragma once
// The house style: the colours and fonts every window of the suite draws with. The console hands
// it to plug-ins as ThemeStyle, so it is a plain record of fixed layout (32-bit COLORREF values,
// fixed UTF-16 font names, no C++ object inside); StructSize and Version tell a reader what it got.
#include <cstddef>
#include <cstdint>

namespace ui {

enum : uint32_t { kThemeStyleVersion = 1 };

struct ThemeStyle {
  uint32_t StructSize;  // sizeof(ThemeStyle) as the writer built it
  uint32_t Version;     // kThemeStyleVersion of the writer
  uint32_t WindowColor;
  uint32_t WindowTextColor;
  uint32_t CaptionColor;
  uint32_t CaptionTextColor;
  uint32_t ButtonFace[4];  // normal, hot, pressed, disabled
  uint32_t ButtonFrame;
  uint32_t ButtonFocusFrame;
  uint32_t EditFrame[4];  // normal, hot, focused, disabled
  uint32_t HeaderFace[2];  // normal, pressed
  uint32_t HeaderTextColor;
  uint32_t HeaderLineColor;
  uint32_t SelectedColor;  // selected item of a combo list
  uint32_t SelectedTextColor;
  uint32_t GroupTextColor;
  uint32_t ToolbarGradient[2];    // start, stop
  uint32_t ToolButtonSelect[3];   // start, stop, frame
  uint32_t ProgressTrough;
  uint32_t ProgressFill;
  uint32_t ListGridColor;
  uint32_t ListSelectedColor;
  uint32_t TreeRowColor;
  uint32_t TreeUnderlineColor;
  wchar_t FontName[32];
  int32_t FontSize;  // points
  wchar_t MenuFontName[32];
  int32_t MenuFontSize;  // points
};

static_assert(sizeof(wchar_t) == 2);
static_assert(offsetof(ThemeStyle, StructSize) == 0);
static_assert(offsetof(ThemeStyle, Version) == 4);
static_assert(offsetof(ThemeStyle, WindowColor) == 8);
static_assert(offsetof(ThemeStyle, ButtonFace) == 24);
static_assert(offsetof(ThemeStyle, EditFrame) == 48);
static_assert(offsetof(ThemeStyle, ToolbarGradient) == 92);
static_assert(offsetof(ThemeStyle, TreeUnderlineColor) == 132);
static_assert(offsetof(ThemeStyle, FontName) == 136);
static_assert(offsetof(ThemeStyle, FontSize) == 200);
static_assert(offsetof(ThemeStyle, MenuFontName) == 204);
static_assert(offsetof(ThemeStyle, MenuFontSize) == 268);
static_assert(sizeof(ThemeStyle) == 272);

// The look every module starts with.
const ThemeStyle& HouseStyle() noexcept;
// The style this module draws with now.
const ThemeStyle& ActiveStyle() noexcept;
// Adopts a style handed over by a host; a null pointer, a record shorter than ours or of an
// unknown version is refused (false) and the active style stays.
bool AdoptStyle(const ThemeStyle* style) noexcept;
// Back to HouseStyle (for tests and module tear-down).
void ResetStyle() noexcept;

}  // namespace ui
