#pragma once
// The search of a changed 1 MiB segment in the previous version of its file (modes 1 to 4).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../DiskToolHelper.h"
#include "BlockCache.h"
#include "FileIo.h"

namespace dth {

// What the segment searches of one build share; the builder owns it.
struct SearchContext {
  uint32_t mode = 0;
  uint64_t window = 0;
  std::wstring root, base;  // with trailing backslashes
  uint32_t rootSector = 512, baseSector = 512;
  std::unique_ptr<BlockCache> cache;         // modes 3 and 4
  AlignedBuffer windowBuffer;                // 17 pieces of 64 KiB for the rolling search
  AlignedBuffer readBuffer, previousBuffer;  // allocated on first use
  uint32_t workerCount = 1;
  HANDLE jobsDone = nullptr;
  KVN_RSS_BUILD_RESULT* result = nullptr;
};

// One 64 KiB piece of a changed segment sought in the previous version (mode 4).
struct SearchJob {
  const uint8_t* data;
  uint32_t target;
  uint64_t start, end, hint;
  DWORD result;  // 23 (not found) until found
  uint64_t examined;
  uint64_t offset;
};

class SearchState {
 public:
  // progress makes the search call of a segment; non-zero ends the build.
  SearchState(SearchContext& context, std::function<DWORD(uint32_t segment)> progress, KVN_RSS_RECORD* record,
              KVN_RSS_RECORD* previous);
  // 0 with *found set, or the error that ends the build.
  DWORD Search(uint32_t segment, bool* found);
  void AddTotals(KVN_RSS_BUILD_RESULT* result) const;

  uint64_t hint = 0;

 private:
  DWORD OpenPrevious();
  DWORD ReadPrevious(uint64_t offset, uint32_t count, const uint8_t** data);
  bool FindRelocated(uint32_t i);
  DWORD FindBySignature(uint32_t i, bool* found);
  // The window around segment i in 64 KiB units.
  void Range(uint32_t i, uint64_t last, uint64_t* start, uint64_t* end) const;
  DWORD FindRolling(uint32_t i, bool* found);
  DWORD VerifyRolling(uint64_t b, uint32_t i, uint64_t* examined, bool* found, uint64_t* offset);
  DWORD FindSubSegments(uint32_t i, bool* found);
  uint64_t FullPieces() const;

  SearchContext& context_;
  std::function<DWORD(uint32_t segment)> progress_;
  KVN_RSS_RECORD* r_;
  KVN_RSS_RECORD* prev_;
  std::unique_ptr<UnbufferedReader> previousFile_;
  std::vector<uint64_t> prefix_;  // running sums of the previous entropy entries
  uint64_t relocated_ = 0, signatureChecked_ = 0, signatureFound_ = 0, rollingExamined_ = 0, rollingFound_ = 0,
           subExamined_ = 0, subFound_ = 0;
};

}  // namespace dth
