/*
 * Turns each call text into a UTF-8 line prefixed with the library's own file name and appends it
 * to the record file, so libraries sharing one file stay distinguishable.
 */
#pragma once
// The call record of the stand-in page libraries: one line "<library> <call> <arguments>"
// appended to the file that the environment variable KS_STANDIN_RECORD names.
#include <windows.h>

#include <cwchar>
#include <string>

// Linker-provided symbol at the start of the module containing this code; its address serves as
// the module handle, without needing DllMain.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace standin {

inline std::wstring ModuleName() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(reinterpret_cast<HMODULE>(&__ImageBase), path, MAX_PATH);
  const wchar_t* slash = std::wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}

inline std::string Utf8(const std::wstring& s) {
  if (s.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

inline void Record(const std::wstring& line) {
  wchar_t path[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"KS_STANDIN_RECORD", path, MAX_PATH) == 0) return;
  // Append access puts each write at the end of the file, and write sharing lets other libraries
  // hold it open too. An unset variable or a failed open drops the line silently.
  HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  const std::string text = Utf8(ModuleName() + L" " + line + L"\n");
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
}

}  // namespace standin
