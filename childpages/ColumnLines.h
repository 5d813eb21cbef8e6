#pragma once
// List columns described by "caption=width" lines, as the pages keep them. Plain C++ without the
// Windows headers: the lines may come from outside text.
#include <string>
#include <string_view>

struct TColumnLine {
  std::wstring caption;
  int width = 0;  // as written; 0 when missing or no number
};

// The caption is the text before the first "=", the width the number after it.
TColumnLine ParseColumnLine(std::wstring_view line);

// How a page reads the width of its lines.
enum class TColumnWidthRule {
  // 0 (or none) sizes the column to its header and content; columns are left-aligned.
  ZeroAutoSizes,
  // A width of 0 or below right-aligns the column; its absolute value is the width when it is
  // above 1, otherwise the column sizes itself.
  SignAligns,
};

struct TColumnLayout {
  std::wstring caption;
  int width = 0;  // meaningful unless autoSize
  bool autoSize = false;
  bool rightAligned = false;
};

TColumnLayout ColumnLayout(std::wstring_view line, TColumnWidthRule rule);
