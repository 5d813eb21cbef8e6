// A stand-in for the optional style library: GetStyle hands out a style record of our layout
// whose window colour differs from the house style's.
#include <windows.h>

#include "ui/ThemeStyle.h"

namespace {
ui::ThemeStyle gStyle;
bool gReady = false;
}  // namespace

extern "C" __declspec(dllexport) const ui::ThemeStyle* WINAPI GetStyle() {
  if (!gReady) {
    gStyle = ui::HouseStyle();
    gStyle.WindowColor = RGB(1, 2, 3);
    gReady = true;
  }
  return &gStyle;
}
