/*
 * Hands callers a table of routines and runs the reference-counted start-up and shutdown behind
 * it. The first Initialize builds the allocator, the log and the worker pool in that order, and
 * the last Release takes them down in reverse. Each routine enters through a CallGate, which
 * checks the phase and counts the call; Shutdown closes the gate first and then waits for the
 * count to reach zero. Initialize and Release serialise on one lock, while the gate relies on two
 * atomics instead.
 */
#include "Library.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "../DiskToolHelper.h"
#include "Build.h"
#include "FileId.h"
#include "LinkedBuffer.h"
#include "Log.h"
#include "Snapshot.h"
#include "WorkerPool.h"

namespace dth {
namespace {

// kStopped turns away both kinds of call, kRunning admits both, and kStopping admits only the
// freeing ones.
enum Phase : int { kStopped, kRunning, kStopping };

SRWLOCK gEntryLock = SRWLOCK_INIT;
int gRefCount = 0;
// True once allocator and log exist, so Shutdown skips them when Startup failed and has already
// undone its own work.
bool gStarted = false;
std::atomic<int> gPhase{kStopped};
std::atomic<int> gInflight{0};
// Routines of the table this thread is inside (a progress routine runs inside BuildResSnapshot).
thread_local int tInside = 0;

// Routines of a library that is not started fail with this code instead of touching absent state.
constexpr DWORD kNotStarted = ERROR_NOT_READY;

void WaitForCalls() {
  while (gInflight.load() != 0) Sleep(1);
}

}  // namespace

CallGate::CallGate(Kind kind) {
  // Count first, look at the phase second; Shutdown stores the phase first and reads the count
  // second. Either this call sees the new phase or Shutdown sees this call. Swapped, a call could
  // slip in unseen while the pool and log are destroyed.
  gInflight.fetch_add(1);
  const int phase = gPhase.load();
  open_ = kind == Work ? phase == kRunning : phase != kStopped;
  if (!open_) {
    gInflight.fetch_sub(1);
    SetLastError(kNotStarted);
    return;
  }
  ++tInside;
}

CallGate::~CallGate() {
  if (!open_) return;
  --tInside;
  // Must come last: once the count is zero, Shutdown may destroy what the routine was using.
  gInflight.fetch_sub(1);
}

AllocatorStats CurrentAllocatorStats() {
  AllocatorRoot* root = GlobalAllocator();
  return root ? RootStats(root) : AllocatorStats{};
}

namespace {

// ---- The routines of the function table -----------------------------------------------------

template <typename Result, typename Body>
Result Guarded(CallGate::Kind kind, Result failure, Body body) noexcept {
  // The gate outlives the body and both handlers, so the call stays counted until its result is
  // ready. Exceptions end here as a failure value plus a last error; the function is noexcept, so
  // one that escaped would terminate the process.
  CallGate gate(kind);
  if (!gate) return failure;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_INTERNAL_ERROR);
  }
  return failure;
}

void* KVN_API RtAllocMemory(uint32_t size) {
  return Guarded<void*>(CallGate::Work, nullptr, [&] { return MemAlloc(size); });
}
void KVN_API RtFreeMemory(void* block) {
  // Passes as Freeing, because Shutdown waits for outstanding blocks and could not finish if they
  // were refused.
  Guarded<int>(CallGate::Freeing, 0, [&] {
    MemFree(block);
    return 0;
  });
}
KVN_LINKED_BUFFER* KVN_API RtAllocLinkedBuffer(uint32_t capacity) {
  return Guarded<KVN_LINKED_BUFFER*>(CallGate::Work, nullptr, [&] { return AllocLinkedBuffer(capacity); });
}
void KVN_API RtFreeLinkedBuffer(KVN_LINKED_BUFFER* chain) {
  Guarded<int>(CallGate::Freeing, 0, [&] {
    FreeLinkedBuffer(chain);
    return 0;
  });
}
void* KVN_API RtFlattenLinkedBuffer(KVN_LINKED_BUFFER* chain) {
  return Guarded<void*>(CallGate::Work, nullptr, [&] { return FlattenLinkedBuffer(chain); });
}
uint64_t KVN_API RtGetLinkedBufferLength(KVN_LINKED_BUFFER* chain, uint32_t* count) {
  return Guarded<uint64_t>(CallGate::Work, 0, [&] { return GetLinkedBufferLength(chain, count); });
}
uint32_t KVN_API RtOpenBufferCursor(KVN_BUFFER_CURSOR* c, KVN_LINKED_BUFFER* chain, uint32_t offset) {
  return Guarded<uint32_t>(CallGate::Work, 0, [&] { return OpenBufferCursor(c, chain, offset); });
}
uint32_t KVN_API RtSeekBufferCursor(KVN_BUFFER_CURSOR* c, uint32_t offset) {
  return Guarded<uint32_t>(CallGate::Work, 0, [&] { return SeekBufferCursor(c, offset); });
}
void KVN_API RtCloseBufferCursor(KVN_BUFFER_CURSOR* c) {
  Guarded<int>(CallGate::Freeing, 0, [&] {
    CloseBufferCursor(c);
    return 0;
  });
}
uint32_t KVN_API RtAdvanceBufferCursor(KVN_BUFFER_CURSOR* c, uint32_t count) {
  return Guarded<uint32_t>(CallGate::Work, 0, [&] { return AdvanceBufferCursor(c, count); });
}
void* KVN_API RtPeekBufferCursor(KVN_BUFFER_CURSOR* c, uint32_t count) {
  return Guarded<void*>(CallGate::Work, nullptr, [&] { return PeekBufferCursor(c, count); });
}
uint32_t KVN_API RtWriteBufferCursor(KVN_BUFFER_CURSOR* c, uint32_t count, const void* source) {
  return Guarded<uint32_t>(CallGate::Work, 0, [&] { return WriteBufferCursor(c, count, source); });
}
void KVN_API RtAppendLinkedBuffer(KVN_BUFFER_CURSOR* c, KVN_LINKED_BUFFER* chain) {
  Guarded<int>(CallGate::Work, 0, [&] {
    AppendLinkedBuffer(c, chain);
    return 0;
  });
}
void* KVN_API RtMakeFileId(void* id, const wchar_t* path) {
  return Guarded<void*>(CallGate::Work, nullptr, [&] {
    MakeFileId(static_cast<uint8_t*>(id), path);
    return id;
  });
}
KVN_LINKED_BUFFER* KVN_API RtBuildResSnapshot(const KVN_RSS_BUILD_PARAMS* params, KVN_RSS_BUILD_RESULT* result,
                                              KVN_RSS_PROGRESS_ROUTINE progress, void* user) {
  return Guarded<KVN_LINKED_BUFFER*>(CallGate::Work, nullptr,
                                     [&] { return BuildResSnapshot(params, result, progress, user); });
}
KVN_LINKED_BUFFER* KVN_API RtLoadResSnapshot(const wchar_t* path, uint32_t low, uint32_t high) {
  // The 64-bit value arrives in two halves: high 1 and low 2 give 0x100000002. Widening comes
  // before the shift, as shifting a 32-bit value by 32 is undefined.
  return Guarded<KVN_LINKED_BUFFER*>(CallGate::Work, nullptr,
                                     [&] { return LoadResSnapshot(path, (uint64_t{high} << 32) | low); });
}
KVN_LINKED_BUFFER* KVN_API RtNewSnapshotRecord(uint32_t flags, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3,
                                               const wchar_t* name, uint32_t low, uint32_t high) {
  return Guarded<KVN_LINKED_BUFFER*>(CallGate::Work, nullptr, [&] {
    const uint32_t id[4] = {w0, w1, w2, w3};
    return NewSnapshotRecord(flags, id, name, (uint64_t{high} << 32) | low);
  });
}
uint32_t KVN_API RtComputeRecordChecksums(KVN_RSS_RECORD* record, KVN_LINKED_BUFFER* data) {
  // Works the gate by hand because the return value is itself the error code: a refusal gives
  // kNotStarted, an exception ERROR_NOT_ENOUGH_MEMORY.
  CallGate gate(CallGate::Work);
  if (!gate) return kNotStarted;
  try {
    return ComputeRecordChecksums(record, data);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// ---- Start-up and shutdown ----------------------------------------------------------------

std::wstring LogFolder() {
  // Derives the folder from the running executable: C:\App\tool.exe gives C:\App\Log\tool\Core\.
  // An empty string means the path could not be read.
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return L"";
    // A truncated path returns the full buffer size, so only a smaller result is complete;
    // otherwise the buffer doubles and the call repeats.
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  const size_t slash = exe.find_last_of(L'\\');
  const std::wstring folder = exe.substr(0, slash + 1);
  std::wstring name = exe.substr(slash + 1);
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  return folder + L"Log\\" + name + L"\\Core\\";
}

// Runs under gEntryLock, from the last Release or from an Initialize that failed.
void Shutdown() {
  gPhase.store(kStopping);
  // Work already inside a routine (a build, a load) keeps the pool, the log and its memory until it returns.
  WaitForCalls();
  DestroyWorkerPool(GlobalWorkerPool());
  SetGlobalWorkerPool(nullptr);
  if (gStarted) {
    if (Log* log = GlobalLog()) {
      // Queued lines occupy MemAlloc blocks, so let the writer finish them before counting;
      // otherwise they would appear in the figures.
      LogDrain(log);
      const AllocatorStats s = CurrentAllocatorStats();
      LogWrite(log, L"[TRACE] Memory in use at shutdown: pools %u, small heap %u, large heap %u, virtual %u blocks.\n",
               s.poolBlocks, s.smallHeapBlocks, s.largeHeapBlocks, s.virtualBlocks);
      // Unpublish before closing, so a later Trace finds no log instead of a freed one.
      SetGlobalLog(nullptr);
      CloseLog(log);
    }
    // Waits until every block handed out has come back; freeing routines stay open meanwhile.
    DestroyAllocatorRoot(GlobalAllocator());
    // The call that returned the last block may still be on its way out of its routine.
    WaitForCalls();
    SetGlobalAllocator(nullptr);
  }
  gStarted = false;
  gPhase.store(kStopped);
}

// Builds the allocator before the log, because log lines are allocated with MemAlloc. Returns 0 or
// an error, having undone its own work on failure.
DWORD Startup() {
  AllocatorRoot* root = CreateAllocatorRoot();
  if (!root) return GetLastError();
  SetGlobalAllocator(root);
  Log* log = nullptr;
  try {
    log = OpenLog(LogFolder());
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (!log) {
    // Read before the allocator is destroyed, which could overwrite it; the fallback keeps a
    // failure from being returned as 0.
    const DWORD e = GetLastError();
    DestroyAllocatorRoot(root);
    SetGlobalAllocator(nullptr);
    return e ? e : ERROR_OPEN_FAILED;
  }
  SetGlobalLog(log);
  return 0;
}

void FillTable(KVN_TOOLHELP_ROUTINES* t) {
  t->AllocMemory = RtAllocMemory;
  t->FreeMemory = RtFreeMemory;
  t->AllocLinkedBuffer = RtAllocLinkedBuffer;
  t->FreeLinkedBuffer = RtFreeLinkedBuffer;
  t->FlattenLinkedBuffer = RtFlattenLinkedBuffer;
  t->GetLinkedBufferLength = RtGetLinkedBufferLength;
  t->OpenBufferCursor = RtOpenBufferCursor;
  t->SeekBufferCursor = RtSeekBufferCursor;
  t->CloseBufferCursor = RtCloseBufferCursor;
  t->AdvanceBufferCursor = RtAdvanceBufferCursor;
  t->PeekBufferCursor = RtPeekBufferCursor;
  t->WriteBufferCursor = RtWriteBufferCursor;
  t->AppendLinkedBuffer = RtAppendLinkedBuffer;
  t->MakeFileId = RtMakeFileId;
  t->BuildResSnapshot = RtBuildResSnapshot;
  t->LoadResSnapshot = RtLoadResSnapshot;
  t->NewSnapshotRecord = RtNewSnapshotRecord;
  t->ComputeRecordChecksums = RtComputeRecordChecksums;
}

}  // namespace
}  // namespace dth

extern "C" uint32_t KVN_API KVN_TOOLHELP_Initialize(KVN_TOOLHELP_ROUTINES* routines) {
  using namespace dth;
  if (!routines) return ERROR_INVALID_PARAMETER;
  AcquireSRWLockExclusive(&gEntryLock);
  DWORD result = 0;
  if (routines->Size < sizeof(KVN_TOOLHELP_ROUTINES)) {
    routines->Size = sizeof(KVN_TOOLHELP_ROUTINES);
    ReleaseSRWLockExclusive(&gEntryLock);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  // Clears the size the caller declared, so extra fields of a larger table end up null; Size then
  // reports what is really filled.
  std::memset(routines, 0, routines->Size);
  routines->Size = sizeof(KVN_TOOLHELP_ROUTINES);
  FillTable(routines);
  if (gRefCount <= 0) {
    result = Startup();
    if (result == 0) {
      gStarted = true;
      WorkerPool* pool = CreateWorkerPool();
      if (pool) {
        SetGlobalWorkerPool(pool);
        // Opens the gate only now that allocator, log and pool are in place.
        gPhase.store(kRunning);
        ++gRefCount;
      } else {
        result = GetLastError();
      }
    }
    if (gRefCount <= 0) Shutdown();
  } else {
    ++gRefCount;
  }
  ReleaseSRWLockExclusive(&gEntryLock);
  return result;
}

// The last Release keeps the lock through Shutdown, so a concurrent Initialize waits and then
// starts afresh.
extern "C" void KVN_API KVN_TOOLHELP_Release(void) {
  using namespace dth;
  // Shutdown waits for every routine to return, so a Release from inside one (a progress routine
  // called by a build) would wait for itself: it is refused and the count stays as it was.
  if (tInside > 0) {
    SetLastError(ERROR_POSSIBLE_DEADLOCK);
    return;
  }
  AcquireSRWLockExclusive(&gEntryLock);
  // An unmatched Release leaves the count at zero, so the next Initialize still starts the library.
  if (gRefCount > 0 && --gRefCount == 0) Shutdown();
  ReleaseSRWLockExclusive(&gEntryLock);
}
