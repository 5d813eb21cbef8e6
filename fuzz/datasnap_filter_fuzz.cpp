// The filter handshake and the frames after it, and the ZLib filter's transform of one frame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "MemoryChannel.h"
#include "datasnap/DsError.h"
#include "datasnap/FilterChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace datasnap;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    ZlibFilterDecode(bytes, 1 << 16);
  } catch (const ProtocolError&) {
  }
  MemoryChannel raw{std::string(bytes), 7};
  FilterChannel filter(raw);
  try {
    filter.Handshake();
    filter.Write("{\"method\":\"connect\"}");
    std::uint8_t buf[512];
    for (;;) filter.Read(buf, sizeof buf);
  } catch (const DataSnapError&) {
  }
  return 0;
}
