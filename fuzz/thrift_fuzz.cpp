// Thrift binary input from a peer: a message header and then values of any type, read or skipped
// as a server does; every failure must be a Thrift exception within the configured limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MemoryTransport.h"
#include "thrift/BinaryProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Small limits so the fuzzer reaches them instead of spending its time on big allocations.
  thrift::TConfiguration config;
  config.maxStringSize = 4096;
  config.maxContainerSize = 1024;
  thrift_test::MemoryTransport transport(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  thrift::TBinaryProtocol in(transport, config, data[0] & 0x80);
  try {
    if (data[0] & 0x40) (void)in.ReadMessageBegin();
    const auto type = static_cast<thrift::TType>(data[0] & 0x0F);
    while (transport.Left() > 0) in.Skip(type);
  } catch (const thrift::TException&) {
  }
  return 0;
}
