#include "ConsoleStartup.h"

#include <aclapi.h>
#include <sddl.h>

#include "LogDebug.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

std::wstring MainServerIP;
UINT WM_WAKECONSOLE = 0;

namespace {
HANDLE gInstanceMutex = nullptr;

std::wstring ReadInstallDirValue(HKEY root, const wchar_t* subKey) {
  base::UniqueRegKey key;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
  std::wstring value;
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(key.get(), L"InstallDir", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
    std::wstring buf(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = bytes;
    if (RegQueryValueExW(key.get(), L"InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) ==
        ERROR_SUCCESS) {
      buf.resize(size / sizeof(wchar_t));
      // The stored value may or may not carry its terminator.
      const size_t end = buf.find(L'\0');
      value = end == std::wstring::npos ? buf : buf.substr(0, end);
    }
  }
  return value;
}
}  // namespace

bool IsVeloraInstallDir(const std::wstring& installDir) {
  const std::wstring dir = base::Trim(installDir);
  if (dir.empty() || !base::DirectoryExists(dir)) return false;
  const std::wstring root = base::IncludeTrailingBackslash(dir);
  return base::FileExists(root + L"Manager\\Manager.exe") && base::FileExists(root + L"Manager\\MerrowVirtualDisk.exe");
}

bool IsOnVeloraServer(HKEY root, const wchar_t* subKey) {
  try {
    return IsVeloraInstallDir(ReadInstallDirValue(root, subKey));
  } catch (...) {
    return false;
  }
}

bool IsOnVeloraServer() { return IsOnVeloraServer(HKEY_LOCAL_MACHINE, kServerRegistryKey); }

// Every account may open the mutex and wait on it (so a console of another session or account
// counts as running), but only the system and administrators may change its security: a null
// access list would let any account take the object over.
bool CreateMutexWithDALC(const std::wstring& name, bool& alreadyExists, HANDLE& handle) {
  alreadyExists = false;
  handle = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  // Everyone: query state and synchronise; SYSTEM and administrators: all.
  const wchar_t* sddl = L"D:(A;;0x00100001;;;WD)(A;;GA;;;SY)(A;;GA;;;BA)";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) sd = nullptr;
  SECURITY_ATTRIBUTES sa{sizeof(sa), sd, FALSE};
  const std::wstring fullName = L"Global\\" + name;
  HANDLE h = CreateMutexW(sd ? &sa : nullptr, FALSE, fullName.c_str());
  const DWORD code = GetLastError();
  if (sd) LocalFree(sd);
  Trace2File(L"CreateMutix %d(%d).", static_cast<int>(reinterpret_cast<INT_PTR>(h)), static_cast<int>(code));
  if (!h) {
    Trace2File(L"Console Exit: CreateMutix Error(%d).", static_cast<int>(code));
    return false;
  }
  handle = h;
  alreadyExists = code == ERROR_ALREADY_EXISTS || code == ERROR_ACCESS_DENIED;
  return !alreadyExists;
}

HANDLE& InstanceMutex() noexcept { return gInstanceMutex; }

void CloseInstanceMutex() noexcept {
  if (gInstanceMutex) {
    CloseHandle(gInstanceMutex);
    gInstanceMutex = nullptr;
  }
}
