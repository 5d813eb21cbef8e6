// Times DiskToolHelper's snapshot build through its function table against bare Win32 walks of the same
// trees, and writes every file's segment CRCs so the script can check them against an outside CRC-32.
// Usage: SnapshotBench <large tree> <small tree> <output folder>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ToolHelpLibrary.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring Slash(std::wstring s) {
  if (!s.empty() && s.back() != L'\\') s += L'\\';
  return s;
}

// Directory entries only, as a file manager lists them.
void WalkNames(const std::wstring& folder, uint64_t* entries) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    ++*entries;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) WalkNames(folder + name + L"\\", entries);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

// Every file opened, read whole and closed, with the same unbuffered 1 MiB reads the library makes.
void WalkRead(const std::wstring& folder, uint8_t* buffer, uint64_t* bytes) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      WalkRead(folder + name + L"\\", buffer, bytes);
      continue;
    }
    HANDLE f = CreateFileW((folder + name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
    if (f == INVALID_HANDLE_VALUE) continue;
    DWORD n = 0;
    while (ReadFile(f, buffer, 0x100000, &n, nullptr) && n) *bytes += n;
    CloseHandle(f);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

struct BuildFigures {
  double seconds = 0;
  KVN_RSS_BUILD_RESULT result{};
  KVN_LINKED_BUFFER* snapshot = nullptr;
};

BuildFigures Build(KVN_TOOLHELP_ROUTINES& t, const std::wstring& root, const std::wstring& output,
                   const std::wstring& existing) {
  KVN_RSS_BUILD_PARAMS p{};
  p.Size = sizeof p;
  p.Flags = existing.empty() ? KVN_BUILD_HASH_ALL : 0;
  p.RootPath = root.c_str();
  p.OutputPath = output.empty() ? nullptr : output.c_str();
  p.BasePath = existing.empty() ? nullptr : root.c_str();
  p.ExistingSnapshotPath = existing.empty() ? nullptr : existing.c_str();
  BuildFigures f;
  f.result.Size = sizeof f.result;
  const double start = Now();
  f.snapshot = t.BuildResSnapshot(&p, &f.result, nullptr, nullptr);
  f.seconds = Now() - start;
  if (!f.snapshot) std::printf("build of %ls failed: %lu\n", root.c_str(), GetLastError());
  return f;
}

// One line per file: its relative name (UTF-8) and the hex CRC-32 of each 1 MiB segment.
void WriteCrcList(KVN_TOOLHELP_ROUTINES& t, KVN_LINKED_BUFFER* snapshot, const std::wstring& path) {
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (!out) return;
  for (KVN_LINKED_BUFFER* n = snapshot; n; n = n->Next) {
    for (uint32_t at = n == snapshot ? 8 : 0; at < n->Length;) {
      auto* r = reinterpret_cast<KVN_RSS_RECORD*>(n->Data + at);
      at += r->Length;
      if (r->Flags & KVN_RECORD_FOLDER) continue;
      uint32_t block;
      std::memcpy(&block, reinterpret_cast<uint8_t*>(r) + r->Name_p, 4);
      const auto* name = reinterpret_cast<const wchar_t*>(reinterpret_cast<uint8_t*>(r) + r->Name_p + 4);
      char utf8[1024];
      const int len = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>((block - 6) / 2), utf8, sizeof utf8 - 1,
                                          nullptr, nullptr);
      utf8[len > 0 ? len : 0] = 0;
      for (char* c = utf8; *c; ++c)
        if (*c == '\\') *c = '/';
      std::fprintf(out, "%s", utf8);
      const auto* table = reinterpret_cast<const uint32_t*>(reinterpret_cast<uint8_t*>(r) + r->Crc32Table_p);
      for (uint32_t i = 0; i < table[1]; ++i) std::fprintf(out, " %08x", table[2 + i]);
      std::fprintf(out, "\n");
    }
  }
  std::fclose(out);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::printf("usage: SnapshotBench <large tree> <small tree> <output folder>\n");
    return 2;
  }
  const std::wstring large = Slash(argv[1]), small = Slash(argv[2]), out = Slash(argv[3]);
  ToolHelpLibrary lib;
  if (!lib.Loaded() || lib.Initialize() != 0) {
    std::printf("DiskToolHelper.dll could not be started\n");
    return 1;
  }
  KVN_TOOLHELP_ROUTINES& t = lib.routines;
  auto* buffer = static_cast<uint8_t*>(VirtualAlloc(nullptr, 0x100000, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  int failures = 0;

  struct Tree {
    const char* label;
    std::wstring root;
  } trees[] = {{"large", large}, {"small", small}};
  for (const Tree& tree : trees) {
    const std::wstring snap = out + std::wstring(tree.label, tree.label + std::strlen(tree.label)) + L".dat";
    // Warm-up pass so that the file system caches hold the tree.
    BuildFigures warm = Build(t, tree.root, L"", L"");
    if (warm.snapshot) t.FreeLinkedBuffer(warm.snapshot);
    BuildFigures full = Build(t, tree.root, snap, L"");
    if (!full.snapshot) {
      ++failures;
      continue;
    }
    WriteCrcList(t, full.snapshot, out + std::wstring(tree.label, tree.label + std::strlen(tree.label)) + L".crc");
    t.FreeLinkedBuffer(full.snapshot);
    std::printf("%s.build bytes=%llu files=%u seconds=%.4f\n", tree.label,
                static_cast<unsigned long long>(full.result.TotalBytes), full.result.FileCount, full.seconds);

    BuildFigures compare = Build(t, tree.root, L"", snap);
    if (!compare.snapshot) {
      ++failures;
      continue;
    }
    t.FreeLinkedBuffer(compare.snapshot);
    if (compare.result.ChangedFiles != 0) {
      std::printf("%s.compare found %u changed files in an unchanged tree\n", tree.label, compare.result.ChangedFiles);
      ++failures;
    }
    std::printf("%s.compare seconds=%.4f\n", tree.label, compare.seconds);

    uint64_t entries = 0;
    double start = Now();
    WalkNames(tree.root, &entries);
    std::printf("%s.walk entries=%llu seconds=%.4f\n", tree.label, static_cast<unsigned long long>(entries),
                Now() - start);

    if (std::strcmp(tree.label, "small") == 0) {
      uint64_t bytes = 0;
      start = Now();
      WalkRead(tree.root, buffer, &bytes);
      std::printf("%s.readwalk bytes=%llu seconds=%.4f\n", tree.label, static_cast<unsigned long long>(bytes),
                  Now() - start);
    }
  }
  VirtualFree(buffer, 0, MEM_RELEASE);
  lib.Release();
  return failures ? 1 : 0;
}
