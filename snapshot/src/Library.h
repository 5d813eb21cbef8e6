#pragma once
// Library state shared by the entry points: the start-up count and the gate that keeps routines
// from running on machinery that is not (or no longer) there.
#include <cstdint>

#include "Allocator.h"

namespace dth {

// Held for the duration of one routine of the function table. Work routines pass only while the
// library runs; freeing routines also while it shuts down, so callers can hand back what they hold.
class CallGate {
 public:
  enum Kind { Work, Freeing };
  explicit CallGate(Kind kind);
  ~CallGate();
  CallGate(const CallGate&) = delete;
  CallGate& operator=(const CallGate&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

// Statistics written to the library log at shutdown and read by tests.
AllocatorStats CurrentAllocatorStats();

}  // namespace dth
