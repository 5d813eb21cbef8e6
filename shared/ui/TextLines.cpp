/*
 * Splits text into paragraphs at line feeds and measures them with the font selected in the device
 * context, so callers select their font first. Wrapping and width measuring share the splitting
 * step and therefore agree on where lines start.
 */
#include "TextLines.h"

#include <algorithm>

namespace tessel {
namespace {

// The views point into the caller's text. The loop runs one step past the end to push the last
// piece, so empty text gives one empty paragraph and "a\r\nb\n" gives "a", "b" and "".
std::vector<std::wstring_view> Paragraphs(std::wstring_view text) {
  std::vector<std::wstring_view> result;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == L'\n') {
      std::wstring_view line = text.substr(start, i - start);
      if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
      result.push_back(line);
      start = i + 1;
    }
  }
  return result;
}

}  // namespace

std::vector<std::wstring> WrapText(HDC dc, std::wstring_view text, int width, bool wordWrap) {
  std::vector<std::wstring> lines;
  for (std::wstring_view para : Paragraphs(text)) {
    if (!wordWrap || para.empty()) {
      lines.emplace_back(para);
      continue;
    }
    while (!para.empty()) {
      int fit = 0;
      SIZE size{};
      GetTextExtentExPointW(dc, para.data(), static_cast<int>(para.size()), std::max(width, 1), &fit, nullptr, &size);
      // At least one character is taken even when none fits, otherwise the loop would never end.
      size_t take = static_cast<size_t>(std::max(fit, 1));
      if (take < para.size()) {
        // Break after the last space that fits, when there is one.
        const size_t space = para.substr(0, take + 1).find_last_of(L' ');
        // The search includes the character after the fit: with "ab cd" and two fitting, the space
        // at 2 makes take 3 and the line is "ab" once trimmed. A space at 0 is no break, as it
        // would give an empty line.
        if (space != std::wstring_view::npos && space > 0) take = space + 1;
      }
      std::wstring_view line = para.substr(0, take);
      para.remove_prefix(take);
      while (!line.empty() && line.back() == L' ') line.remove_suffix(1);
      lines.emplace_back(line);
    }
  }
  return lines;
}

int WidestLine(HDC dc, std::wstring_view text) {
  int widest = 0;
  for (std::wstring_view line : Paragraphs(text)) {
    SIZE size{};
    GetTextExtentPoint32W(dc, line.data(), static_cast<int>(line.size()), &size);
    widest = std::max<int>(widest, size.cx);
  }
  return widest;
}

}  // namespace tessel
