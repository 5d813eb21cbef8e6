// Single-thread CRC-32 of every 1 MiB segment of the files in a folder with zlib's crc32, through one
// reused 1 MiB buffer and the same unbuffered reads the snapshot build makes.
// Usage: Crc32Pass <folder> <runs> <segment list out>
// Prints "crc32 <seconds> bytes=<n>" per run and writes "<name> <crc> <crc> ..." lines once.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Now() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::printf("usage: Crc32Pass <folder> <runs> <segment list out>\n");
    return 2;
  }
  std::wstring folder = argv[1];
  if (folder.back() != L'\\') folder += L'\\';
  const int runs = _wtoi(argv[2]);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return 1;
  do
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  while (FindNextFileW(find, &fd));
  FindClose(find);
  std::sort(names.begin(), names.end());
  auto* buffer = static_cast<Bytef*>(VirtualAlloc(nullptr, 0x100000, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  std::vector<std::vector<uLong>> crcs(names.size());
  for (int run = 0; run < runs; ++run) {
    uint64_t bytes = 0;
    const double start = Now();
    for (size_t n = 0; n < names.size(); ++n) {
      HANDLE f = CreateFileW((folder + names[n]).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
      if (f == INVALID_HANDLE_VALUE) return 1;
      crcs[n].clear();
      DWORD got = 0;
      while (ReadFile(f, buffer, 0x100000, &got, nullptr) && got) {
        crcs[n].push_back(crc32(crc32(0, nullptr, 0), buffer, got));
        bytes += got;
        if (got < 0x100000) break;
      }
      CloseHandle(f);
    }
    std::printf("crc32 %.6f bytes=%llu\n", Now() - start, static_cast<unsigned long long>(bytes));
  }
  FILE* out = _wfopen(argv[3], L"wb");
  if (!out) return 1;
  for (size_t n = 0; n < names.size(); ++n) {
    std::fprintf(out, "%ls", names[n].c_str());
    for (uLong c : crcs[n]) std::fprintf(out, " %08lx", c);
    std::fprintf(out, "\n");
  }
  std::fclose(out);
  VirtualFree(buffer, 0, MEM_RELEASE);
  return 0;
}
