/*
 * Reads whole files into memory and writes buffer chains to disk, bypassing the system cache.
 * Unbuffered transfers need offsets, sizes and memory aligned to the volume's sector size, so
 * SectorSizeOf supplies that size and data passes through an AlignedBuffer on its way. Files whose
 * length is not a whole number of sectors are written padded and then cut back through
 * SetFileLength. Functions returning DWORD give 0 on success and a Windows error code otherwise.
 */
#include "FileIo.h"

#include <cstring>
#include <map>

#include "Allocator.h"
#include "ExcludeFilter.h"
#include "LinkedBuffer.h"

namespace dth {

namespace {

// Sector sizes by volume path (a folder mounted from another volume has its own), asked once per
// volume and process: the volume queries are slow under Wine.
SRWLOCK gSectorLock = SRWLOCK_INIT;

// A function-local static, so the map is built on first use rather than while the library loads.
std::map<std::wstring, uint32_t>& SectorSizes() {
  static std::map<std::wstring, uint32_t> sizes;
  return sizes;
}

}  // namespace

uint32_t SectorSizeOf(const std::wstring& path) {
  wchar_t volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(path.c_str(), volume, MAX_PATH + 1)) return 512;
  const std::wstring key = LowerAscii(volume);
  AcquireSRWLockShared(&gSectorLock);
  const auto known = SectorSizes().find(key);
  // 0 can stand for "not cached", since no stored size is below 512.
  const uint32_t cached = known == SectorSizes().end() ? 0 : known->second;
  ReleaseSRWLockShared(&gSectorLock);
  if (cached) return cached;
  // The lock is not held during the slow query. Two threads may both ask about a new volume, and
  // the later store simply replaces the earlier one.
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  uint32_t sector = 512;
  // Only powers of two from 512 to 64 KiB are accepted; anything else keeps 512. VirtualAlloc
  // returns addresses on 64 KiB boundaries, so an AlignedBuffer suits each accepted size.
  if (GetDiskFreeSpaceW(volume, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
      bytesPerSector >= 512 && (bytesPerSector & (bytesPerSector - 1)) == 0 && bytesPerSector <= 0x10000)
    sector = bytesPerSector;
  AcquireSRWLockExclusive(&gSectorLock);
  SectorSizes()[key] = sector;
  ReleaseSRWLockExclusive(&gSectorLock);
  return sector;
}

// Creates missing parents first by recursion. For "C:\a\b" it recurses to "C:\a", where the colon
// before the separator stops it from going on to the drive. An empty path counts as success, an
// existing file in the folder's place as ERROR_ALREADY_EXISTS.
DWORD CreateFolderTree(const std::wstring& folder) {
  std::wstring path = folder;
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.empty()) return 0;
  const DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ERROR_ALREADY_EXISTS;
  const size_t cut = path.find_last_of(L"\\/");
  if (cut != std::wstring::npos && cut > 0 && path[cut - 1] != L':' && path[cut - 1] != L'\\') {
    if (const DWORD e = CreateFolderTree(path.substr(0, cut))) return e;
  }
  if (!CreateDirectoryW(path.c_str(), nullptr)) {
    const DWORD e = GetLastError();
    // Another thread or process may have created the folder since the attribute check.
    if (e != ERROR_ALREADY_EXISTS) return e;
  }
  return 0;
}

// Drops the previous contents even when the new allocation fails; size_ is then 0.
bool AlignedBuffer::Allocate(uint32_t size) {
  reset();
  data_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  size_ = data_ ? size : 0;
  return data_ != nullptr;
}

void AlignedBuffer::reset() {
  // MEM_RELEASE requires a size of 0 and frees the whole reservation.
  if (data_) VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  size_ = 0;
}

namespace {

HANDLE OpenForReading(const std::wstring& path, bool unbuffered) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     unbuffered ? FILE_FLAG_NO_BUFFERING : FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

DWORD ReadOnce(HANDLE file, uint64_t offset, void* buffer, uint32_t count, uint32_t* got) {
  // The position travels in the OVERLAPPED structure, split into two 32-bit halves, so the read
  // does not depend on the handle's current file pointer.
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  *got = 0;
  if (!ReadFile(file, buffer, count, &n, &ov)) {
    const DWORD e = GetLastError();
    // Reading at or past the end is reported as success with zero bytes; callers detect it by the
    // short count.
    if (e != ERROR_HANDLE_EOF) return e;
  }
  *got = n;
  return 0;
}

}  // namespace

DWORD UnbufferedReader::Open(const std::wstring& path, uint32_t sectorSize) {
  file_.reset(OpenForReading(path, true));
  if (!file_) return GetLastError();
  sector_ = sectorSize ? sectorSize : SectorSizeOf(path);
  return 0;
}

// The offset must be a multiple of the sector size, and the buffer must have room for count
// rounded up to it. With 512-byte sectors, a count of 1000 asks for 1024 bytes but reports at most
// 1000, or 700 if the file ends there.
DWORD UnbufferedReader::ReadAt(uint64_t offset, uint32_t count, void* alignedBuffer, uint32_t* bytesRead) {
  const uint32_t ask = static_cast<uint32_t>(RoundUp(count, sector_));
  uint32_t got = 0;
  const DWORD e = ReadOnce(file_.get(), offset, alignedBuffer, ask, &got);
  *bytesRead = got < count ? got : count;
  return e;
}

DWORD ReadFileToChain(const std::wstring& path, KVN_LINKED_BUFFER** out) {
  *out = nullptr;
  UnbufferedReader reader;
  if (const DWORD e = reader.Open(path)) return e;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(reader.handle(), &size)) return GetLastError();
  const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
  if (fileSize == 0) {
    *out = AllocLinkedBuffer(0);
    return *out ? 0 : GetLastError();
  }
  // Reads cannot go straight into a node: for 1000 bytes on 4096-byte sectors the request is 4096
  // bytes, while the node is sized for 1024.
  AlignedBuffer bounce;
  if (!bounce.Allocate(static_cast<uint32_t>(RoundUp(kMiB, reader.sectorSize())))) return GetLastError();
  KVN_LINKED_BUFFER* head = nullptr;
  KVN_LINKED_BUFFER* last = nullptr;
  uint64_t done = 0;
  DWORD result = 0;
  while (done < fileSize) {
    const uint64_t left = fileSize - done;
    const uint32_t want = left < kMiB ? static_cast<uint32_t>(left) : kMiB;
    KVN_LINKED_BUFFER* node = AllocLinkedBuffer(static_cast<uint32_t>(RoundUp(want, 512)));
    if (!node) {
      result = GetLastError();
      break;
    }
    // Linked before the read, so that freeing from head on failure includes this node.
    if (last)
      last->Next = node;
    else
      head = node;
    last = node;
    uint32_t got = 0;
    if (const DWORD e = reader.ReadAt(done, want, bounce.data(), &got)) {
      node->Length = 0;
      result = e;
      break;
    }
    std::memcpy(node->Data, bounce.data(), got);
    node->Length = got;
    done += got;
    // A short read means the file shrank after its size was taken; the check after the loop turns
    // that into ERROR_READ_FAULT.
    if (got < want) break;
  }
  if (!result && done != fileSize) result = ERROR_READ_FAULT;
  if (result) {
    FreeLinkedBuffer(head);
    return result;
  }
  *out = head;
  return 0;
}

// On success the caller owns the block, which comes from MemAlloc. On failure the outputs stay
// null and 0, and no partial data is returned.
DWORD ReadFileToBlock(const std::wstring& path, uint8_t** block, uint32_t* sizeOut) {
  *block = nullptr;
  *sizeOut = 0;
  UnbufferedReader reader;
  if (const DWORD e = reader.Open(path)) return e;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(reader.handle(), &size)) return GetLastError();
  const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
  // The 1 GiB limit keeps the rounded size within the 32 bits used for the allocation and for
  // sizeOut.
  if (fileSize > 0x40000000u) return ERROR_OUT_OF_STRUCTURES;
  auto* data = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(RoundUp(fileSize, 512))));
  if (!data) return GetLastError();
  AlignedBuffer bounce;
  if (!bounce.Allocate(static_cast<uint32_t>(RoundUp(kMiB, reader.sectorSize())))) {
    // Saved before MemFree, which could change the thread's last error.
    const DWORD e = GetLastError();
    MemFree(data);
    return e;
  }
  uint64_t done = 0;
  while (done < fileSize) {
    const uint64_t left = fileSize - done;
    const uint32_t want = left < kMiB ? static_cast<uint32_t>(left) : kMiB;
    uint32_t got = 0;
    DWORD e = reader.ReadAt(done, want, bounce.data(), &got);
    if (!e && got < want) e = ERROR_READ_FAULT;
    if (e) {
      MemFree(data);
      return e;
    }
    std::memcpy(data + done, bounce.data(), got);
    done += got;
  }
  *block = data;
  *sizeOut = static_cast<uint32_t>(fileSize);
  return 0;
}

DWORD SetFileLength(const std::wstring& path, uint64_t length) {
  // An unbuffered handle can only seek to sector boundaries, so a length such as 1000 needs an
  // ordinary one.
  const DWORD flags = length % 512 == 0 ? FILE_FLAG_NO_BUFFERING : FILE_ATTRIBUTE_NORMAL;
  auto open = [&] {
    return UniqueFile(
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr));
  };
  UniqueFile file = open();
  // A read-only attribute causes this error; the attributes are reset and the open is tried once
  // more.
  if (!file && GetLastError() == ERROR_ACCESS_DENIED) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    file = open();
  }
  if (!file) return GetLastError();
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get())) return GetLastError();
  return 0;
}

DWORD WriteChainToFile(const std::wstring& path, KVN_LINKED_BUFFER* chain, uint64_t count) {
  KVN_BUFFER_CURSOR cursor{};
  cursor.Size = sizeof(cursor);
  if (!OpenBufferCursor(&cursor, chain, 0)) return GetLastError();
  struct CursorCloser {
    KVN_BUFFER_CURSOR* c;
    ~CursorCloser() { CloseBufferCursor(c); }
  } closer{&cursor};
  // Checked before the disk is touched, so a chain that is too short leaves an existing file as it
  // was.
  if (GetLinkedBufferLength(chain, nullptr) < count) return ERROR_SCOPE_NOT_FOUND;

  const size_t cut = path.find_last_of(L'\\');
  if (cut != std::wstring::npos) {
    if (const DWORD e = CreateFolderTree(path.substr(0, cut))) return e;
  }
  auto open = [&] {
    return UniqueFile(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_FLAG_NO_BUFFERING, nullptr));
  };
  UniqueFile file = open();
  if (!file && GetLastError() == ERROR_ACCESS_DENIED) {
    // The attributes are cleared only when the first delete is itself denied. Once the old file is
    // gone, the second open can create a new one.
    if (!DeleteFileW(path.c_str()) && GetLastError() == ERROR_ACCESS_DENIED) {
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
    file = open();
  }
  if (!file) return GetLastError();

  // Unbuffered writes take whole sectors from aligned memory: every piece is gathered into an
  // aligned buffer and the tail is padded up to the sector size, then the file is cut back to count.
  const uint32_t sector = SectorSizeOf(path);
  // For count = 1000 and 512-byte sectors, padded is 1024: one write carries 1000 data bytes and
  // 24 zeros.
  const uint64_t padded = RoundUp(count, sector);
  AlignedBuffer piece;
  if (!piece.Allocate(kMiB)) return GetLastError();
  uint64_t written = 0;
  while (written < padded) {
    const uint32_t size = padded - written < kMiB ? static_cast<uint32_t>(padded - written) : kMiB;
    // This cannot wrap: pieces before the last are full and end on a sector boundary, and padded
    // is the first such boundary at or after count.
    const uint64_t dataLeft = count - written;
    const uint32_t data = dataLeft < size ? static_cast<uint32_t>(dataLeft) : size;
    if (data) {
      // The view is copied out before the cursor moves on, and the cursor advances only after the
      // write has succeeded.
      const void* view = PeekBufferCursor(&cursor, data);
      if (!view) return GetLastError();
      std::memcpy(piece.data(), view, data);
    }
    if (data < size) std::memset(piece.data() + data, 0, size - data);
    DWORD n = 0;
    if (!WriteFile(file.get(), piece.data(), size, &n, nullptr)) return GetLastError();
    if (n != size) return ERROR_WRITE_FAULT;
    if (data && !AdvanceBufferCursor(&cursor, data)) return GetLastError();
    written += size;
  }
  // OPEN_ALWAYS keeps old contents, so a longer earlier file is cut here at the end of what was
  // written.
  if (!SetEndOfFile(file.get())) return GetLastError();
  if (padded > count) {
    // This handle shares reading only, so it must be closed before SetFileLength can open the file
    // for writing.
    file.reset();
    return SetFileLength(path, count);
  }
  return 0;
}

}  // namespace dth
