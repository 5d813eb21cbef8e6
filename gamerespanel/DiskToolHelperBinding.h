#pragma once
// GameResPanel's binding to the snapshot engine DiskToolHelper.dll: the process-wide function
// table, counted engine references, and the writer of a linked-buffer chain to a file.
#include <cstdint>
#include <string>

#include "DiskToolHelper.h"

// The table every call into the engine goes through; filled by the first successful start.
const KVN_TOOLHELP_ROUTINES& ToolHelp();

// One reference on the engine: KVN_TOOLHELP_Initialize when made, the matching
// KVN_TOOLHELP_Release when destroyed. Whoever uses the table (the add-game dialog, each snapshot
// thread) holds its own, so the engine cannot stop under a user.
class TToolHelpEngine {
 public:
  TToolHelpEngine();
  ~TToolHelpEngine();
  TToolHelpEngine(const TToolHelpEngine&) = delete;
  TToolHelpEngine& operator=(const TToolHelpEngine&) = delete;

  // 0 when the engine started, else its error code.
  std::uint32_t Result() const { return result_; }
  bool Started() const { return result_ == 0; }

 private:
  std::uint32_t result_;
};

// Owners of what the engine hands out.
struct TChainDeleter {
  void operator()(KVN_LINKED_BUFFER* chain) const;
};
struct TEngineMemoryDeleter {
  void operator()(void* block) const;
};

// A cursor record on the caller's stack, closed when it goes.
class TBufferCursor {
 public:
  TBufferCursor();
  ~TBufferCursor();
  TBufferCursor(const TBufferCursor&) = delete;
  TBufferCursor& operator=(const TBufferCursor&) = delete;
  bool Open(KVN_LINKED_BUFFER* chain, std::uint32_t offset);
  KVN_BUFFER_CURSOR* get() { return &cursor_; }

 private:
  KVN_BUFFER_CURSOR cursor_;
  bool open_ = false;
};

// Writes the first n bytes of chain to path, unbuffered (padded to 512 and cut back); a Win32
// error code, 0 on success.
std::uint32_t WriteChainToFile(const std::wstring& path, KVN_LINKED_BUFFER* chain, std::uint64_t n);
