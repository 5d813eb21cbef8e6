#pragma once
// Snapshot records in memory: the record builder, the file loader and the record checksums.
#include <cstdint>

#include "../DiskToolHelper.h"

namespace dth {

KVN_LINKED_BUFFER* NewSnapshotRecord(uint32_t flags, const uint32_t id[4], const wchar_t* name, uint64_t size);
// The snapshot file read, validated and laid out so that no record spans two nodes.
KVN_LINKED_BUFFER* LoadResSnapshot(const wchar_t* path, uint64_t expectedTotal);
uint32_t ComputeRecordChecksums(KVN_RSS_RECORD* record, KVN_LINKED_BUFFER* data);

}  // namespace dth
