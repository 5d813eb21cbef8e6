/*
 * Creates GDI fonts and caches three of them, each built on first use from the active style. The
 * getters lend out handles that the cache still owns, so callers must not delete them, nor use
 * them after ReleaseFonts.
 */
#include "Fonts.h"

#include <string>

#include "ThemeStyle.h"
#include "base/Error.h"

namespace ui {
namespace {
base::UniqueFont gDefault;
base::UniqueFont gBold;
base::UniqueFont gMenu;
}  // namespace

base::UniqueFont MakeFont(std::wstring_view face, int points, bool bold) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  LOGFONTW lf{};
  // A negative height asks for character height without internal leading: 9 points at 96 dpi give
  // -12.
  lf.lfHeight = -MulDiv(points, dpi, 72);
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  // The face field holds 32 characters with its NUL, so longer names are cut to 31.
  const std::wstring name(face.substr(0, LF_FACESIZE - 1));
  wcscpy_s(lf.lfFaceName, name.c_str());
  base::UniqueFont font(CreateFontIndirectW(&lf));
  base::ThrowLastErrorIf(!font, L"CreateFontIndirectW", name);
  return font;
}

HFONT DefaultFont() {
  if (!gDefault) gDefault = MakeFont(ActiveStyle().FontName, ActiveStyle().FontSize);
  return gDefault.get();
}

HFONT BoldFont() {
  if (!gBold) gBold = MakeFont(ActiveStyle().FontName, ActiveStyle().FontSize, true);
  return gBold.get();
}

HFONT MenuFont() {
  if (!gMenu) gMenu = MakeFont(ActiveStyle().MenuFontName, ActiveStyle().MenuFontSize);
  return gMenu.get();
}

// The new font is made first; if that throws, the old one stays. On success the old handle dies,
// so menus must fetch it again. ReleaseFonts forgets this choice too.
void SetMenuFont(std::wstring_view face, int points) { gMenu = MakeFont(face, points); }

void ReleaseFonts() noexcept {
  gDefault.reset();
  gBold.reset();
  gMenu.reset();
}

}  // namespace ui
