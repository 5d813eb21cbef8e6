/*
 * Looks up one registry string in two passes, first its size and then its data, and gives an empty
 * string on any failure.
 */
#include "VeloraUtils.h"

#include <windows.h>

#include <vector>

#include "base/UniqueHandle.h"

std::wstring GetGID() {
  base::UniqueRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Dravsen", 0, KEY_READ | KEY_WOW64_64KEY, key.put()) !=
      ERROR_SUCCESS)
    return {};
  std::wstring value;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), L"GID", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    // The extra zeroed element ends the text even when the stored data has no terminator.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(key.get(), L"GID", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) ==
        ERROR_SUCCESS)
      value.assign(buffer.data());  // stops at the terminator, present or not
  }
  return value;
}
