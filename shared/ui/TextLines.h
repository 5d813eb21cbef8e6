#pragma once
// Line layout of the house texts (message box, line-height label): the text is broken into lines
// that fit a width, at spaces where a line has one and anywhere in runs without spaces (Chinese
// text), and every line break of the text starts a new line.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace tessel {

std::vector<std::wstring> WrapText(HDC dc, std::wstring_view text, int width, bool wordWrap = true);
// Width of the widest line of the text when it is not wrapped.
int WidestLine(HDC dc, std::wstring_view text);

}  // namespace tessel
