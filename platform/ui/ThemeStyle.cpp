/*
 * Keeps two style records: a constant one built during static initialisation and a working copy
 * that starts out equal to it. AdoptStyle overwrites the working copy once the incoming record's
 * size and version pass, and ResetStyle copies the constant back. Both change the same object in
 * place, so a reference taken from ActiveStyle stays valid and shows later changes.
 */
#include "ThemeStyle.h"

#include <windows.h>

#include <cstring>

namespace ui {
namespace {

ThemeStyle MakeHouseStyle() noexcept {
  ThemeStyle s{};
  s.StructSize = sizeof(ThemeStyle);
  s.Version = kThemeStyleVersion;
  s.WindowColor = RGB(0xF4, 0xF5, 0xF7);
  s.WindowTextColor = RGB(0, 0, 0);
  // Bare hex values are in COLORREF order, 0x00BBGGRR: 0x8C4513 is blue 8C, green 45, red 13, the
  // same colour as RGB(0x13, 0x45, 0x8C).
  s.CaptionColor = 0x8C4513;  // the console's title colour 9192723
  s.CaptionTextColor = RGB(0xFF, 0xFF, 0xFF);
  s.ButtonFace[0] = RGB(0x2B, 0x6C, 0xC4);
  s.ButtonFace[1] = RGB(0x43, 0x84, 0xDA);
  s.ButtonFace[2] = RGB(0x1C, 0x52, 0x9C);
  s.ButtonFace[3] = RGB(0xA9, 0xB4, 0xC2);
  s.ButtonFrame = RGB(0x1C, 0x52, 0x9C);
  s.ButtonFocusFrame = RGB(0x13, 0x45, 0x8C);
  s.EditFrame[0] = RGB(0xBB, 0xBB, 0xBB);
  s.EditFrame[1] = RGB(0x43, 0x84, 0xDA);
  s.EditFrame[2] = RGB(0x2B, 0x6C, 0xC4);
  s.EditFrame[3] = RGB(0xD8, 0xD8, 0xD8);
  s.HeaderFace[0] = RGB(0xF2, 0xF3, 0xF5);
  s.HeaderFace[1] = RGB(0xDF, 0xE3, 0xE8);
  s.HeaderTextColor = RGB(0, 0, 0);
  s.HeaderLineColor = 0xBBBBBB;
  s.SelectedColor = 0xFFDBB7;
  s.SelectedTextColor = RGB(0, 0, 0);
  s.GroupTextColor = RGB(0, 0, 0);
  s.ToolbarGradient[0] = s.ToolbarGradient[1] = 0xE8E3DF;
  s.ToolButtonSelect[0] = s.ToolButtonSelect[1] = s.ToolButtonSelect[2] = 0xDBD6D2;
  s.ProgressTrough = 0xF4EFE8;
  s.ProgressFill = 0xF28752;
  s.ListGridColor = 0xBBBBBB;
  s.ListSelectedColor = 0xFFDBB7;
  s.TreeRowColor = 0xE8E3DF;
  s.TreeUnderlineColor = 0x8C4513;
  wcscpy_s(s.FontName, L"宋体");
  s.FontSize = 9;
  wcscpy_s(s.MenuFontName, L"宋体");
  s.MenuFontSize = 9;
  return s;
}

// Must stay above gActive: objects in one source file are initialised in order of definition, and
// gActive copies this one.
const ThemeStyle gHouse = MakeHouseStyle();
ThemeStyle gActive = gHouse;

}  // namespace

const ThemeStyle& HouseStyle() noexcept { return gHouse; }
const ThemeStyle& ActiveStyle() noexcept { return gActive; }

bool AdoptStyle(const ThemeStyle* style) noexcept {
  // A longer record passes, and only its leading part is copied: 276 bytes is accepted and 272 are
  // read, while 268 is refused.
  if (!style || style->StructSize < sizeof(ThemeStyle) || style->Version != kThemeStyleVersion) return false;
  std::memcpy(&gActive, style, sizeof(ThemeStyle));
  // The copy brought the sender's size along; the stored record is exactly ours.
  gActive.StructSize = sizeof(ThemeStyle);
  // Font names come from another module: keep them terminated whatever it sent.
  gActive.FontName[31] = 0;
  gActive.MenuFontName[31] = 0;
  return true;
}

void ResetStyle() noexcept { gActive = gHouse; }

}  // namespace ui
