#pragma once
// Unbuffered file helpers: whole files into chains or blocks, reads at an offset, file length,
// and chains written to files. Transfers are whole sectors of the volume into sector-aligned memory.
#include <windows.h>

#include <cstdint>
#include <string>

#include "../DiskToolHelper.h"
#include "Sync.h"

namespace dth {

constexpr uint32_t kMiB = 0x100000;

// Bytes per sector of the volume holding path (by its volume path, so mount points count); at least 512.
uint32_t SectorSizeOf(const std::wstring& path);
// Creates a folder with all missing ancestors; 0 or the system error.
DWORD CreateFolderTree(const std::wstring& folder);

DWORD ReadFileToChain(const std::wstring& path, KVN_LINKED_BUFFER** chain);
// The block comes from the library's allocator; *size receives the file's size.
DWORD ReadFileToBlock(const std::wstring& path, uint8_t** block, uint32_t* size);
DWORD SetFileLength(const std::wstring& path, uint64_t length);
DWORD WriteChainToFile(const std::wstring& path, KVN_LINKED_BUFFER* chain, uint64_t count);

// Page-aligned memory straight from the system, for unbuffered transfers.
class AlignedBuffer {
 public:
  AlignedBuffer() = default;
  ~AlignedBuffer() { reset(); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  bool Allocate(uint32_t size);
  void reset();
  uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

// A file opened for unbuffered reading; reads whole sectors into aligned memory.
class UnbufferedReader {
 public:
  // sectorSize 0 asks the volume; callers that read many files of one volume pass it once known.
  DWORD Open(const std::wstring& path, uint32_t sectorSize = 0);
  // Reads up to count bytes at offset (a multiple of the sector size) into an aligned buffer
  // that has room for count rounded up to the sector size.
  DWORD ReadAt(uint64_t offset, uint32_t count, void* alignedBuffer, uint32_t* bytesRead);
  uint32_t sectorSize() const { return sector_; }
  HANDLE handle() const { return file_.get(); }

 private:
  UniqueFile file_;
  uint32_t sector_ = 512;
};

inline uint64_t RoundUp(uint64_t value, uint64_t unit) { return (value + unit - 1) / unit * unit; }

}  // namespace dth
