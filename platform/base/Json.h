#pragma once
// The one way JSON text from outside becomes a value. Copying, dumping and comparing a value
// recurse once per level of nesting, so a reply nested thousands deep would overflow the stack
// long after parsing; the depth is therefore capped while the text is still text.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace base {

// Arrays and objects inside one another, as the DataSnap message reader allows.
constexpr int kMaxJsonDepth = 64;

// The value, or nothing when the text is no JSON or nests deeper than kMaxJsonDepth.
std::optional<nlohmann::json> TryParseJson(std::string_view text);

}  // namespace base
