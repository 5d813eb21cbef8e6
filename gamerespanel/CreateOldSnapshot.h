#pragma once
// The old-format files of a resource folder ("GameInfodb.gz", "dirsz.sz", "Gamever.ver"),
// derived from its freshly built snapshot.
#include <cstdint>
#include <string>

// 0 on success, else an error code; a damaged snapshot raises knet::TAssertionFailure (unit
// untCreateOldSnapshot). updateTime is a FILETIME, 0 for none.
std::uint32_t MakeOldSnapshotFileFromNewResEx(const std::wstring& resFolder, std::uint64_t updateTime);
