// The message stream's tokens and counted binary blocks, read until the input ends or breaks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MemoryChannel.h"
#include "datasnap/DsError.h"
#include "datasnap/Tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks how many bytes each read hands out, so split input is covered.
  MemoryChannel in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), 1 + data[0] % 16);
  datasnap::Tokenizer t(in);
  try {
    for (int i = 0; i < 100000; ++i) {
      const datasnap::Tok kind = t.Peek().kind;
      if (kind == datasnap::Tok::LBracket && (i & 1)) {
        t.Next();
        t.SkipValue();
      } else if (kind == datasnap::Tok::LBracket) {
        t.ReadBlock();
      } else {
        t.Next();
      }
    }
  } catch (const datasnap::DataSnapError&) {
  }
  return 0;
}
