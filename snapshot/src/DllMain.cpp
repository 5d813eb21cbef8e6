#include <windows.h>

// Start-up and shutdown are the explicit Initialize and Release calls; nothing runs under the loader lock.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
