/*
 * Forwards trace lines and the termination question to hooks that can be replaced from any thread.
 */
#include "base/Diagnostics.h"

#include <atomic>
#include <mutex>

namespace base {
namespace {

std::atomic<TraceSink> gSink{nullptr};
std::mutex gQueryLock;
std::function<bool()> gTerminatedQuery;

}  // namespace

void SetTraceSink(TraceSink sink) { gSink.store(sink); }

void TraceLine(std::wstring_view line, bool toFile) {
  if (const TraceSink sink = gSink.load()) sink(line, toFile);
}

void SetTerminatedQuery(std::function<bool()> query) {
  std::lock_guard lock(gQueryLock);
  gTerminatedQuery = std::move(query);
}

bool ApplicationTerminated() {
  std::lock_guard lock(gQueryLock);
  // The query runs under the lock, so it must not call SetTerminatedQuery or this function.
  return gTerminatedQuery && gTerminatedQuery();
}

}  // namespace base
