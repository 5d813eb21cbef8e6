// UTF-8 from the wire, whole and in pieces: the streaming decoder must agree with the one-shot one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::wstring whole = base::Utf8ToWide(text);

  base::Utf8StreamDecoder decoder;
  std::wstring pieces;
  const size_t step = size == 0 ? 1 : 1 + data[0] % 7;
  for (size_t i = 0; i < size; i += step) pieces += decoder.Feed(text.substr(i, step));
  pieces += decoder.Finish();
  if (pieces != whole) std::abort();

  (void)base::WideToUtf8(whole);
  return 0;
}
