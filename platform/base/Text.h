#pragma once
// Text helpers over UTF-16. ANSI means the system code page (936 on the suite's machines).
// Code pages, case mapping and the locale compare are the system's (TextWin.cpp); the rest is
// plain C++.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

std::wstring AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::wstring_view wide);
std::wstring CodePageToWide(unsigned codePage, std::string_view bytes);
std::string WideToCodePage(unsigned codePage, std::wstring_view wide);

// Case-insensitive comparison as the platform's text routines do it (invariant upper-casing).
bool SameText(std::wstring_view a, std::wstring_view b);
int CompareText(std::wstring_view a, std::wstring_view b);
bool StartsText(std::wstring_view prefix, std::wstring_view text);
// Compares as list lines are sorted: by the user's locale.
int CompareLocaleText(std::wstring_view a, std::wstring_view b, bool caseSensitive);
std::wstring UpperCase(std::wstring_view s);
std::wstring LowerCase(std::wstring_view s);

// Trim removes blanks and control characters (code <= 32) at both ends, as the suite's programs do.
std::wstring Trim(std::wstring_view s);
std::wstring TrimLeft(std::wstring_view s);
std::wstring TrimRight(std::wstring_view s);

// Whole-text decimal integers with optional sign and surrounding blanks not allowed; "$"/"0x" hex accepted.
std::optional<int32_t> TryStrToInt(std::wstring_view s);
std::optional<int64_t> TryStrToInt64(std::wstring_view s);
int32_t StrToIntDef(std::wstring_view s, int32_t def);
int64_t StrToInt64Def(std::wstring_view s, int64_t def);

// Replaces every occurrence of `from` (non-empty) by `to`.
std::wstring ReplaceAll(std::wstring_view s, std::wstring_view from, std::wstring_view to);

// File-name parts; the separators are '\\' and '/', a drive ends with ':'.
std::wstring IncludeTrailingBackslash(std::wstring_view path);
std::wstring ExcludeTrailingBackslash(std::wstring_view path);
std::wstring ExtractFilePath(std::wstring_view path);  // with the trailing separator
std::wstring ExtractFileDir(std::wstring_view path);   // without it
std::wstring ExtractFileName(std::wstring_view path);
std::wstring ExtractFileExt(std::wstring_view path);   // with the dot, empty if none
std::wstring ExtractFileDrive(std::wstring_view path); // "C:" or "\\\\server\\share"

}  // namespace base
