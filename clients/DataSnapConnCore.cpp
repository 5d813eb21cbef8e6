/*
 * Small helpers for the connection wrappers that report a failure as an empty result.
 */
#include "DataSnapConnCore.h"

#include <windows.h>

#include "KSGlobalRoutines.h"

std::unique_ptr<TStream> CopyRemoteStream(std::unique_ptr<TStream> remote) {
  if (!remote) return nullptr;
  try {
    remote->SetPosition(0);
    auto copy = std::make_unique<TMemoryStream>();
    if (!TGlobalRoutines::GetLargeStream(remote.get(), copy.get())) return nullptr;
    copy->SetPosition(0);
    return copy;
  } catch (...) {
    return nullptr;
  }
}

std::wstring ReadComputerName() {
  wchar_t name[257] = {};
  DWORD size = 256;
  if (!GetComputerNameW(name, &size)) return {};
  // On success the system has set size to the length without the terminating null.
  return std::wstring(name, size);
}
