/*
 * Runs submitted routines on threads that are kept for reuse. SubmitWork wakes the front idle
 * worker, or creates one when none is idle, so work doesn't queue. A worker moves itself from the
 * busy list to the idle list when its routine returns. A reaper thread calls ReapOnce at each
 * timeout to stop surplus workers. The pool's lock guards both lists and their counts while work
 * is running, but the routines run outside it.
 */
#include "WorkerPool.h"

#include <windows.h>

#include <atomic>
#include <new>

#include "Allocator.h"
#include "Sync.h"

namespace dth {

struct Worker {
  // Must stay first: list links are cast straight to Worker.
  Link link;
  WorkerPool* pool;
  WorkRoutine routine;
  void* argument;
  HANDLE thread;
  DWORD threadId;
  HANDLE wake;
  volatile LONG stop;
};
static_assert(sizeof(Worker) == 36);

struct WorkerPool {
  uint32_t stackSize;
  uint32_t idleTimeoutMs;
  Link idle;
  Link busy;
  uint32_t idleCount;
  uint32_t busyCount;
  uint32_t peak;
  EventLock lock;
  BlockPool* records;
  UniqueHandle reaperWake;
  UniqueHandle reaper;
  std::atomic<bool> reaperStop{false};
};

namespace {

DWORD WINAPI WorkerMain(void* arg) {
  auto* w = static_cast<Worker*>(arg);
  WorkerPool* pool = w->pool;
  for (;;) {
    WaitForSingleObject(w->wake, INFINITE);
    if (InterlockedCompareExchange(&w->stop, 0, 0)) return 0;
    if (w->routine) w->routine(w->argument);
    EventLockGuard guard(pool->lock);
    ListUnlink(&w->link);
    --pool->busyCount;
    // The worker is on offer before it waits again. A submission in that gap isn't lost, because
    // the auto-reset event stays set until the wait consumes it.
    ListPushFront(pool->idle, &w->link);
    ++pool->idleCount;
    w->routine = nullptr;
  }
}

// The worker must already be off its list. stop is set before the event so that the woken thread
// sees it and exits instead of looking for a routine.
void StopAndFree(WorkerPool* pool, Worker* w) {
  InterlockedExchange(&w->stop, 1);
  SetEvent(w->wake);
  WaitForSingleObject(w->thread, INFINITE);
  CloseHandle(w->thread);
  CloseHandle(w->wake);
  PoolFree(w);
}

DWORD WINAPI ReaperMain(void* arg) {
  auto* pool = static_cast<WorkerPool*>(arg);
  for (;;) {
    WaitForSingleObject(pool->reaperWake.get(), pool->idleTimeoutMs);
    if (pool->reaperStop.load()) return 0;
    ReapOnce(pool);
  }
}

}  // namespace

WorkerPool* CreateWorkerPool(uint32_t idleTimeoutMs) {
  auto* pool = static_cast<WorkerPool*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(WorkerPool)));
  if (!pool) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  new (pool) WorkerPool{};
  pool->stackSize = 0x40000;
  pool->idleTimeoutMs = idleTimeoutMs;
  ListInit(pool->idle);
  ListInit(pool->busy);
  auto fail = [pool] {
    const DWORD e = GetLastError();
    if (pool->records) DestroyBlockPool(pool->records);
    pool->~WorkerPool();
    HeapFree(GetProcessHeap(), 0, pool);
    SetLastError(e);
    return nullptr;
  };
  if (!pool->lock.Create()) return fail();
  pool->records = CreateBlockPool(kBlockPrefix + sizeof(Worker));
  if (!pool->records) return fail();
  pool->reaperWake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!pool->reaperWake) return fail();
  // Started last, so the reaper sees a finished pool and no failure path has a thread to stop.
  pool->reaper.reset(CreateThread(nullptr, 0, ReaperMain, pool, 0, nullptr));
  if (!pool->reaper) return fail();
  return pool;
}

void DestroyWorkerPool(WorkerPool* pool) {
  if (!pool) return;
  // The reaper goes first because it also takes workers from the idle list, which the last loop
  // reads without the lock. No work may be submitted by then. A pool routine calling this would
  // wait forever on its own busy count.
  pool->reaperStop.store(true);
  SetEvent(pool->reaperWake.get());
  WaitForSingleObject(pool->reaper.get(), INFINITE);
  for (;;) {
    pool->lock.Acquire();
    const bool idle = pool->busyCount == 0;
    pool->lock.Release();
    if (idle) break;
    Sleep(10);
  }
  while (!ListEmpty(pool->idle)) {
    auto* w = reinterpret_cast<Worker*>(pool->idle.next);
    ListUnlink(&w->link);
    StopAndFree(pool, w);
  }
  DestroyBlockPool(pool->records);
  pool->~WorkerPool();
  HeapFree(GetProcessHeap(), 0, pool);
}

bool SubmitWork(WorkerPool* pool, WorkRoutine routine, void* argument) {
  EventLockGuard guard(pool->lock);
  if (!ListEmpty(pool->idle)) {
    auto* w = reinterpret_cast<Worker*>(pool->idle.next);
    ListUnlink(&w->link);
    --pool->idleCount;
    ListPushBack(pool->busy, &w->link);
    ++pool->busyCount;
    w->routine = routine;
    w->argument = argument;
    SetEvent(w->wake);
  } else {
    auto* w = static_cast<Worker*>(PoolAlloc(pool->records, sizeof(Worker)));
    if (!w) return false;
    w->pool = pool;
    w->routine = routine;
    w->argument = argument;
    w->stop = 0;
    w->thread = nullptr;
    // Created signalled, so the new thread runs the routine at once.
    w->wake = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    if (w->wake) {
      w->thread =
          CreateThread(nullptr, pool->stackSize, WorkerMain, w, STACK_SIZE_PARAM_IS_A_RESERVATION, &w->threadId);
    }
    if (!w->thread) {
      const DWORD e = GetLastError();
      if (w->wake) CloseHandle(w->wake);
      PoolFree(w);
      SetLastError(e);
      return false;
    }
    // The new thread may already have finished the routine, but it can't unlink itself until this
    // lock is released, when the worker is on the busy list.
    ListPushBack(pool->busy, &w->link);
    ++pool->busyCount;
  }
  if (pool->busyCount > pool->peak) pool->peak = pool->busyCount;
  return true;
}

WorkerPoolCounts PoolCounts(WorkerPool* pool) {
  EventLockGuard guard(pool->lock);
  return {pool->idleCount, pool->busyCount, pool->peak};
}

uint32_t FrontIdleWorkerId(WorkerPool* pool) {
  EventLockGuard guard(pool->lock);
  return ListEmpty(pool->idle) ? 0 : reinterpret_cast<Worker*>(pool->idle.next)->threadId;
}

uint32_t ReapOnce(WorkerPool* pool) {
  Link retired;
  ListInit(retired);
  uint32_t count = 0;
  {
    EventLockGuard guard(pool->lock);
    const uint32_t f = pool->idleCount, u = pool->busyCount, p = pool->peak;
    // Retires workers when twice the peak is below the worker total and either more than two are
    // idle or the peak was 0. With 8 idle, 0 busy and a peak of 3, 6 < 8 holds and 8 / 4 = 2 go.
    // The next quiet pass has a peak of 0, and 6 / 4 = 1 goes.
    if (f > 0 && (f > 2 || p == 0) && 2ull * p < uint64_t{u} + f) {
      count = f >= 4 ? f / 4 : (f >= 2 ? f / 2 : 1);
      for (uint32_t i = 0; i < count; ++i) {
        Link* w = pool->idle.next;
        ListUnlink(w);
        ListPushBack(retired, w);
      }
      pool->idleCount -= count;
    }
    pool->peak = u;
  }
  // The waits for exiting threads come after the lock is released, so they don't hold up
  // submissions.
  while (!ListEmpty(retired)) {
    auto* w = reinterpret_cast<Worker*>(retired.next);
    ListUnlink(&w->link);
    StopAndFree(pool, w);
  }
  return count;
}

namespace {
std::atomic<WorkerPool*> gPool{nullptr};
}
WorkerPool* GlobalWorkerPool() { return gPool.load(); }
void SetGlobalWorkerPool(WorkerPool* pool) { gPool.store(pool); }

}  // namespace dth
