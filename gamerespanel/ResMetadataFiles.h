#pragma once
// Codecs of the small files in a resource folder's "$ResMetadata$" that come from outside the
// snapshot pipeline: "ResImportInfo.json" (a folder move) and "ExcludeUpdateFilters.dat" (exclude
// patterns). No windows.h, so they build natively for fuzzing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace resmeta {

inline constexpr const wchar_t* kMetadataFolder = L"$ResMetadata$";
inline constexpr const wchar_t* kBaseInfoFile = L"ResBaseInfo.dat";
inline constexpr const wchar_t* kSnapshotFile = L"ResSnapshot.dat";
inline constexpr const wchar_t* kRssFileInfoFile = L"RssFileInfo.dat";
inline constexpr const wchar_t* kImportInfoFile = L"ResImportInfo.json";
inline constexpr const wchar_t* kExcludeFiltersFile = L"ExcludeUpdateFilters.dat";

struct TResImportInfo {
  std::wstring moveFrom;
  std::wstring moveTo;
};
// The members "MoveFrom" and "MoveTo" of the JSON object (UTF-8, a BOM allowed); a member that is
// absent or not a string reads as empty. Empty result when the text is no JSON object.
std::optional<TResImportInfo> ParseResImportInfo(std::string_view text);

// A folder name relative to the resource folder that cannot leave it: non-empty, no drive or
// stream colon, no leading separator, and no component made only of dots and blanks (which the
// system reads as "." or "..").
bool IsSafeRelativeFolder(std::wstring_view path);

// "ExcludeUpdateFilters.dat": u32 used length (these 4 bytes included), UTF-16LE patterns
// joined by "|", a NUL character.
std::string EncodeExcludeFilters(const std::vector<std::u16string>& patterns);
// The patterns of a file, empty ones dropped; empty result for a file the snapshot engine would
// refuse (shorter than 6 bytes or than its used length, used length below 6, no NUL).
std::optional<std::vector<std::u16string>> DecodeExcludeFilters(std::string_view bytes);

}  // namespace resmeta
