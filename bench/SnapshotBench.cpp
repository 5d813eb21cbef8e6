// Times DiskToolHelper's snapshot build through its function table beside the plain Win32 work it
// cannot beat: pure read passes of the same files on 1 to 8 threads, an open-read-close walk on the
// build's own number of reading threads, and bare directory walks. Every figure is taken `runs` times;
// the script reports median, min and max. Also writes the large tree's segment CRCs for checking.
// Usage: SnapshotBench <large tree> <small tree> <medium tree> <output folder> <runs>
// Output lines: "<figure> <seconds> [key=value ...]", one per run.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ToolHelpLibrary.h"

namespace {

constexpr uint32_t kMiB = 0x100000;

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / frequency;
}

std::wstring Slash(std::wstring s) {
  if (!s.empty() && s.back() != L'\\') s += L'\\';
  return s;
}

struct FileEntry {
  std::wstring path;
  uint64_t size;
};

// Directory entries only, as a file manager lists them.
void WalkNames(const std::wstring& folder, uint64_t* entries, std::vector<FileEntry>* files) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    ++*entries;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      WalkNames(folder + name + L"\\", entries, files);
    else if (files)
      files->push_back({folder + name, (uint64_t{fd.nFileSizeHigh} << 32) | fd.nFileSizeLow});
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

HANDLE OpenLikeTheBuild(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_NO_BUFFERING, nullptr);
}

// Reads exactly the file's size in whole sectors, at most 1 MiB at a time, with no read past the end.
uint64_t ReadWhole(HANDLE f, uint64_t size, uint8_t* buffer) {
  uint64_t done = 0;
  while (done < size) {
    const uint64_t left = size - done;
    const DWORD ask = static_cast<DWORD>((left < kMiB ? (left + 511) / 512 * 512 : kMiB));
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(done);
    ov.OffsetHigh = static_cast<DWORD>(done >> 32);
    DWORD got = 0;
    if (!ReadFile(f, buffer, ask, &got, &ov) || got == 0) break;
    done += got;
  }
  return done;
}

uint8_t* NewBuffer() {
  return static_cast<uint8_t*>(VirtualAlloc(nullptr, kMiB, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

// Pure read pass: every 1 MiB segment of every file, handed out to `threads` readers in file order.
uint64_t ReadPass(const std::vector<FileEntry>& files, int threads) {
  std::vector<std::pair<size_t, uint64_t>> segments;
  for (size_t n = 0; n < files.size(); ++n)
    for (uint64_t at = 0; at < files[n].size; at += kMiB) segments.push_back({n, at});
  std::atomic<size_t> next{0};
  std::atomic<uint64_t> bytes{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      uint8_t* buffer = NewBuffer();
      std::vector<HANDLE> handles(files.size(), INVALID_HANDLE_VALUE);
      for (size_t k; (k = next.fetch_add(1)) < segments.size();) {
        const auto [n, at] = segments[k];
        if (handles[n] == INVALID_HANDLE_VALUE) handles[n] = OpenLikeTheBuild(files[n].path);
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(at);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        ReadFile(handles[n], buffer, kMiB, &got, &ov);
        bytes += got;
      }
      for (HANDLE h : handles)
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      VirtualFree(buffer, 0, MEM_RELEASE);
    });
  }
  for (std::thread& t : pool) t.join();
  return bytes;
}

// Lists the tree, then opens, reads exactly the size and closes every file: file k on thread k mod
// threads, as the build's lanes take them.
uint64_t OpenReadCloseWalk(const std::wstring& root, int threads) {
  std::vector<FileEntry> files;
  uint64_t entries = 0;
  WalkNames(root, &entries, &files);
  std::atomic<uint64_t> bytes{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      uint8_t* buffer = NewBuffer();
      for (size_t k = t; k < files.size(); k += threads) {
        HANDLE f = OpenLikeTheBuild(files[k].path);
        if (f == INVALID_HANDLE_VALUE) continue;
        bytes += ReadWhole(f, files[k].size, buffer);
        CloseHandle(f);
      }
      VirtualFree(buffer, 0, MEM_RELEASE);
    });
  }
  for (std::thread& t : pool) t.join();
  return bytes;
}

int ThreadsOfThisProcess() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 te{};
  te.dwSize = sizeof te;
  int n = 0;
  for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
    n += te.th32OwnerProcessID == GetCurrentProcessId();
  CloseHandle(snap);
  return n;
}

struct ThreadCount {
  int before = 0;
  int during = -1;
};

// Counts the threads that exist while the build reads its first segment.
uint32_t KVN_API CountThreads(void* user, uint32_t kind, const wchar_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                              uint32_t, uint32_t, uint32_t, KVN_RSS_BUILD_RESULT*) {
  auto* c = static_cast<ThreadCount*>(user);
  if (kind == KVN_PROGRESS_READ_SEGMENT && c->during < 0) c->during = ThreadsOfThisProcess();
  return 0;
}

struct BuildRun {
  double seconds = 0;
  KVN_RSS_BUILD_RESULT result{};
  KVN_LINKED_BUFFER* snapshot = nullptr;
};

BuildRun Build(KVN_TOOLHELP_ROUTINES& t, const std::wstring& root, const std::wstring& output,
               const std::wstring& existing, KVN_RSS_PROGRESS_ROUTINE progress = nullptr, void* user = nullptr) {
  KVN_RSS_BUILD_PARAMS p{};
  p.Size = sizeof p;
  p.Flags = existing.empty() ? uint32_t{KVN_BUILD_HASH_ALL} : 0u;
  p.RootPath = root.c_str();
  p.OutputPath = output.empty() ? nullptr : output.c_str();
  p.BasePath = existing.empty() ? nullptr : root.c_str();
  p.ExistingSnapshotPath = existing.empty() ? nullptr : existing.c_str();
  BuildRun r;
  r.result.Size = sizeof r.result;
  const double start = Now();
  r.snapshot = t.BuildResSnapshot(&p, &r.result, progress, user);
  r.seconds = Now() - start;
  if (!r.snapshot) std::printf("error build of %ls failed: %lu\n", root.c_str(), GetLastError());
  return r;
}

// One line per file: its name relative to the tree and the hex CRC-32 of each 1 MiB segment.
void WriteCrcList(KVN_LINKED_BUFFER* snapshot, const std::wstring& path) {
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (!out) return;
  for (KVN_LINKED_BUFFER* n = snapshot; n; n = n->Next) {
    for (uint32_t at = n == snapshot ? 8 : 0; at < n->Length;) {
      auto* r = reinterpret_cast<KVN_RSS_RECORD*>(n->Data + at);
      at += r->Length;
      if (r->Flags & KVN_RECORD_FOLDER) continue;
      const auto* base = reinterpret_cast<const uint8_t*>(r);
      uint32_t block;
      std::memcpy(&block, base + r->Name_p, 4);
      std::fprintf(out, "%ls",
                   std::wstring(reinterpret_cast<const wchar_t*>(base + r->Name_p + 4), (block - 6) / 2).c_str());
      const auto* table = reinterpret_cast<const uint32_t*>(base + r->Crc32Table_p);
      for (uint32_t i = 0; i < table[1]; ++i) std::fprintf(out, " %08x", table[2 + i]);
      std::fprintf(out, "\n");
    }
  }
  std::fclose(out);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 6) {
    std::printf("usage: SnapshotBench <large tree> <small tree> <medium tree> <output folder> <runs>\n");
    return 2;
  }
  const std::wstring large = Slash(argv[1]), small = Slash(argv[2]), medium = Slash(argv[3]), out = Slash(argv[4]);
  const int runs = _wtoi(argv[5]);
  ToolHelpLibrary lib;
  if (!lib.Loaded() || lib.Initialize() != 0) {
    std::printf("error DiskToolHelper.dll could not be started\n");
    return 1;
  }
  KVN_TOOLHELP_ROUTINES& t = lib.routines;
  int failures = 0;
  auto listing = [](const std::wstring& root) {
    std::vector<FileEntry> files;
    uint64_t entries = 0;
    WalkNames(root, &entries, &files);
    return files;
  };

  // Large tree: the build (mode 0, every file hashed) against pure read passes and, in the script,
  // zlib's CRC-32 and md5sum.
  const std::vector<FileEntry> largeFiles = listing(large);
  {
    BuildRun first = Build(t, large, out + L"large.dat", L"");
    if (!first.snapshot) return 1;
    WriteCrcList(first.snapshot, out + L"large.crc");
    t.FreeLinkedBuffer(first.snapshot);
  }
  for (int run = 0; run < runs; ++run) {
    BuildRun b = Build(t, large, L"", L"");
    if (!b.snapshot) return 1;
    t.FreeLinkedBuffer(b.snapshot);
    std::printf("large.build %.6f bytes=%llu files=%u run=%d\n", b.seconds,
                static_cast<unsigned long long>(b.result.TotalBytes), b.result.FileCount, run);
    for (int threads = 1; threads <= 8; ++threads) {
      const double start = Now();
      const uint64_t bytes = ReadPass(largeFiles, threads);
      std::printf("large.read%d %.6f bytes=%llu run=%d\n", threads, Now() - start,
                  static_cast<unsigned long long>(bytes), run);
    }
  }

  // Small tree: the build against a listing and open-read-close walk on as many threads as the build
  // reads with.
  ThreadCount count;
  count.before = ThreadsOfThisProcess();
  {
    BuildRun first = Build(t, small, out + L"small.dat", L"", CountThreads, &count);
    if (!first.snapshot) return 1;
    t.FreeLinkedBuffer(first.snapshot);
  }
  const int readers = count.during > count.before ? count.during - count.before : 1;
  std::printf("small.readers %d\n", readers);
  for (int run = 0; run < runs; ++run) {
    BuildRun b = Build(t, small, L"", L"");
    if (!b.snapshot) return 1;
    t.FreeLinkedBuffer(b.snapshot);
    std::printf("small.build %.6f bytes=%llu files=%u run=%d\n", b.seconds,
                static_cast<unsigned long long>(b.result.TotalBytes), b.result.FileCount, run);
    const double start = Now();
    const uint64_t bytes = OpenReadCloseWalk(small, readers);
    std::printf("small.walk %.6f bytes=%llu run=%d\n", Now() - start, static_cast<unsigned long long>(bytes), run);
  }

  // Compare mode with nothing changed, against a bare directory walk, on the small and medium trees.
  struct Tree {
    const char* label;
    std::wstring root;
  } trees[] = {{"small", small}, {"medium", medium}};
  for (const Tree& tree : trees) {
    const std::wstring snap = out + std::wstring(tree.label, tree.label + std::strlen(tree.label)) + L".dat";
    if (std::strcmp(tree.label, "medium") == 0) {
      BuildRun first = Build(t, tree.root, snap, L"");
      if (!first.snapshot) return 1;
      t.FreeLinkedBuffer(first.snapshot);
    }
    for (int run = 0; run < runs; ++run) {
      BuildRun c = Build(t, tree.root, L"", snap);
      if (!c.snapshot) return 1;
      t.FreeLinkedBuffer(c.snapshot);
      if (c.result.ChangedFiles != 0) {
        std::printf("error %s compare found %u changed files in an unchanged tree\n", tree.label,
                    c.result.ChangedFiles);
        ++failures;
      }
      uint64_t entries = 0;
      const double start = Now();
      WalkNames(tree.root, &entries, nullptr);
      const double walk = Now() - start;
      std::printf("%s.compare %.6f files=%u run=%d\n", tree.label, c.seconds, c.result.FileCount, run);
      std::printf("%s.listing %.6f entries=%llu run=%d\n", tree.label, walk, static_cast<unsigned long long>(entries),
                  run);
    }
  }
  lib.Release();
  return failures ? 1 : 0;
}
