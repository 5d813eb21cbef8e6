/*
 * Decides, without touching a window, how a segmented edit is divided, what its sections may
 * contain and where a key press leads. Callers pass in plain numbers, text and a snapshot of the
 * selection, and get back boxes, corrected text or an action to carry out. The functions share no
 * state, so they can be called in any order. The IP value functions build on one test for 0 to
 * 255.
 */
#include "IPEditRules.h"

#include <algorithm>

namespace odc {
namespace {
constexpr unsigned kVkBack = 0x08;
constexpr unsigned kVkLeft = 0x25;
constexpr unsigned kVkRight = 0x27;

bool IsBlank(wchar_t c) { return c <= L' '; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
}  // namespace

SectionLayout LayoutSections(int clientLeft, int clientTop, int clientWidth, int clientHeight, int count,
                             int separatorWidth) {
  SectionLayout layout;
  if (count <= 0) return layout;  // nothing to share the width between
  const int s = count > 1 ? separatorWidth : 0;
  // With width 121, four sections and separators of 3, w is (121 - 9 - 2) / 4 = 27. From left 0
  // the sections start at 1, 31, 61 and 91, and the last one is 121 - 91 - 1 = 29 wide.
  const int w = std::max(0, (clientWidth - s * (count - 1) - 2) / count);
  const int height = std::max(0, clientHeight - 2);
  const int top = clientTop + 1;
  const int clientRight = clientLeft + clientWidth;
  int x = clientLeft + 1;
  for (int i = 0; i < count; ++i) {
    const bool last = i == count - 1;
    layout.sections.push_back({x, top, last ? std::max(0, clientRight - x - 1) : w, height});
    if (!last) layout.separators.push_back({x + w, top, s, height});
    x += w + s;
  }
  return layout;
}

// "1 . 2" gives "1" and "2", because blanks around a delimiter belong to it. "1..2" gives "1", an
// empty piece and "2"; "1." gives "1" and an empty piece. Blank text gives no pieces at all.
std::vector<std::wstring> SplitSectionText(std::wstring_view value, wchar_t delimiter) {
  std::vector<std::wstring> pieces;
  size_t i = 0;
  const size_t n = value.size();
  while (i < n && IsBlank(value[i])) ++i;
  if (i == n) return pieces;
  for (;;) {
    std::wstring piece;
    while (i < n && value[i] != delimiter && !IsBlank(value[i])) piece += value[i++];
    pieces.push_back(piece);
    while (i < n && IsBlank(value[i])) ++i;
    if (i >= n) break;
    if (value[i] == delimiter) {
      ++i;
      while (i < n && IsBlank(value[i])) ++i;
      if (i >= n) {
        pieces.emplace_back();  // a trailing delimiter leaves an empty last piece
        break;
      }
    }
  }
  return pieces;
}

bool IsIPSectionValue(std::wstring_view text) {
  if (text.empty()) return false;
  int value = 0;
  for (wchar_t c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - L'0');
    // Leaving at the first value above 255 also keeps a long run of digits from overflowing the
    // int.
    if (value > 255) return false;
  }
  return true;
}

std::wstring IPSectionAfterChange(std::wstring_view text) {
  // Empty text stays empty, so the operator can clear a section before typing a new number; "256"
  // and "1a" become "255".
  if (text.empty() || IsIPSectionValue(text)) return std::wstring(text);
  return L"255";
}

std::wstring IPSectionContent(std::wstring_view text) {
  if (text.empty()) return L"0";
  if (!IsIPSectionValue(text)) return L"255";
  int value = 0;
  for (wchar_t c : text) value = value * 10 + (c - L'0');
  return std::to_wstring(value);
}

std::wstring IPSectionSetContent(std::wstring_view value) { return IPSectionAfterChange(value); }

KeyAction DecideKeyDown(unsigned virtualKey, const SectionState& s) {
  // With a selection the keys keep their normal meaning, so Backspace deletes the selected text
  // instead of leaving the section.
  const bool caret = s.selStart == s.selEnd;
  if ((virtualKey == kVkBack || virtualKey == kVkLeft) && caret && s.selStart == 0 && s.hasPrevious)
    return KeyAction::ToPreviousEnd;
  if (virtualKey == kVkRight && caret && s.selEnd == s.length && s.hasNext) return KeyAction::ToNextStart;
  return KeyAction::Default;
}

KeyAction DecideChar(wchar_t ch, wchar_t separator, bool digitsOnly, const SectionState& s) {
  const bool atEnd = s.selStart == s.selEnd && s.selEnd == s.length;
  // The separator is not inserted in either case. After "10" it jumps on; in an empty section,
  // inside the text or in the last section it does nothing.
  if (ch == separator) return atEnd && s.length > 0 && s.hasNext ? KeyAction::ToNextSelected : KeyAction::Drop;
  // Backspace and the clipboard keys (Ctrl+C, Ctrl+V, Ctrl+X arrive as control characters) edit
  // as usual; pasted text meets the change rule instead.
  if (ch < L' ') return KeyAction::Default;
  if (digitsOnly && !IsDigit(ch)) return KeyAction::Drop;
  // With a limit of 3 and "12" in the section, the third digit makes 2 + 1 >= 3, so it is inserted
  // and the focus moves on.
  if (atEnd && s.hasNext && s.maxLength > 0 && s.length + 1 >= s.maxLength) return KeyAction::InsertThenNext;
  return KeyAction::Default;
}

}  // namespace odc
