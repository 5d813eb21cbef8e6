// Stand-in of the suite maker's reporting library Tallyfin.dll, which lies outside the system:
// its one send entry appends "mq=<queue>&data=<data>" as a line to the file that the environment
// variable KS_TALLYFIN_RECORD names (nothing without it) and answers 1.
#include <windows.h>

#include <cstdio>
#include <cstring>

extern "C" __declspec(dllexport) int WINAPI SendDataByAnyWay(const char* queueName, const char* data, int, int) {
  char path[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("KS_TALLYFIN_RECORD", path, MAX_PATH)) return 1;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fprintf(f, "mq=%s&data=%s\n", queueName ? queueName : "", data ? data : "");
    std::fclose(f);
  }
  return 1;
}
