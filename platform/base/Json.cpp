/*
 * Refuses text by returning an empty optional, first on a raw scan of its nesting and then on what
 * nlohmann's parser says.
 */
#include "base/Json.h"

namespace base {
namespace {

// Brackets outside strings, counted without building anything; the parser checks the rest.
bool NestsWithinCap(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so the quote in \" does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

std::optional<nlohmann::json> TryParseJson(std::string_view text) {
  if (!NestsWithinCap(text)) return std::nullopt;
  // The false argument turns parse exceptions off; bad text gives a discarded value instead.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace base
