// One snapshot record as the old-format writer checks it: any bytes. A record that passes the
// checks must be readable without leaving its own length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KNetBaseObjectHelp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> record(data, data + size);  // exact size, so overreads are caught
  try {
    knet::ValidateOldFormatRecord(record.data(), record.size());
  } catch (const knet::TAssertionFailure&) {
    return 0;
  }
  const knet::TSnapshotRecordInfo info = knet::ReadRecordInfo(record.data());
  if (!info.folder) {
    const uint8_t* end = record.data() + knet::ReadU32(record.data());
    if (info.crcTable + 4 * static_cast<size_t>(info.crcCount) > end) std::abort();
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < info.crcCount; ++i) sum = sum + knet::ReadU32(info.crcTable + 4 * i);
  }
  return 0;
}
