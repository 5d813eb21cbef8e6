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
// Parts split at "." (each a 64-bit integer, 0 when not one) combined as the last part + the one
// before x 65536 + the one before that x 65536^2 ...; wraps around like the platform's Int64.
int64_t VersionKey(std::wstring_view text);
// A date, a time, or a date followed by a time, in the order and separators of the settings'
// short date format; nothing when the text is none of these.
std::optional<TDateTime> TryParseDateTime(std::wstring_view text, const TFormatSettings& settings);

}  // namespace listsort
