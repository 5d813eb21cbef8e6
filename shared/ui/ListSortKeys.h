#pragma once
// Sort keys of list texts by column type: numbers, date-times in the module's format settings and
// dotted version texts. Plain code without windows.h.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/DateTime.h"

namespace listsort {

// The text as a 64-bit integer; 0 when it is not one.
int64_t NumberKey(std::wstring_view text);
// Dotted versions part by part from the left, each part a 64-bit integer (0 when not one), a
// missing part counting as 0: negative, 0 or positive.
int CompareVersions(std::wstring_view a, std::wstring_view b);
// A date, a time, or a date followed by a time, in the order and separators of the settings'
// short date format; nothing when the text is none of these.
std::optional<TDateTime> TryParseDateTime(std::wstring_view text, const TFormatSettings& settings);

}  // namespace listsort
