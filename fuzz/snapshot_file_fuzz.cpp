// A snapshot file image as the loader sees it: read in nodes, validated through contiguous views.
// Node sizes come from the first byte, so records straddle node ends; the verdict must not depend
// on them, and every table of a valid record must lie inside the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SnapshotFormat.h"

namespace {

// Views over the image split into nodes; a view that spans nodes is gathered into a copy, as the
// cursor's peek does.
class Nodes {
 public:
  Nodes(const uint8_t* data, size_t size, size_t nodeSize) {
    for (size_t at = 0; at < size; at += nodeSize)
      nodes_.emplace_back(data + at, data + (size - at < nodeSize ? size : at + nodeSize));
  }
  const uint8_t* View(uint64_t offset, uint32_t count) {
    size_t node = 0;
    uint64_t start = 0;
    while (node < nodes_.size() && offset >= start + nodes_[node].size()) start += nodes_[node++].size();
    if (node == nodes_.size()) return nullptr;
    copy_.assign(count, 0);
    uint64_t done = 0, at = offset - start;
    for (; node < nodes_.size() && done < count; ++node, at = 0) {
      const uint64_t take = nodes_[node].size() - at < count - done ? nodes_[node].size() - at : count - done;
      std::memcpy(copy_.data() + done, nodes_[node].data() + at, take);
      done += take;
    }
    return done == count ? copy_.data() : nullptr;
  }

 private:
  std::vector<std::vector<uint8_t>> nodes_;
  std::vector<uint8_t> copy_;
};

template <typename T>
void Touch(const T* entries, uint32_t count) {
  volatile uint8_t sink = 0;
  for (uint32_t k = 0; k < count; ++k) sink = sink ^ reinterpret_cast<const uint8_t*>(entries + k)[sizeof(T) - 1];
}

// Reads what the builder reads of a record, from an allocation of exactly its length.
void UseRecord(const uint8_t* bytes, uint32_t length) {
  std::vector<uint8_t> own(bytes, bytes + length);
  auto* r = reinterpret_cast<KVN_RSS_RECORD*>(own.data());
  if (r->Name_p) {
    uint32_t block;
    std::memcpy(&block, own.data() + r->Name_p, 4);
    Touch(own.data() + r->Name_p + 4, block - 4);
  }
  if (r->Flags & KVN_RECORD_FOLDER) return;
  Touch(dth::Crc32Entries(r), dth::TableAt(r, r->Crc32Table_p)->Count);
  if (r->SegmentMap_p) Touch(dth::SegmentMapEntries(r), dth::TableAt(r, r->SegmentMap_p)->Count);
  if (r->EntropyTable_p) Touch(dth::EntropyEntries(r), dth::TableAt(r, r->EntropyTable_p)->Count);
  if (uint64_t* map = dth::SubSegmentMapEntries(r)) Touch(map, dth::TableAt(r, r->SubSegmentMap_p)->Count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t nodeSize = 1 + data[0] * 3;
  ++data;
  --size;
  const auto whole = [&](uint64_t offset, uint32_t count) -> const uint8_t* {
    return offset <= size && count <= size - offset ? data + offset : nullptr;
  };
  std::vector<std::pair<uint64_t, uint32_t>> records;
  const bool valid = dth::ValidateSnapshot(size, UINT64_MAX, [&](uint64_t offset, uint32_t count) {
    if (offset >= 8 && count > 4) records.emplace_back(offset, count);
    return whole(offset, count);
  });
  Nodes nodes(data, size, nodeSize);
  if (dth::ValidateSnapshot(size, UINT64_MAX, [&](uint64_t o, uint32_t n) { return nodes.View(o, n); }) != valid)
    std::abort();
  if (valid)
    for (const auto& [offset, length] : records) UseRecord(data + offset, length);
  return 0;
}
