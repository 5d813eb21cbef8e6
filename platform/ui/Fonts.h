#pragma once
// The fonts of the active style, made once per module and freed at tear-down.
#include <windows.h>

#include <string_view>

#include "base/UniqueHandle.h"

namespace ui {

// Text font of forms and controls (the style's FontName/FontSize).
HFONT DefaultFont();
// The same, bold (group boxes).
HFONT BoldFont();
// The font popup menus are drawn with: the style's menu font unless SetMenuFont chose another.
HFONT MenuFont();
void SetMenuFont(std::wstring_view face, int points);
// A font of the given face and point size at the screen's resolution.
base::UniqueFont MakeFont(std::wstring_view face, int points, bool bold = false);
// Drops the cached fonts so that the next call builds them from the style in force.
void ReleaseFonts() noexcept;

}  // namespace ui
