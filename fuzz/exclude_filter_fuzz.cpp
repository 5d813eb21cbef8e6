// The exclude filter file of a game folder, then its patterns against paths from the same input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ExcludeFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte splits the input into the filter file and a path of UTF-16LE units.
  const size_t cut = 1 + data[0] % (size - 1);
  std::wstring text;
  std::vector<std::wstring> patterns;
  if (dth::ParseFilterFile(data + 1, cut - 1, &text, &patterns) != dth::FilterFileStatus::Ok) return 0;
  std::wstring path;
  for (size_t k = cut; k + 1 < size; k += 2) {
    const wchar_t c = static_cast<wchar_t>(data[k] | (data[k + 1] << 8));
    if (c) path.push_back(c);
  }
  for (const std::wstring& p : {dth::LowerAscii(path), std::wstring(L"bin\\game.exe"), std::wstring(L"save\\")})
    (void)dth::MatchExcludeFilter(patterns, p);
  return 0;
}
