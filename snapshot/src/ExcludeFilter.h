#pragma once
// Exclude filters of a game folder ("$ResMetadata$\ExcludeUpdateFilters.dat"): parsing and matching.
// Pure code, no windows.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dth {

enum class FilterFileStatus { Ok, Empty, Corrupt, Unverified };

// Parses the file's bytes: u32 used length, UTF-16LE patterns separated by "|", a NUL character.
// On Ok, text holds the patterns as written and patterns their lower-cased pieces.
FilterFileStatus ParseFilterFile(const uint8_t* data, size_t size, std::wstring* text,
                                 std::vector<std::wstring>* patterns);

// ASCII letters lower-cased, nothing else changed.
std::wstring LowerAscii(std::wstring text);

// path is lower-cased and relative to the root; the first non-empty pattern that matches wins.
bool MatchExcludeFilter(const std::vector<std::wstring>& patterns, const std::wstring& path);
bool MatchPattern(const wchar_t* pattern, const wchar_t* path);

}  // namespace dth
