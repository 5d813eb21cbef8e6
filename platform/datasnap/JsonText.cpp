/*
 * Parses server text with a callback that watches the nesting depth; both bad syntax and excessive
 * depth give an empty result.
 */
#include "JsonText.h"

#include "Tokenizer.h"

namespace datasnap {

namespace {
// Thrown because returning false from the callback would only drop the value and parse on.
struct TooDeep {};
}  // namespace

std::optional<nlohmann::json> ParseServerJson(std::string_view text) {
  try {
    nlohmann::json j = nlohmann::json::parse(
        text.begin(), text.end(),
        [](int depth, nlohmann::json::parse_event_t, const nlohmann::json&) {
          if (depth >= Tokenizer::kMaxDepth) throw TooDeep{};  // 64 levels at most
          return true;
        },
        false);
    if (j.is_discarded()) return std::nullopt;
    return j;
  } catch (const TooDeep&) {
    return std::nullopt;
  }
}

}  // namespace datasnap
