/*
 * Splits a "caption=width" line at its first equals sign and derives width, alignment and
 * self-sizing under one of two rules.
 */
#include "ColumnLines.h"

#include <cstdlib>

#include "base/Text.h"

namespace {
// Wider than any screen: such a width is taken as none.
constexpr long long kMaxWidth = 0x7FFF;
}  // namespace

TColumnLine ParseColumnLine(std::wstring_view line) {
  TColumnLine parsed;
  const size_t eq = line.find(L'=');
  // Without an equals sign the whole line becomes the caption.
  parsed.caption = std::wstring(line.substr(0, eq));
  if (eq != std::wstring_view::npos) parsed.width = base::StrToIntDef(base::Trim(line.substr(eq + 1)), 0);
  return parsed;
}

TColumnLayout ColumnLayout(std::wstring_view line, TColumnWidthRule rule) {
  const TColumnLine parsed = ParseColumnLine(line);
  TColumnLayout layout{.caption = parsed.caption};
  if (rule == TColumnWidthRule::ZeroAutoSizes) {
    layout.autoSize = parsed.width <= 0 || parsed.width > kMaxWidth;
    layout.width = layout.autoSize ? 0 : parsed.width;
    return layout;
  }
  // The sign carries the alignment here: -80 gives a right-aligned column 80 wide, while 0, 1 and
  // -1 self-size.
  layout.rightAligned = parsed.width <= 0;
  const long long magnitude = std::llabs(static_cast<long long>(parsed.width));
  layout.autoSize = magnitude <= 1 || magnitude > kMaxWidth;
  layout.width = layout.autoSize ? 0 : static_cast<int>(magnitude);
  return layout;
}
