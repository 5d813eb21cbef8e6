#pragma once
// File identifiers: MD5 of the relative path as the system's ANSI code page spells it, ASCII upper-cased.
#include <cstdint>

namespace dth {

void MakeFileId(uint8_t id[16], const wchar_t* path);
// The identifier given to the later of two colliding records: MD5 of the upper-cased UTF-16LE name
// including its terminating NUL.
void MakeAlternateFileId(uint8_t id[16], const wchar_t* name, uint32_t chars);

}  // namespace dth
