#pragma once
// Small Win32 helpers of the library: the counted event lock, an intrusive list and a handle owner.
// DiskToolHelper links nothing of the suite's shared library, so it keeps its own.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace dth {

// Counter plus auto-reset event: uncontended acquire and release are one interlocked operation each.
// Only the holder releases, so a set event is always consumed by exactly one waiter.
class EventLock {
 public:
  EventLock() = default;
  EventLock(const EventLock&) = delete;
  EventLock& operator=(const EventLock&) = delete;
  ~EventLock() { Close(); }

  bool Create() {
    event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event_ != nullptr;
  }
  void Close() {
    if (event_) CloseHandle(event_);
    event_ = nullptr;
  }
  void Acquire() {
    if (count_.fetch_add(1, std::memory_order_acquire) + 1 > 1) WaitForSingleObject(event_, INFINITE);
  }
  void Release() {
    if (count_.fetch_sub(1, std::memory_order_release) - 1 > 0) SetEvent(event_);
  }

 private:
  std::atomic<long> count_{0};
  HANDLE event_ = nullptr;
};

class EventLockGuard {
 public:
  explicit EventLockGuard(EventLock& lock) : lock_(lock) { lock_.Acquire(); }
  ~EventLockGuard() { lock_.Release(); }
  EventLockGuard(const EventLockGuard&) = delete;
  EventLockGuard& operator=(const EventLockGuard&) = delete;

 private:
  EventLock& lock_;
};

// Circular doubly linked list through a Link at the start of each element; the sentinel is the list.
struct Link {
  Link* next;
  Link* prev;
};
inline void ListInit(Link& head) { head.next = head.prev = &head; }
inline bool ListEmpty(const Link& head) { return head.next == &head; }
inline void ListUnlink(Link* item) {
  item->prev->next = item->next;
  item->next->prev = item->prev;
  item->next = item->prev = nullptr;
}
inline void ListPushFront(Link& head, Link* item) {
  item->next = head.next;
  item->prev = &head;
  head.next->prev = item;
  head.next = item;
}
inline void ListPushBack(Link& head, Link* item) {
  item->prev = head.prev;
  item->next = &head;
  head.prev->next = item;
  head.prev = item;
}

// Owner of a kernel handle that is empty when null (events, threads).
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    reset(std::exchange(o.h_, nullptr));
    return *this;
  }
  ~UniqueHandle() { reset(); }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset(HANDLE h = nullptr) {
    if (h_) {
      const DWORD e = GetLastError();
      CloseHandle(h_);
      SetLastError(e);
    }
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

// Owner of a file handle (empty is INVALID_HANDLE_VALUE).
class UniqueFile {
 public:
  UniqueFile() = default;
  explicit UniqueFile(HANDLE h) : h_(h) {}
  UniqueFile(UniqueFile&& o) noexcept : h_(std::exchange(o.h_, INVALID_HANDLE_VALUE)) {}
  UniqueFile& operator=(UniqueFile&& o) noexcept {
    reset(std::exchange(o.h_, INVALID_HANDLE_VALUE));
    return *this;
  }
  ~UniqueFile() { reset(); }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (h_ != INVALID_HANDLE_VALUE) {
      const DWORD e = GetLastError();
      CloseHandle(h_);
      SetLastError(e);
    }
    h_ = h;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace dth
