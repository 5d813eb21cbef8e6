#pragma once
// JSON text from the server (JSON values, callback requests, filter parameters), parsed with
// the same nesting cap as the message stream: a deeper text would overflow the stack later,
// when the value is copied or written out.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace datasnap {

// The value, or nothing when the text is not JSON or nests deeper than Tokenizer::kMaxDepth levels.
std::optional<nlohmann::json> ParseServerJson(std::string_view text);

}  // namespace datasnap
