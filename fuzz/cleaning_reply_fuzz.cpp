// The unused-folder reply of a virtual-disk server as the cleaning dialog reads it: lines with or
// without a byte-order mark, then the filter of what may be offered. No line is empty or holds a
// line break, and a recycle-bin folder is never offered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ResDialogTexts.h"
#include "base/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (const std::wstring& line : resdialogs::ReplyLines(bytes)) {
    if (line.empty() || line.find_first_of(L"\r\n") != std::wstring::npos) std::abort();
    const bool offered = resdialogs::OfferedForCleaning(line, L"D:\\");
    if (offered && base::UpperCase(line).find(L"\\$RECYCLE.BIN\\") != std::wstring::npos) std::abort();
  }
  return 0;
}
