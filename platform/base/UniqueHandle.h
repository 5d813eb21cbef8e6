/*
 * Keeps a raw Windows handle in an object whose value is either live or the Empty() of its traits,
 * and closing, moving and testing all turn on that one comparison. A value enters through the
 * constructor, reset() or put(). It leaves through release(), which hands it over unclosed, or
 * through reset() and the destructor, which close it. The critical section wrapper at the end
 * shares nothing with the template but the idea of scoped ownership.
 */
#pragma once
// Move-only owners of OS resources; the traits say how to close one and what "empty" means.
#include <winsock2.h>
#include <windows.h>

#include <utility>

namespace base {

template <typename Traits>
class UniqueResource {
 public:
  using Type = typename Traits::Type;

  UniqueResource() noexcept = default;
  explicit UniqueResource(Type value) noexcept : value_(value) {}
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    // release() runs first, so other is already empty when reset() closes the old value here and
    // stores the new one.
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  ~UniqueResource() { reset(); }

  Type get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Traits::Empty(); }

  // The caller must close the returned value; this object is empty afterwards and its destructor
  // does nothing.
  Type release() noexcept { return std::exchange(value_, Traits::Empty()); }

  // Closing must not disturb the last-error value that the caller is about to read.
  void reset(Type value = Traits::Empty()) noexcept {
    // An empty or moved-from object skips the close, so its traits never see the Empty() value.
    if (value_ != Traits::Empty()) {
      const DWORD lastError = GetLastError();
      Traits::Close(value_);
      SetLastError(lastError);
    }
    value_ = value;
  }

  // Frees the current value and returns the slot for an API that writes a new one.
  Type* put() noexcept {
    reset();
    // After reset() the slot holds Empty(), so an API that fails without writing leaves the object
    // empty.
    return &value_;
  }

 private:
  Type value_ = Traits::Empty();
};

namespace traits {
struct Handle {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { CloseHandle(h); }
};
// CreateFile reports failure with INVALID_HANDLE_VALUE, not null. Under traits::Handle that value
// would count as live.
struct File {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { CloseHandle(h); }
};
// Search handles need FindClose; CloseHandle is not valid for them.
struct FindFile {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { FindClose(h); }
};
struct Socket {
  using Type = SOCKET;
  static Type Empty() { return INVALID_SOCKET; }
  static void Close(Type s) { closesocket(s); }
};
// DeleteObject fails while the object is selected into a device context, so select it out before
// the owner goes.
template <typename T>
struct GdiObject {
  using Type = T;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { DeleteObject(h); }
};
// A menu assigned to a window is destroyed with that window, so call release() once it is
// attached.
struct Menu {
  using Type = HMENU;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { DestroyMenu(h); }
};
struct Local {
  using Type = HLOCAL;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { LocalFree(h); }
};
struct Module {
  using Type = HMODULE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { FreeLibrary(h); }
};
struct RegKey {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { RegCloseKey(h); }
};
struct MapView {
  using Type = void*;
  static Type Empty() { return nullptr; }
  static void Close(Type p) { UnmapViewOfFile(p); }
};
}  // namespace traits

using UniqueHandle = UniqueResource<traits::Handle>;
using UniqueFile = UniqueResource<traits::File>;
using UniqueFindFile = UniqueResource<traits::FindFile>;
using UniqueSocket = UniqueResource<traits::Socket>;
using UniqueFont = UniqueResource<traits::GdiObject<HFONT>>;
using UniqueBrush = UniqueResource<traits::GdiObject<HBRUSH>>;
using UniquePen = UniqueResource<traits::GdiObject<HPEN>>;
using UniqueBitmap = UniqueResource<traits::GdiObject<HBITMAP>>;
using UniqueRegion = UniqueResource<traits::GdiObject<HRGN>>;
using UniqueMenu = UniqueResource<traits::Menu>;
using UniqueLocal = UniqueResource<traits::Local>;
using UniqueModule = UniqueResource<traits::Module>;
using UniqueRegKey = UniqueResource<traits::RegKey>;
using UniqueMapView = UniqueResource<traits::MapView>;

// A critical section that lives as long as its owner; Lock() gives a scoped guard.
class CriticalSection {
 public:
  CriticalSection() noexcept { InitializeCriticalSection(&cs_); }
  ~CriticalSection() { DeleteCriticalSection(&cs_); }
  // Windows does not allow a CRITICAL_SECTION to be copied or moved, so the wrapper must stay at
  // one address.
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  // The lower-case names let std::lock_guard and std::unique_lock take this class. The owning
  // thread may enter again, but needs one unlock() for each entry.
  void lock() noexcept { EnterCriticalSection(&cs_); }
  bool try_lock() noexcept { return TryEnterCriticalSection(&cs_) != FALSE; }
  void unlock() noexcept { LeaveCriticalSection(&cs_); }

 private:
  CRITICAL_SECTION cs_;
};

}  // namespace base
