/*
 * Holds the process-wide table of engine functions and wraps the engine's chains, memory blocks
 * and cursors in owners that release them through that table. WriteChainToFile uses these to
 * stream a chain to disk in sector-sized units. An engine reference has to exist before any of
 * this is used and must outlast the chains and cursors.
 */
#include "DiskToolHelperBinding.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

KVN_TOOLHELP_ROUTINES gToolHelp{};
std::mutex gToolHelpLock;

}  // namespace

// Until a start has succeeded the table is all zero, so its function pointers must not be called.
const KVN_TOOLHELP_ROUTINES& ToolHelp() { return gToolHelp; }

// Each reference starts the engine into a table of its own and fills the shared table once:
// rewriting the shared table while another thread calls through it would race.
TToolHelpEngine::TToolHelpEngine() {
  std::lock_guard<std::mutex> guard(gToolHelpLock);
  KVN_TOOLHELP_ROUTINES table{};
  // The size is filled in before the call so the engine can tell which table layout it is given.
  table.Size = sizeof(table);
  result_ = KVN_TOOLHELP_Initialize(&table);
  // A size of zero marks the shared table as not yet filled; later starts leave it alone.
  if (result_ == 0 && gToolHelp.Size == 0) gToolHelp = table;
}

// A failed start rolled itself back and holds no count to release.
TToolHelpEngine::~TToolHelpEngine() {
  if (result_ == 0) KVN_TOOLHELP_Release();
}

void TChainDeleter::operator()(KVN_LINKED_BUFFER* chain) const {
  if (chain) ToolHelp().FreeLinkedBuffer(chain);
}

void TEngineMemoryDeleter::operator()(void* block) const {
  if (block) ToolHelp().FreeMemory(block);
}

TBufferCursor::TBufferCursor() {
  std::memset(&cursor_, 0, sizeof(cursor_));
  cursor_.Size = sizeof(cursor_);
}

TBufferCursor::~TBufferCursor() {
  if (open_) ToolHelp().CloseBufferCursor(&cursor_);
}

bool TBufferCursor::Open(KVN_LINKED_BUFFER* chain, std::uint32_t offset) {
  // Only a successful open is closed by the destructor. Use one object per open, as a second call
  // does not close the first cursor.
  open_ = ToolHelp().OpenBufferCursor(&cursor_, chain, offset) != 0;
  return open_;
}

namespace {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kWritePiece = 1 << 20;

HANDLE OpenForWrite(const std::wstring& path, DWORD disposition, bool unbuffered) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | (unbuffered ? FILE_FLAG_NO_BUFFERING : 0), nullptr);
}

// Reopens the padded file without unbuffered I/O's size rule and cuts it to n bytes.
std::uint32_t CutFile(const std::wstring& path, std::uint64_t n) {
  base::UniqueFile file(OpenForWrite(path, OPEN_EXISTING, n % kSectorSize == 0));
  // A read-only attribute causes this error, so the attributes are reset and the open is tried
  // once more.
  if (!file && GetLastError() == ERROR_ACCESS_DENIED) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    file.reset(OpenForWrite(path, OPEN_EXISTING, n % kSectorSize == 0));
  }
  if (!file) return GetLastError();
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(n);
  if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get())) return GetLastError();
  return 0;
}

}  // namespace

// The chain must hold at least n bytes; bytes beyond n never remain in the file. The chain is
// changed during the call, so no other thread may use it meanwhile.
std::uint32_t WriteChainToFile(const std::wstring& path, KVN_LINKED_BUFFER* chain, std::uint64_t n) {
  const KVN_TOOLHELP_ROUTINES& th = ToolHelp();
  if (!chain || th.GetLinkedBufferLength(chain, nullptr) < n) return ERROR_INVALID_FUNCTION;
  // The padding node is linked behind the chain only while writing; it is unlinked and freed after
  // the cursor closes.
  KVN_LINKED_BUFFER* padding = nullptr;
  // Declared before the cursor and therefore destroyed after it. It holds a reference to the
  // padding pointer, so it sees a node allocated later and cleans up on every return path.
  struct PaddingGuard {
    KVN_LINKED_BUFFER* chain;
    KVN_LINKED_BUFFER*& padding;
    ~PaddingGuard() {
      if (!padding) return;
      for (KVN_LINKED_BUFFER* node = chain; node; node = node->Next)
        if (node->Next == padding) node->Next = nullptr;
      ToolHelp().FreeLinkedBuffer(padding);
    }
  } paddingGuard{chain, padding};

  TBufferCursor cursor;
  if (!cursor.Open(chain, 0)) return ERROR_INVALID_FUNCTION;

  const std::wstring folder = base::ExtractFileDir(path);
  if (!folder.empty() && !base::ForceDirectories(folder)) return GetLastError() ? GetLastError() : ERROR_PATH_NOT_FOUND;

  // Existing content is kept on opening; an old longer tail is removed by SetEndOfFile after the
  // loop.
  base::UniqueFile file(OpenForWrite(path, OPEN_ALWAYS, true));
  if (!file) {
    DeleteFileW(path.c_str());
    file.reset(OpenForWrite(path, OPEN_ALWAYS, true));
    if (!file) return GetLastError();
  }

  // Unbuffered writes must be whole sectors: n = 1000 gives m = 1024 and 24 bytes of padding,
  // while n = 1024 or 0 needs none.
  const std::uint64_t m = (n + kSectorSize - 1) / kSectorSize * kSectorSize;
  if (m > n) {
    padding = th.AllocLinkedBuffer(static_cast<std::uint32_t>(m - n));
    if (!padding) return GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    std::memset(padding->Data, 0, padding->Length);
    th.AppendLinkedBuffer(cursor.get(), padding);
  }

  // Both m and the piece size are multiples of 512, so the shorter last piece is one too.
  for (std::uint64_t done = 0; done < m;) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(kWritePiece, m - done));
    const void* data = th.PeekBufferCursor(cursor.get(), piece);
    if (!data) return GetLastError() ? GetLastError() : ERROR_READ_FAULT;
    DWORD written = 0;
    if (!WriteFile(file.get(), data, piece, &written, nullptr)) return GetLastError();
    if (written != piece) return ERROR_WRITE_FAULT;
    if (!th.AdvanceBufferCursor(cursor.get(), piece)) return GetLastError() ? GetLastError() : ERROR_READ_FAULT;
    done += piece;
  }
  if (!SetEndOfFile(file.get())) return GetLastError();
  if (m > n) {
    // The handle must be closed first: it shares the file for reading only, so CutFile's open for
    // writing would fail.
    file.reset();
    return CutFile(path, n);
  }
  return 0;
}
