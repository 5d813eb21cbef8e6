#pragma once
// The files in a resource folder's "$ResMetadata$" as GameResPanel reads and writes them: the
// base-info record and the pending folder move.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "KNetBaseObjectHelp.h"

// <folder>\$ResMetadata$\ (folder with or without its trailing backslash).
std::wstring ResMetadataFolder(const std::wstring& resFolder);

// Whole-file read and write; both throw base::Error naming the file. A write with flush set
// reaches the disk before it returns.
std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes, bool flush);

// The resource identifier: MD5 of the name with ASCII letters upper-cased, in code page 936
// whatever the system's code page; all zero when the name cannot be converted.
void MakeResId(const std::wstring& resName, std::uint8_t id[16]);

// Saves the record as "ResBaseInfo.dat" of the folder, creating "$ResMetadata$" as needed; false
// when the folder cannot be created or the file not written (both logged).
bool SaveResBaseInfo(const std::wstring& resFolder, const std::string& record);

// ResSize and UpdateTime of a "ResBaseInfo.dat"; empty (and logged) for a missing file, or one
// shorter than its fixed part or its Length field.
std::optional<knet::TBaseInfoFields> LoadResBaseInfo(const std::wstring& path);

// Applies a pending "ResImportInfo.json" move of the folder; the file stays. A move whose
// folders are not plain relative paths inside the resource folder is refused and logged.
void ApplyResImportInfo(const std::wstring& resFolder);
