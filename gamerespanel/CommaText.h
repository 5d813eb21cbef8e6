#pragma once
// The platform's comma text over plain strings, without windows.h (parsers of outside input
// build natively for fuzzing): items split at commas and blanks, an item in double quotes keeps
// either, "" inside quotes is one quote.
#include <string>
#include <string_view>
#include <vector>

namespace commatext {

// Empty items are dropped.
std::vector<std::wstring> Split(std::wstring_view text);

// One item as a comma-text writer puts it: quoted, inner quotes doubled, when it holds a comma
// or a double quote; else as it is.
std::wstring QuoteItem(std::wstring_view item);

// ASCII case folding; enough for the protocol words and addresses compared here.
bool SameTextAscii(std::wstring_view a, std::wstring_view b);
int CompareTextAscii(std::wstring_view a, std::wstring_view b);

}  // namespace commatext
