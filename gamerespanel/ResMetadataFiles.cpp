/*
 * Converts two metadata files between raw bytes and values, and checks folder names before they
 * are used in a path. The functions share no state and do no file access. Malformed input gives an
 * empty optional or false, so callers can tell a bad file from one with empty content.
 */
#include "ResMetadataFiles.h"

#include <nlohmann/json.hpp>

#include "base/Utf.h"

namespace resmeta {

std::optional<TResImportInfo> ParseResImportInfo(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // The false argument turns parse exceptions off; bad text gives a discarded value, tested on the
  // next line.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  auto member = [&](const char* name) {
    const auto it = json.find(name);
    return it != json.end() && it->is_string() ? base::Utf8ToWide(it->get<std::string>()) : std::wstring();
  };
  return TResImportInfo{member("MoveFrom"), member("MoveTo")};
}

bool IsSafeRelativeFolder(std::wstring_view path) {
  if (path.empty() || path.front() == L'\\' || path.front() == L'/') return false;
  if (path.find(L':') != std::wstring_view::npos) return false;
  std::size_t start = 0;
  // The bound includes path.size(), so the empty part after a trailing separator is visited too.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(L"\\/", start);
    if (end == std::wstring_view::npos) end = path.size();
    const std::wstring_view part = path.substr(start, end - start);
    // The system drops trailing dots and blanks of a component: "..", ". ." and "..." all mean
    // a parent or the folder itself.
    const std::size_t last = part.find_last_not_of(L". ");
    if (!part.empty() && last == std::wstring_view::npos) return false;
    // An empty part is accepted only at the very end: "a\" passes, "a\\b" does not.
    if (part.empty() && end != path.size()) return false;
    start = end + 1;
  }
  return true;
}

std::string EncodeExcludeFilters(const std::vector<std::u16string>& patterns) {
  std::u16string text;
  // A pattern must not hold "|" or a NUL, since DecodeExcludeFilters would split or cut it there.
  for (std::size_t i = 0; i < patterns.size(); ++i) text += (i ? u"|" : u"") + patterns[i];
  text.push_back(u'\0');
  // The length counts its own four bytes and the NUL. One pattern "a" gives 4 + 2 * 2 = 8; an
  // empty list gives 6, the least the decoder accepts.
  const std::uint32_t used = static_cast<std::uint32_t>(4 + 2 * text.size());
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(used >> (8 * i)));
  for (const char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::optional<std::vector<std::u16string>> DecodeExcludeFilters(std::string_view bytes) {
  if (bytes.size() < 6) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::uint32_t used = p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
  if (used < 6 || used > bytes.size()) return std::nullopt;
  std::u16string text;
  // Stops at the used length, not the file size, and ignores an odd last byte.
  for (std::size_t i = 4; i + 1 < used; i += 2) text.push_back(static_cast<char16_t>(p[i] | p[i + 1] << 8));
  const std::size_t nul = text.rfind(u'\0');
  if (nul == std::u16string::npos) return std::nullopt;
  text.resize(nul);
  // The text ends at the first NUL; anything between it and the last one is dropped.
  text.resize(text.find(u'\0') == std::u16string::npos ? text.size() : text.find(u'\0'));
  std::vector<std::u16string> patterns;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u'|', start);
    if (end == std::u16string::npos) end = text.size();
    // Skips empty patterns, so "a||b" gives "a" and "b", and empty text gives an empty list rather
    // than a failure.
    if (end > start) patterns.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return patterns;
}

}  // namespace resmeta
