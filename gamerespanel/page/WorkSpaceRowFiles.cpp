// The exclude-list file of a downloaded game's folder.
#include "ResMetadata.h"
#include "ResMetadataFiles.h"
#include "WorkSpaceRows.h"
#include "base/FileSystem.h"

#include <windows.h>

#include "base/Error.h"

std::wstring TLocalGameData::ExcludeFileName() const {
  return ResMetadataFolder(LocalPath) + resmeta::kExcludeFiltersFile;
}

std::wstring TLocalGameData::GetExcludeText() const {
  const std::wstring file = ExcludeFileName();
  if (!base::FileExists(file)) return {};
  return ExcludeTextOfFile(ReadFileBytes(file));
}

// The new value replaces what GetExcludeText shows, and NewExcludeItems adds back the profile
// items of the old file, which that text leaves out. Without reading the old bytes first, saving
// an edited text would drop those items.
void TLocalGameData::SetExcludeText(const std::wstring& value) const {
  const std::wstring file = ExcludeFileName();
  std::optional<std::string> old;
  if (base::FileExists(file)) old = ReadFileBytes(file);
  const std::vector<std::wstring> items =
      NewExcludeItems(value, old ? std::optional<std::string_view>(*old) : std::nullopt);
  // With no items left, an existing file is deleted rather than rewritten as an empty list, and a
  // missing one is left missing without creating its folder.
  if (items.empty()) {
    if (old) base::ThrowLastErrorIf(!DeleteFileW(file.c_str()), L"DeleteFileW", file);
    return;
  }
  const std::wstring folder = ResMetadataFolder(LocalPath);
  if (!base::DirectoryExists(folder) && !base::ForceDirectories(folder))
    throw base::Error(L"Cannot create " + folder);
  std::vector<std::u16string> patterns;
  // A wchar_t on Windows is one UTF-16 unit, so copying unit by unit loses nothing.
  for (const std::wstring& item : items) patterns.emplace_back(item.begin(), item.end());
  WriteFileBytes(file, resmeta::EncodeExcludeFilters(patterns), false);
}
