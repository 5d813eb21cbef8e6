// The platform half of Text.h: code pages, case mapping and comparison through the system.
#include "base/Text.h"

#include <windows.h>

namespace base {

std::wstring CodePageToWide(unsigned codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

std::string WideToCodePage(unsigned codePage, std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring AnsiToWide(std::string_view ansi) { return CodePageToWide(CP_ACP, ansi); }
std::string WideToAnsi(std::wstring_view wide) { return WideToCodePage(CP_ACP, wide); }

int CompareText(std::wstring_view a, std::wstring_view b) {
  // CompareStringOrdinal with ignore-case upper-cases by the invariant table: no locale surprises.
  const int r = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE);
  return r - CSTR_EQUAL;
}

// The platform's list compare (AnsiCompareText / AnsiCompareStr): by the user's locale, so
// Chinese lines sort as the operator expects.
int CompareLocaleText(std::wstring_view a, std::wstring_view b, bool caseSensitive) {
  const int r = CompareStringW(LOCALE_USER_DEFAULT, caseSensitive ? 0 : NORM_IGNORECASE, a.data(),
                               static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
  return r - CSTR_EQUAL;
}

namespace {
std::wstring MapCase(std::wstring_view s, DWORD flag) {
  std::wstring out(s);
  if (!out.empty()) {
    LCMapStringEx(LOCALE_NAME_INVARIANT, flag, out.data(), static_cast<int>(out.size()), out.data(),
                  static_cast<int>(out.size()), nullptr, nullptr, 0);
  }
  return out;
}
}  // namespace

std::wstring UpperCase(std::wstring_view s) { return MapCase(s, LCMAP_UPPERCASE); }
std::wstring LowerCase(std::wstring_view s) { return MapCase(s, LCMAP_LOWERCASE); }

}  // namespace base
