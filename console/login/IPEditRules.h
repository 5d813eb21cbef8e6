#pragma once
// The rules of the segmented edit apart from its windows: section layout, the IP section's
// value rules, the splitting of a text into sections, and what a key does at a section's edge.
#include <string>
#include <string_view>
#include <vector>

namespace odc {

struct Box {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct SectionLayout {
  std::vector<Box> sections;
  std::vector<Box> separators;  // one after each section but the last
};

// Sections share the client width between a one-pixel inset on each side, separators of the
// given width between them; the last section takes what rounding leaves. No sections, no boxes.
SectionLayout LayoutSections(int clientLeft, int clientTop, int clientWidth, int clientHeight, int count,
                             int separatorWidth);

// Non-strict splitting: the delimiter and blanks separate; a run of blanks counts once.
std::vector<std::wstring> SplitSectionText(std::wstring_view value, wchar_t delimiter);

// A whole number from 0 to 255 written in decimal digits (leading zeros allowed).
bool IsIPSectionValue(std::wstring_view text);
// The text a section shows after a change: a non-empty text that is no such number becomes "255".
std::wstring IPSectionAfterChange(std::wstring_view text);
// The content read back: empty gives "0", leading zeros go (007 gives 7).
std::wstring IPSectionContent(std::wstring_view text);
// The content to show for a value set by program: empty or 0-255 as given, anything else "255".
std::wstring IPSectionSetContent(std::wstring_view value);

enum class KeyAction {
  Default,         // normal editing
  Drop,            // the character is not inserted
  ToPreviousEnd,   // focus the previous section, caret at its end
  ToNextStart,     // focus the next section, caret at 0
  ToNextSelected,  // focus the next section, its text selected
  InsertThenNext,  // insert the character, then focus the next section, its text selected
};

struct SectionState {
  int selStart = 0;
  int selEnd = 0;
  int length = 0;
  int maxLength = 0;  // 0: no limit
  bool hasPrevious = false;
  bool hasNext = false;
};

// Backspace and the arrow keys (virtual-key codes) at a section's edges.
KeyAction DecideKeyDown(unsigned virtualKey, const SectionState& s);
// A typed character; digitsOnly is the IP section's filter (digits, Backspace, separator).
KeyAction DecideChar(wchar_t ch, wchar_t separator, bool digitsOnly, const SectionState& s);

}  // namespace odc
