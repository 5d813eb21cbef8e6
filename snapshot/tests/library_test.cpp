// DiskToolHelper.dll loaded as a caller loads it: the two exports and the function table.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "ToolHelpLibrary.h"

namespace {

// Keeps the trailing backslash so that callers can append a name directly.
std::wstring ProgramFolder() {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring path(exe, n);
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The test framework builds a new fixture for each test, so every test gets its own
// ToolHelpLibrary. A failed load stops the test before its body runs.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib_.Loaded()); }
  ToolHelpLibrary lib_;
};

TEST_F(LibraryTest, ExportsHaveUndecoratedNames) {
  EXPECT_NE(GetProcAddress(lib_.module(), "KVN_TOOLHELP_Initialize"), nullptr);
  EXPECT_NE(GetProcAddress(lib_.module(), "KVN_TOOLHELP_Release"), nullptr);
  // On 32-bit Windows, __stdcall names are normally decorated with the argument size in bytes, 4
  // for one pointer. Callers look up the plain name, so the decorated one must not appear.
  EXPECT_EQ(GetProcAddress(lib_.module(), "KVN_TOOLHELP_Initialize@4"), nullptr);
}

TEST_F(LibraryTest, ShortRecordGetsTheSizeBackAndNothingElse) {
  uint8_t raw[120];
  std::memset(raw, 0xCC, sizeof raw);
  auto* table = reinterpret_cast<KVN_TOOLHELP_ROUTINES*>(raw);
  // The table takes 108 bytes, two 4-byte fields and 25 pointers of 4 bytes, so 107 is the largest
  // size that is too small.
  table->Size = 107;
  EXPECT_EQ(lib_.Initialize(table), static_cast<uint32_t>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(table->Size, 108u);
  // Size fills the first four bytes and is the one field that may change. The 0xCC fill shows up a
  // write anywhere else, even past the table.
  for (size_t i = 4; i < sizeof raw; ++i) ASSERT_EQ(raw[i], 0xCC) << i;
}

TEST_F(LibraryTest, TableIsFilledAndTheCallersTailZeroed) {
  uint8_t raw[200];
  std::memset(raw, 0xCC, sizeof raw);
  auto* table = reinterpret_cast<KVN_TOOLHELP_ROUTINES*>(raw);
  // A caller may offer more room than the table needs. Size comes back as 108, the part really
  // filled, and bytes 108 to 199 become zero, so any further entries the caller expects there read
  // as null.
  table->Size = 200;
  ASSERT_EQ(lib_.Initialize(table), 0u);
  EXPECT_EQ(table->Size, 108u);
  EXPECT_EQ(table->Reserved, 0u);
  void* const* entries = reinterpret_cast<void* const*>(raw + 8);
  for (int i = 0; i < 25; ++i) {
    // Slots 13 to 19 are empty but keep their places, since later entries are found by position. A
    // caller must not call through them.
    if (i >= 13 && i <= 19)
      EXPECT_EQ(entries[i], nullptr) << i;
    else
      EXPECT_NE(entries[i], nullptr) << i;
  }
  for (size_t i = 108; i < sizeof raw; ++i) ASSERT_EQ(raw[i], 0) << i;

  // Every entry works on a started library.
  KVN_TOOLHELP_ROUTINES& t = *table;
  void* block = t.AllocMemory(100);
  ASSERT_NE(block, nullptr);
  t.FreeMemory(block);
  KVN_LINKED_BUFFER* chain = t.AllocLinkedBuffer(10);
  std::memcpy(chain->Data, "0123456789", 10);
  uint32_t nodes = 0;
  EXPECT_EQ(t.GetLinkedBufferLength(chain, &nodes), 10u);
  // The cursor opens at offset 2 and advances to 3, where it sees "34". Peeking does not move it,
  // so the write replaces the 3 and the data begins "012x4".
  KVN_BUFFER_CURSOR c{};
  c.Size = sizeof c;
  EXPECT_EQ(t.OpenBufferCursor(&c, chain, 2), 1u);
  EXPECT_EQ(t.AdvanceBufferCursor(&c, 1), 1u);
  EXPECT_EQ(std::memcmp(t.PeekBufferCursor(&c, 2), "34", 2), 0);
  EXPECT_EQ(t.WriteBufferCursor(&c, 1, "x"), 1u);
  EXPECT_EQ(t.SeekBufferCursor(&c, 0), 1u);
  // The appended node becomes part of the chain, whose length grows from 10 to 15. It is released
  // with the chain and must not be freed separately.
  t.AppendLinkedBuffer(&c, t.AllocLinkedBuffer(5));
  EXPECT_EQ(t.GetLinkedBufferLength(chain, &nodes), 15u);
  void* flat = t.FlattenLinkedBuffer(chain);
  EXPECT_EQ(std::memcmp(flat, "012x4", 5), 0);
  // The flattened data is a block of its own: it goes back through FreeMemory, and the chain still
  // needs its own release.
  t.FreeMemory(flat);
  t.CloseBufferCursor(&c);
  t.FreeLinkedBuffer(chain);
  uint8_t id[16];
  // Success is reported by returning the caller's own buffer; a library that is not running
  // returns null.
  EXPECT_EQ(t.MakeFileId(id, L"abc"), id);
  KVN_LINKED_BUFFER* record = t.NewSnapshotRecord(0, 1, 2, 3, 4, L"a.txt", 10, 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Length, 136u);
  t.FreeLinkedBuffer(record);
  lib_.Release();
}

// The count runs 1, 2, 1, 0, and only the last step stops the library. The table stays callable
// afterwards, with AllocMemory returning null and setting ERROR_NOT_READY.
TEST_F(LibraryTest, CountedStartAndStop) {
  ASSERT_EQ(lib_.Initialize(), 0u);
  KVN_TOOLHELP_ROUTINES second{};
  second.Size = sizeof second;
  ASSERT_EQ(lib_.Initialize(&second), 0u);
  lib_.Release();
  void* block = lib_.routines.AllocMemory(10);
  EXPECT_NE(block, nullptr);  // still running
  lib_.routines.FreeMemory(block);
  lib_.Release();
  SetLastError(0);
  EXPECT_EQ(lib_.routines.AllocMemory(10), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  // An extra Release must leave the count at zero. If it dropped below, the next Initialize would
  // not bring the library back to a running state.
  lib_.Release();  // unmatched
  ASSERT_EQ(lib_.Initialize(), 0u);
  block = lib_.routines.AllocMemory(10);
  EXPECT_NE(block, nullptr);
  lib_.routines.FreeMemory(block);
  lib_.Release();
}

// With the log folder blocked by a file, start-up fails and no routine may crash.
TEST_F(LibraryTest, FailedStartLeavesEveryRoutineFailingCleanly) {
  const std::wstring blocker = ProgramFolder() + L"Log\\snapshot_library_test";
  CreateDirectoryW((ProgramFolder() + L"Log").c_str(), nullptr);
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((blocker + L"\\Core\\*.log").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do DeleteFileW((blocker + L"\\Core\\" + fd.cFileName).c_str());
    while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  // RemoveDirectoryW accepts only an empty folder, so logs from earlier starts go first, then
  // Core, then its parent. Only then is the name free for the blocking file.
  RemoveDirectoryW((blocker + L"\\Core").c_str());
  RemoveDirectoryW(blocker.c_str());
  HANDLE h = CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  const uint32_t result = lib_.Initialize();
  // The blocker is deleted before the result is checked, because a failed ASSERT returns at once
  // and would leave the file in the way of later starts.
  DeleteFileW(blocker.c_str());
  ASSERT_NE(result, 0u);

  KVN_TOOLHELP_ROUTINES& t = lib_.routines;
  KVN_LINKED_BUFFER node{};
  KVN_BUFFER_CURSOR c{};
  c.Size = sizeof c;
  uint8_t id[16];
  KVN_RSS_RECORD record{};
  KVN_RSS_BUILD_PARAMS params{};
  params.Size = sizeof params;
  params.RootPath = L"C:\\";
  KVN_RSS_BUILD_RESULT out{};
  out.Size = sizeof out;
  // Each entry returns true when its routine reports failure in its own way: null, 0 or an error
  // code. Routines without a result return true here and are judged by the last error alone.
  const std::function<bool()> calls[] = {
      [&] { return t.AllocMemory(10) == nullptr; },
      [&] {
        // This address belongs to no block, so the routine has to refuse the call before it
        // touches the pointer.
        t.FreeMemory(reinterpret_cast<void*>(0x1234));
        return true;
      },
      [&] { return t.AllocLinkedBuffer(10) == nullptr; },
      [&] {
        t.FreeLinkedBuffer(&node);
        return true;
      },
      [&] { return t.FlattenLinkedBuffer(&node) == nullptr; },
      [&] { return t.GetLinkedBufferLength(&node, nullptr) == 0; },
      [&] { return t.OpenBufferCursor(&c, &node, 0) == 0; },
      [&] { return t.SeekBufferCursor(&c, 0) == 0; },
      [&] {
        t.CloseBufferCursor(&c);
        return true;
      },
      [&] { return t.AdvanceBufferCursor(&c, 1) == 0; },
      [&] { return t.PeekBufferCursor(&c, 1) == nullptr; },
      [&] { return t.WriteBufferCursor(&c, 1, "x") == 0; },
      [&] {
        t.AppendLinkedBuffer(&c, &node);
        return true;
      },
      [&] { return t.MakeFileId(id, L"a") == nullptr; },
      [&] { return t.BuildResSnapshot(&params, &out, nullptr, nullptr) == nullptr; },
      [&] { return t.LoadResSnapshot(L"C:\\x", ~0u, ~0u) == nullptr; },
      [&] { return t.NewSnapshotRecord(0, 1, 2, 3, 4, L"a", 0, 0) == nullptr; },
      [&] { return t.ComputeRecordChecksums(&record, &node) == ERROR_NOT_READY; },
  };
  int index = 0;
  for (const auto& call : calls) {
    // Clearing the error each time keeps ERROR_NOT_READY from the previous call from passing for
    // this one's.
    SetLastError(0);
    EXPECT_TRUE(call()) << index;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY)) << index;
    ++index;
  }
  // Nothing stayed half-started: the next start succeeds.
  ASSERT_EQ(lib_.Initialize(), 0u);
  lib_.Release();
}

TEST_F(LibraryTest, ReleaseWaitsForMemoryStillHeld) {
  ASSERT_EQ(lib_.Initialize(), 0u);
  void* block = lib_.routines.AllocMemory(2000000);
  ASSERT_NE(block, nullptr);
  std::atomic<bool> released{false};
  // Release blocks until the block is freed, so it needs a thread of its own; called here, it
  // would never reach the FreeMemory below.
  std::thread releaser([&] {
    lib_.Release();
    released = true;
  });
  Sleep(200);
  EXPECT_FALSE(released.load());
  lib_.routines.FreeMemory(block);  // freeing still works while the library shuts down
  releaser.join();
  EXPECT_TRUE(released.load());
}

// Two events tie the test to the build: the progress routine sets entered, then waits for proceed.
// The struct lives on the test's stack, so the builder must be joined before it goes away.
struct HeldBuild {
  HANDLE entered;
  HANDLE proceed;
};

// Both events are manual-reset, so once proceed is set, later calls pass straight through.
// Returning 0 lets the build go on.
uint32_t KVN_API HoldFirstCall(void* user, uint32_t, const wchar_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                               uint32_t, uint32_t, KVN_RSS_BUILD_RESULT*) {
  auto* held = static_cast<HeldBuild*>(user);
  SetEvent(held->entered);
  WaitForSingleObject(held->proceed, INFINITE);
  return 0;
}

// A build that is still running keeps the library's machinery until it returns.
TEST_F(LibraryTest, ReleaseDuringABuildWaitsForIt) {
  ASSERT_EQ(lib_.Initialize(), 0u);
  const std::wstring root = ProgramFolder() + L"release_build_tree";
  CreateDirectoryW(root.c_str(), nullptr);
  HANDLE f = CreateFileW((root + L"\\a.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, "data", 4, &n, nullptr);
  CloseHandle(f);
  HeldBuild held{CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  KVN_LINKED_BUFFER* snapshot = nullptr;
  DWORD buildError = 0;
  std::thread builder([&] {
    KVN_RSS_BUILD_PARAMS p{};
    p.Size = sizeof p;
    p.Flags = KVN_BUILD_HASH_ALL;
    p.RootPath = root.c_str();
    KVN_RSS_BUILD_RESULT r{};
    r.Size = sizeof r;
    snapshot = lib_.routines.BuildResSnapshot(&p, &r, HoldFirstCall, &held);
    // The last error belongs to the thread and later calls may change it, so it is read here,
    // before the buffer is freed.
    buildError = snapshot ? 0 : GetLastError();
    // The builder frees its own result because the pending Release also waits for memory still
    // held. Afterwards the pointer is only compared with null.
    lib_.routines.FreeLinkedBuffer(snapshot);
  });
  // Release may start only once the build is inside the library; otherwise it could finish first
  // and the build would fail. The five-second limit turns a build that never calls back into a
  // test failure.
  ASSERT_EQ(WaitForSingleObject(held.entered, 5000), WAIT_OBJECT_0);
  std::atomic<bool> released{false};
  std::thread releaser([&] {
    lib_.Release();
    released = true;
  });
  Sleep(200);
  EXPECT_FALSE(released.load());
  // The build has to be let go before either join, since the releaser is waiting for the builder
  // and the builder for this event.
  SetEvent(held.proceed);
  builder.join();
  releaser.join();
  EXPECT_EQ(buildError, 0u);
  EXPECT_NE(snapshot, nullptr);
  EXPECT_TRUE(released.load());
  CloseHandle(held.entered);
  CloseHandle(held.proceed);
  DeleteFileW((root + L"\\a.bin").c_str());
  RemoveDirectoryW(root.c_str());
}

struct CallbackRelease {
  ToolHelpLibrary* lib;
  int calls = 0;
  DWORD error = 0;
};

uint32_t KVN_API ReleaseFromCallback(void* user, uint32_t, const wchar_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                     uint32_t, uint32_t, uint32_t, KVN_RSS_BUILD_RESULT*) {
  auto* c = static_cast<CallbackRelease*>(user);
  // Only the first call tries to release, so the recorded error comes from a single attempt
  // however often the build reports progress.
  if (c->calls++ == 0) {
    SetLastError(0);
    c->lib->Release();
    c->error = GetLastError();
  }
  return 0;
}

// Shutdown waits for running routines, so the last Release from inside a build's own progress
// routine would wait for itself: it is refused with an error and the library keeps running.
TEST_F(LibraryTest, ReleaseFromInsideAProgressRoutineFailsInsteadOfDeadlocking) {
  ASSERT_EQ(lib_.Initialize(), 0u);
  const std::wstring root = ProgramFolder() + L"release_callback_tree";
  CreateDirectoryW(root.c_str(), nullptr);
  CallbackRelease c{&lib_};
  KVN_RSS_BUILD_PARAMS p{};
  p.Size = sizeof p;
  p.RootPath = root.c_str();
  KVN_RSS_BUILD_RESULT r{};
  r.Size = sizeof r;
  KVN_LINKED_BUFFER* snapshot = lib_.routines.BuildResSnapshot(&p, &r, ReleaseFromCallback, &c);
  ASSERT_NE(snapshot, nullptr) << GetLastError();
  EXPECT_EQ(c.error, static_cast<DWORD>(ERROR_POSSIBLE_DEADLOCK));
  // The snapshot is library memory, so it must be freed before the final Release. That call runs
  // on this same thread and would otherwise wait for a block nobody can free.
  lib_.routines.FreeLinkedBuffer(snapshot);
  // A working allocation shows that the refused Release did not use up the count, which is still
  // 1.
  void* block = lib_.routines.AllocMemory(16);
  EXPECT_NE(block, nullptr);
  lib_.routines.FreeMemory(block);
  lib_.Release();  // the caller's own Release still stops the library
  EXPECT_EQ(lib_.routines.AllocMemory(16), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  RemoveDirectoryW(root.c_str());
}

}  // namespace
