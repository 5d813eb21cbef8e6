/*
 * Derives 16-byte file identifiers by hashing upper-cased names with MD5, either in the ANSI code
 * page or as UTF-16.
 */
#include "FileId.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "Checksums.h"

namespace dth {
namespace {

std::wstring UpperAscii(const wchar_t* text, size_t chars) {
  std::wstring s(text, chars);
  for (wchar_t& c : s)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return s;
}

}  // namespace

void MakeFileId(uint8_t id[16], const wchar_t* path) {
  // Zeroed first, so a null path or a failed conversion leaves an all-zero identifier.
  std::memset(id, 0, 16);
  if (!path) return;
  const std::wstring upper = UpperAscii(path, wcslen(path));
  if (upper.empty()) {
    Md5(nullptr, 0, id);
    return;
  }
  // The first call only measures. The explicit length keeps the NUL out of the hash.
  const int n =
      WideCharToMultiByte(CP_ACP, 0, upper.data(), static_cast<int>(upper.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return;
  std::string ansi(static_cast<size_t>(n), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, upper.data(), static_cast<int>(upper.size()), ansi.data(), n, nullptr, nullptr) !=
      n)
    return;
  Md5(ansi.data(), ansi.size(), id);
}

void MakeAlternateFileId(uint8_t id[16], const wchar_t* name, uint32_t chars) {
  const std::wstring upper = UpperAscii(name, chars);
  // The + 1 takes in the NUL that c_str() guarantees: "AB" hashes 6 bytes.
  Md5(upper.c_str(), (upper.size() + 1) * sizeof(wchar_t), id);
}

}  // namespace dth
