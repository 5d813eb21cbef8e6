#pragma once
// Stateless helpers of the game-resource page for sizes, disks, folders and processes. Folder
// walks never enter a junction or symbolic link: a linked folder is listed, moved or removed as
// the link itself, so nothing outside the walked tree is touched.
#include <cstdint>
#include <string>
#include <vector>

#include "base/StringList.h"

enum TSizeUnit : int { suAuto = 0, suKB = 1, suMB = 2, suGB = 3, suTB = 4 };

// "#,##0.00" of the size in the unit, with " KB" .. " TB" after it when withUnit is set.
std::wstring FormatSize(int unit, bool withUnit, std::int64_t size);

// Bytes free for the caller on the drive's root; -1 when the query fails.
std::int64_t GetDiskFreeSize(wchar_t driveLetter);

// Lists every entry below folder: folders always ("1=" + path with kinds), files when the filter
// is ".*" or equals their extension ("0=" + path with kinds), in the file system's order. False
// only when the folder is missing.
bool ListDirectoryTree(const std::wstring& folder, const std::wstring& filter, bool withKinds, TStringList& list);

// Moves every file and sub-folder of source below destination, then removes the emptied
// sub-folders of source. On failure errorText says what failed.
bool MoveDirectoryTree(const std::wstring& source, const std::wstring& destination, std::wstring& errorText);

// The system's temporary folder; empty when the query fails.
std::wstring GetTempFolder();

// Removes the folder and everything below it; false when it does not exist or stays.
bool DeleteFolderTree(const std::wstring& folder);

// Adds the full path of every matching file below folder (ending in "\") to list, counting
// files, folders and bytes into the totals.
void CollectFiles(const std::wstring& folder, const std::wstring& filter, TStringList& list, std::int64_t& totalSize,
                  std::int64_t& folderCount, std::int64_t& fileCount);

// The command line that CommandLineToArgvW reads back as exactly program and arguments. Throws
// base::Error for a program path holding a double quote (no file name can).
std::wstring QuoteCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Starts program with the arguments in a new console; waits for its end when wait is set.
// Answers the process id, 0 on failure (logged to the debugger output).
std::uint32_t RunProgram(const std::wstring& program, const std::vector<std::wstring>& arguments,
                         const std::wstring& workingFolder, int showCommand, bool wait);
