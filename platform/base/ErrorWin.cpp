/*
 * Turns Win32 error codes into text and into base::Error exceptions. ThrowLastError reads the
 * calling thread's last error and takes its wording from SystemErrorMessage, so it has to run
 * straight after the call that failed.
 */
#include "base/Error.h"

#include <windows.h>

namespace base {

std::wstring SystemErrorMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // The text is copied before LocalFree gives back the buffer that the system allocated; a code
  // without a system text yields its number instead.
  std::wstring text = n ? std::wstring(buffer, n) : L"System error " + std::to_wstring(code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return text;
}

void ThrowLastError(std::wstring_view operation, std::wstring_view object) {
  // Read before any string is built, since an allocation could overwrite the last error.
  DWORD code = GetLastError();
  if (code == ERROR_SUCCESS) code = ERROR_GEN_FAILURE;
  std::wstring message(operation);
  if (!object.empty()) message.append(L" \"").append(object).append(L"\"");
  message.append(L" failed: ").append(SystemErrorMessage(code)).append(L" (").append(std::to_wstring(code)).append(L").");
  throw Error(std::move(message), code);
}

}  // namespace base
