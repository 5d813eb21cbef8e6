#pragma once
// Row records of the workspace page and the derivations made from a row of the download
// service's resource table (source text, state, search keywords). No windows.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nlohmann/json.hpp"

// One resource of the download service's resource table.
struct TCloudResData {
  std::wstring ResName;
  std::int32_t ResClass = 0;
  std::wstring CatalogName;
  std::wstring Priority;
  std::int64_t ResSize = 0;
  std::int64_t UpdateTime = 0;       // FILETIME (UTC)
  std::int64_t CreateTime = 0;       // FILETIME (UTC)
  std::int64_t LocalUpdateTime = 0;  // FILETIME (UTC); 0 = never
  std::int32_t Version = 0;
  bool Downloaded = false;
  std::int32_t SourceMode = 0;
  std::int32_t LocalVersion = 0;
  std::wstring LocalWorkPath;
  std::int32_t Ranking = 0;
  std::int32_t Vitality = 0;
  std::int32_t PublishState = 0;
  std::int32_t Origin = 0;
  std::wstring ResFrom;
  std::int32_t ResState = 0;  // 0 not downloaded, 1 up to date, 2 needs an update
  std::wstring Keyword;
};

// One downloaded game as the page sees it, with the game folder's exclude list.
class TLocalGameData {
 public:
  std::wstring Name;
  std::wstring CatalogName;
  std::wstring LocalPath;
  std::int64_t CloudUpdateTime = 0;
  std::int64_t UpdateTime = 0;
  std::int64_t Size = 0;
  std::int32_t UpMode = 0;
  std::uint32_t Options = 0;  // bit 16: idle-time upgrade
  std::int32_t Vitality = 0;
  std::int32_t ResState = 0;

  // The folder's exclude patterns joined by "|", without the client-profile items. Raises
  // base::Error when the file exists but cannot be read.
  std::wstring GetExcludeText() const;
  // Replaces the patterns by value ("|"-separated), keeping the client-profile items; an empty
  // result deletes the file. Raises base::Error when the file cannot be written.
  void SetExcludeText(const std::wstring& value) const;
  // "<LocalPath>\$ResMetadata$\ExcludeUpdateFilters.dat"
  std::wstring ExcludeFileName() const;
};

// One game of a slave server.
struct TSrvGameData {
  std::wstring Name;
  std::wstring CatalogName;
  std::int32_t Vitality = 0;
  std::int64_t Size = 0;
  std::int64_t UpdateTime = 0;
  std::wstring Path;
  std::wstring From;
  std::int32_t status = 0;
  std::wstring Keyword;
  std::wstring ClickRate;
};

// Case mapping per character (towupper), for the paths that run once per row of a large list:
// a system call per text would cost more than the rest of the row.
wchar_t FoldChar(wchar_t c);
std::wstring FoldUpper(std::wstring_view s);
bool SameFolded(std::wstring_view a, std::wstring_view b);

// Source text of a cloud row ("本地提供*", "本地提供", "网友提供" or "云端资源").
std::wstring CloudResFromText(std::int32_t publishState, std::int32_t origin, std::wstring_view catalogName);
// 0 not downloaded; 1 when versions match, it was updated locally and reserve5 is not 0; else 2.
std::int32_t CloudResStateOf(bool downloaded, std::int32_t version, std::int32_t localVersion,
                             std::int64_t localUpdateTime, std::int64_t reserve5);
// The search keywords of a row: keywordList upper-cased, split at "|", without duplicates and
// the service's marker items, sorted, the name added when missing, joined by "|".
std::wstring BuildKeyword(std::wstring_view keywordList, const std::wstring& resName);
// Whether a cloud row is left out of every list and count (PublishState 0, 4 or 5).
inline bool IsHiddenPublishState(std::int32_t publishState) {
  return publishState == 0 || publishState == 4 || publishState == 5;
}

// The exclude list of "ExcludeUpdateFilters.dat" as text: the file's bytes in, the page's texts
// out. Client-profile items are those holding "$GameConfig$\NetBarConfig\NetbarProfiles\".
bool IsProfileExcludeItem(std::wstring_view item);
// Exclude text of the file's bytes; empty for a missing, empty or malformed file.
std::wstring ExcludeTextOfFile(std::string_view bytes);
// The items of the new file: value's items, then the profile items of the old bytes (if any).
std::vector<std::wstring> NewExcludeItems(const std::wstring& value, std::optional<std::string_view> oldBytes);

// One download task of the service's list: [state, name, size, done, speed, status text, path].
struct TDownloadTask {
  std::int32_t State = 0;
  std::wstring Name;
  std::int64_t Size = 0;
  std::int64_t Done = 0;
  std::int64_t Speed = 0;  // bytes per second
  std::wstring StatusText;
  std::wstring Path;
};
// The task of one array entry; nothing for an entry that is no array of seven items of the
// expected kinds (numbers may also come as decimal texts).
std::optional<TDownloadTask> ReadDownloadTask(const nlohmann::json& entry);
