// A plug-in-like library with its own copy of the logger, for the shared-log-file test.
#include <windows.h>

#include "LogDebug.h"

extern "C" __declspec(dllexport) void WINAPI LogLines(const wchar_t* tag, int count) {
  for (int i = 0; i < count; ++i) Trace2File(L"%s %d payload-payload-payload-payload", tag, i);
}
