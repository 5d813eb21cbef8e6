// Console harness: loads DiskToolHelper.dll through its function table, allocates and frees across
// threads, computes identifiers and checksums, releases the library and prints its own memory report.
#include <windows.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ToolHelpLibrary.h"

namespace {

// Set in main before any worker starts and only read afterwards, so the threads need no lock for
// it. It points into main's library object.
KVN_TOOLHELP_ROUTINES* gTable = nullptr;

DWORD WINAPI AllocWorker(void* arg) {
  const uint32_t seed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg));
  // Several entries differ by a single byte, so requests fall on both sides of those sizes. Zero
  // is included and must also yield a non-null block.
  static const uint32_t sizes[] = {0, 1, 100, 4095, 4096, 30000, 68600, 68601, 500000, 1063928, 1063929, 3000000};
  std::vector<uint8_t*> held;
  uint32_t x = seed * 2654435761u + 1;
  for (int round = 0; round < 2000; ++round) {
    x = x * 1103515245u + 12345u;
    // The low bits of this kind of generator repeat after very few steps, so the index is taken
    // from the bits above the lowest eight.
    const uint32_t size = sizes[(x >> 8) % (sizeof(sizes) / sizeof(sizes[0]))];
    auto* p = static_cast<uint8_t*>(gTable->AllocMemory(size));
    if (!p) return 1;
    // Writes at most 64 bytes and never past the block: 1 byte for size 1, none for size 0.
    std::memset(p, static_cast<int>(seed), size < 64 ? size : 64);
    held.push_back(p);
    // Frees the oldest block once a seventeenth is held, so allocations and frees interleave and
    // blocks of mixed sizes stay live.
    if (held.size() > 16) {
      uint8_t* q = held.front();
      held.erase(held.begin());
      gTable->FreeMemory(q);
    }
  }
  for (uint8_t* p : held) gTable->FreeMemory(p);
  return 0;
}

void PrintId(const wchar_t* path) {
  uint8_t id[16];
  gTable->MakeFileId(id, path);
  std::printf("  MakeFileId(%ls) = ", path);
  for (uint8_t b : id) std::printf("%02x", b);
  std::printf("\n");
}

// Returns the last shutdown line in today's log, or an empty string if the file or line is
// missing. Call it after the library's release.
std::string LastShutdownLine() {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring folder(exe, n);
  folder = folder.substr(0, folder.find_last_of(L'\\') + 1);
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t name[64];
  // The name carries only the day of the month: on the 5th it is TOOLHELP_05.log.
  _snwprintf(name, 63, L"TOOLHELP_%02u.log", now.wDay);
  name[63] = 0;
  const std::wstring path = folder + L"Log\\ToolHelpHarness\\Core\\" + name;
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(h);
  // Searching from the end picks the newest report when earlier runs wrote to the same log.
  const size_t at = text.rfind("Memory in use at shutdown");
  if (at == std::string::npos) return {};
  const size_t start = text.rfind('\n', at);
  const size_t end = text.find('\r', at);
  // Without a preceding newline, start is npos and the unsigned arithmetic still works: with end
  // at 40, the length is 40 - npos - 1 = 40.
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end == std::string::npos ? std::string::npos : end - start - 1);
}

}  // namespace

int main() {
  // Lets printf convert the wide non-ASCII path in PrintId using the user's locale.
  setlocale(LC_ALL, "");
  ToolHelpLibrary lib;
  if (!lib.Loaded()) {
    std::printf("DiskToolHelper.dll could not be loaded (error %lu)\n", GetLastError());
    return 1;
  }
  const uint32_t init = lib.Initialize();
  std::printf("KVN_TOOLHELP_Initialize = %u, table size %u\n", init, lib.routines.Size);
  if (init) return 1;
  gTable = &lib.routines;

  std::vector<HANDLE> threads;
  for (uintptr_t t = 1; t <= 8; ++t)
    threads.push_back(CreateThread(nullptr, 0, AllocWorker, reinterpret_cast<void*>(t), 0, nullptr));
  // Waits for all eight threads, so the exit codes read below are final.
  WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
  int failures = 0;
  for (HANDLE h : threads) {
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    // Counts threads, not allocations: a worker stops at its first null block, so the highest
    // value is 8.
    failures += code != 0;
    CloseHandle(h);
  }
  std::printf("8 threads x 2000 allocations of 0 B to 3 MB: %d failed\n", failures);

  std::printf("File identifiers:\n");
  // The first three paths differ only in case and separator, so the printed identifiers show
  // whether spelling matters. Nothing compares them automatically.
  PrintId(L"Bin\\Game.exe");
  PrintId(L"BIN\\GAME.EXE");
  PrintId(L"bin/game.exe");
  PrintId(L"");
  PrintId(L"存档\\设置.ini");

  KVN_LINKED_BUFFER* data = lib.routines.AllocLinkedBuffer(0x10000);
  std::memset(data->Data, 0xFF, 0x10000);
  KVN_LINKED_BUFFER* rec = lib.routines.NewSnapshotRecord(KVN_RECORD_ENTROPY_TABLE, 1, 2, 3, 4, L"ff.bin", 0x10000, 0);
  auto* record = reinterpret_cast<KVN_RSS_RECORD*>(rec->Data);
  const uint32_t rc = lib.routines.ComputeRecordChecksums(record, data);
  // The offset counts from the start of the record, and 8 more bytes skip the KVN_RSS_TABLE head.
  const auto* crc = reinterpret_cast<uint32_t*>(rec->Data + record->Crc32Table_p + 8);
  const auto* entropy = reinterpret_cast<uint32_t*>(rec->Data + record->EntropyTable_p + 8);
  std::printf("64 KiB of 0xFF: result %u, CRC-32 %08X, entropy %08X\n", rc, crc[0], entropy[0]);
  lib.routines.FreeLinkedBuffer(rec);
  lib.routines.FreeLinkedBuffer(data);

  lib.Release();
  const std::string report = LastShutdownLine();
  std::printf("Library log: %s\n", report.empty() ? "(no shutdown report)" : report.c_str());
  // An empty report does not contain this text, so a missing log also makes the run fail.
  const bool clean = report.find("pools 0, small heap 0, large heap 0, virtual 0") != std::string::npos;
  std::printf("%s\n", clean && !failures ? "no leak reported" : "LEAK OR FAILURE");
  return clean && !failures ? 0 : 1;
}
