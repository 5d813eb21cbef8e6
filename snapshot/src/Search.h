#pragma once
// The search of a changed 1 MiB segment in the previous version of its file (modes 1 to 4).
#include <windows.h>

#include <cstdint>
#include <memory>

#include "../DiskToolHelper.h"
#include "FileIo.h"

namespace dth {

class Builder;

class SearchState {
 public:
  SearchState(Builder& builder, size_t index, KVN_RSS_RECORD* record, KVN_RSS_RECORD* previous);
  // 0 with *found set, or the error that ends the build.
  DWORD Search(uint32_t segment, bool* found);
  void AddTotals(KVN_RSS_BUILD_RESULT* result) const;

  uint64_t hint = 0;

 private:
  DWORD ReadPrevious(uint64_t offset, uint32_t count, const uint8_t** data);
  bool FindRelocated(uint32_t i);
  DWORD FindBySignature(uint32_t i, bool* found);

  Builder& b_;
  size_t index_;
  KVN_RSS_RECORD* r_;
  KVN_RSS_RECORD* prev_;
  std::unique_ptr<UnbufferedReader> previousFile_;
  uint64_t relocated_ = 0, signatureChecked_ = 0, signatureFound_ = 0, rollingExamined_ = 0, rollingFound_ = 0,
           subExamined_ = 0, subFound_ = 0;
};

}  // namespace dth
