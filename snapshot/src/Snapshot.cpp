/*
 * Creates, loads and checksums snapshot records held in chains of linked buffers. A new record
 * gets a zeroed node of its own. A loaded file is validated through a cursor before any record is
 * copied, and comes back with each record contiguous, so that plain pointers can address it. Both
 * return null with the last-error value set on failure, and otherwise a chain the caller owns.
 * Checksumming walks a file's data in step with the record's tables and returns an error code
 * instead.
 */
#include "Snapshot.h"

#include <windows.h>

#include <cstring>

#include "Checksums.h"
#include "FileIo.h"
#include "LinkedBuffer.h"
#include "SnapshotFormat.h"

namespace dth {

// A reserved id needs no name, and a given one counts as zero characters; a folder must have size
// 0.
KVN_LINKED_BUFFER* NewSnapshotRecord(uint32_t flags, const uint32_t id[4], const wchar_t* name, uint64_t size) {
  const bool reserved = IsReservedId(id);
  if ((!name && !reserved) || ((flags & KVN_RECORD_FOLDER) && size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t chars = reserved || !name ? 0 : wcslen(name);
  RecordLayout layout;
  if (!ComputeRecordLayout(flags, reserved, chars, size, &layout)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  KVN_LINKED_BUFFER* node = AllocLinkedBuffer(layout.length);
  if (!node) return nullptr;
  std::memset(node->Data, 0, layout.length);
  FillRecord(node->Data, layout, flags, id, name, chars, size);
  // Only reserved records are stamped here, both times with the same current moment.
  if (reserved) {
    auto* r = reinterpret_cast<KVN_RSS_RECORD*>(node->Data);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    r->CreationTime = r->LastWriteTime = (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  }
  return node;
}

KVN_LINKED_BUFFER* LoadResSnapshot(const wchar_t* path, uint64_t expectedTotal) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  KVN_LINKED_BUFFER* read = nullptr;
  if (const DWORD e = ReadFileToChain(path, &read)) {
    SetLastError(e);
    return nullptr;
  }
  const uint64_t available = GetLinkedBufferLength(read, nullptr);
  KVN_BUFFER_CURSOR c{};
  c.Size = sizeof(c);
  // Releases the chain as read, but not the one built in pass 2, which must be freed before
  // calling this. The error is set last because the clean-up may change it.
  auto fail = [&](DWORD e) -> KVN_LINKED_BUFFER* {
    CloseBufferCursor(&c);
    FreeLinkedBuffer(read);
    SetLastError(e);
    return nullptr;
  };
  // Pass 1: validate through contiguous views of the chain, moving the cursor forward only.
  if (!OpenBufferCursor(&c, read, 0)) return fail(KVN_ERROR_BAD_RES_SNAPSHOT);
  // The value at ends up as the highest offset viewed, so after validation it marks the end of the
  // checked data; it starts behind the 8-byte header.
  uint64_t position = 0, at = 8;
  const bool valid = ValidateSnapshot(available, expectedTotal, [&](uint64_t offset, uint32_t count) -> const uint8_t* {
    if (offset != position) {
      const bool moved = offset > position ? AdvanceBufferCursor(&c, static_cast<uint32_t>(offset - position))
                                           : SeekBufferCursor(&c, static_cast<uint32_t>(offset));
      if (!moved) return nullptr;
      position = offset;
    }
    if (offset + count > at) at = offset + count;
    return static_cast<const uint8_t*>(PeekBufferCursor(&c, count));
  });
  if (!valid) return fail(KVN_ERROR_BAD_RES_SNAPSHOT);
  // A single node already holds every record contiguously and is returned as read.
  if (!read->Next) {
    CloseBufferCursor(&c);
    return read;
  }
  KVN_RSS_HEADER header;
  std::memcpy(&header, read->Data, 8);

  // Pass 2: copy into nodes that each hold whole records.
  SeekBufferCursor(&c, 8);
  // A total of 5 MiB gives a first node of 1 MiB, a total of 300000 bytes one of exactly that
  // size.
  const uint32_t firstCapacity = header.TotalLength < kMiB ? (header.TotalLength < 8 ? 8 : header.TotalLength) : kMiB;
  KVN_LINKED_BUFFER* head = AllocLinkedBuffer(firstCapacity);
  if (!head) return fail(GetLastError());
  auto* out = reinterpret_cast<KVN_RSS_HEADER*>(head->Data);
  out->TotalLength = 8;
  out->RecordCount = 0;
  head->Length = 8;
  KVN_LINKED_BUFFER* node = head;
  uint32_t capacity = firstCapacity;
  uint64_t remaining = at - 8;
  for (uint32_t i = 0; i < header.RecordCount; ++i) {
    uint32_t length;
    std::memcpy(&length, PeekBufferCursor(&c, 4), 4);
    const void* record = PeekBufferCursor(&c, length);
    // Records are not split: one that does not fit opens a new node, and the space left in the old
    // one stays unused.
    if (capacity - node->Length < length) {
      const uint32_t want = remaining < kMiB ? static_cast<uint32_t>(remaining) : kMiB;
      // A record larger than 1 MiB gets a node of its own length, so the copy below fits.
      const uint32_t cap = length > want ? length : want;
      KVN_LINKED_BUFFER* next = AllocLinkedBuffer(cap);
      if (!next) {
        const DWORD e = GetLastError();
        FreeLinkedBuffer(head);
        return fail(e);
      }
      next->Length = 0;
      node->Next = next;
      node = next;
      capacity = cap;
    }
    std::memcpy(node->Data + node->Length, record, length);
    node->Length += length;
    out->TotalLength += length;
    ++out->RecordCount;
    remaining -= length;
    AdvanceBufferCursor(&c, length);
  }
  CloseBufferCursor(&c);
  FreeLinkedBuffer(read);
  return head;
}

// Entries are written as the walk proceeds, so an error midway leaves the earlier ones filled.
// Data beyond FileSize is ignored.
uint32_t ComputeRecordChecksums(KVN_RSS_RECORD* r, KVN_LINKED_BUFFER* data) {
  // The record comes from the caller: its tables are written only once the same rules as the loader's hold.
  if (!r || !ValidateRecord(reinterpret_cast<const uint8_t*>(r), r->Length) || (r->Flags & KVN_RECORD_FOLDER))
    return ERROR_INVALID_PARAMETER;
  uint32_t* crc = Crc32Entries(r);
  uint32_t* entropy = EntropyEntries(r);
  const uint32_t segments = TableAt(r, r->Crc32Table_p)->Count;
  const uint32_t subSegments = entropy ? TableAt(r, r->EntropyTable_p)->Count : 0;
  if (GetLinkedBufferLength(data, nullptr) < r->FileSize) return ERROR_SCOPE_NOT_FOUND;
  KVN_BUFFER_CURSOR c{};
  c.Size = sizeof(c);
  if (!OpenBufferCursor(&c, data, 0)) return GetLastError();
  uint32_t result = 0;
  for (uint32_t i = 0; i < segments; ++i) {
    const uint64_t offset = uint64_t{i} * kSegmentSize;
    const uint32_t length =
        offset >= r->FileSize
            ? 0
            : static_cast<uint32_t>(r->FileSize - offset < kSegmentSize ? r->FileSize - offset : kSegmentSize);
    // A segment at or past the end of the file has length 0; nothing is peeked, and the cursor's
    // position merely serves as a pointer for the empty checksum.
    const auto* view = static_cast<const uint8_t*>(length ? PeekBufferCursor(&c, length) : c.Position);
    if (length && !view) {
      result = GetLastError();
      break;
    }
    crc[i] = Crc32(view, length);
    if (entropy) {
      for (uint32_t k = 0; k < 16 && 16 * i + k < subSegments; ++k) {
        const uint32_t from = k * kSubSegmentSize;
        // With 100000 bytes in the segment, entry 0 covers 65536 bytes, entry 1 the remaining
        // 34464, and any further entries become 0.
        entropy[16 * i + k] =
            from < length ? EntropySum(view + from, length - from < kSubSegmentSize ? length - from : kSubSegmentSize)
                          : 0;
      }
    }
    if (length && !AdvanceBufferCursor(&c, length)) {
      result = GetLastError();
      break;
    }
  }
  CloseBufferCursor(&c);
  return result;
}

}  // namespace dth
