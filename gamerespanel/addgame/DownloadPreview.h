#pragma once
// The download service's preview of resources to fetch, and the small text rules of the add-game
// and download dialogs. Plain C++ without windows.h: the preview is outside input and is fuzzed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Preview answers ("hr") that the actions tell apart.
enum TPreviewResult : std::int32_t {
  prOk = 0, prNotFound = 2, prServiceStopped = 5, prNotCloud = 10, prAlreadyQueued = 183,
};

// One element of BuildTasksDownloadPreviewOptions' answer, as the dialogs and actions read it.
struct TPreviewItem {
  std::int32_t hr = 0;
  std::wstring name;
  std::optional<std::wstring> catalog;    // "CataLogName"
  std::optional<std::int64_t> size;       // "ressize", bytes
  std::optional<std::wstring> localPaths; // "localpaths": comma-separated save paths
  std::int32_t rclass = 0;
  std::int32_t pathStatus = 0;
  std::int32_t priority = 0;              // "localpri"
  std::uint64_t localVersion = 0;         // "localver", a FILETIME
};

// An element that could not be read, with what was wrong.
struct TPreviewError {
  std::size_t index = 0;
  std::string message;
};

struct TPreview {
  std::vector<TPreviewItem> items;
  std::vector<TPreviewError> errors;
};

// Reads the answer; nullopt when it is not an array (no answer). Elements that are not objects
// with an integer "hr" and a text "name" go to errors and are skipped.
std::optional<TPreview> ReadPreview(const nlohmann::json& reply);

// Save paths of a comma list, split at commas only, empty items dropped.
std::vector<std::wstring> SplitSavePaths(std::wstring_view text);

// The path with its drive root (first three characters) replaced by the chosen disk ("F:\").
std::wstring ReplaceDriveRoot(std::wstring_view path, std::wstring_view diskRoot);

// A drive letter of a game-disk list item ("E:", "e", "E:\"); 0 when the item has none.
wchar_t DiskLetter(std::wstring_view item);

// A file name made from a game name that stays inside its folder: characters that Windows does not
// allow in names (\ / : * ? " < > |, control characters) become '_', trailing dots and blanks are
// dropped, and a name that is empty or all dots becomes "_".
std::wstring SafeFileName(std::wstring_view name);

// Characters that a typed folder name may not hold.
bool IsForbiddenNameChar(wchar_t ch);

// The name of a new folder below parent (with trailing backslash): "新建文件夹", else
// parent + "新建文件夹 (n)" for the first n = 1, 2, ... that does not exist. The full path.
std::wstring NewFolderPath(const std::wstring& parent, const std::function<bool(const std::wstring&)>& exists);

// The executable relative to the folder when it lies in it (case-insensitive for ASCII letters and
// as the system compares names otherwise); nullopt when it is outside.
std::optional<std::wstring> RelativeToFolder(std::wstring_view folder, std::wstring_view file,
                                             const std::function<bool(std::wstring_view, std::wstring_view)>& same);
