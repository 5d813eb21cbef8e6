#pragma once
// The process-wide pool of worker threads that run the sub-segment search jobs; a reaper retires idle ones.
#include <cstdint>

namespace dth {

struct WorkerPool;
using WorkRoutine = void (*)(void* argument);

WorkerPool* CreateWorkerPool(uint32_t idleTimeoutMs = 60000);
// Waits until no worker is busy, then stops every worker and the reaper.
void DestroyWorkerPool(WorkerPool* pool);
// Runs routine(argument) on an idle worker or a new one; false with the last-error value.
bool SubmitWork(WorkerPool* pool, WorkRoutine routine, void* argument);

struct WorkerPoolCounts {
  uint32_t idle, busy, peak;
};
WorkerPoolCounts PoolCounts(WorkerPool* pool);
// One reaper pass; returns the number of workers retired.
uint32_t ReapOnce(WorkerPool* pool);
// Thread id of the worker at the front of the idle list (0 when none), for the tests.
uint32_t FrontIdleWorkerId(WorkerPool* pool);

WorkerPool* GlobalWorkerPool();
void SetGlobalWorkerPool(WorkerPool* pool);

}  // namespace dth
