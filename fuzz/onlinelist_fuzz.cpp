// The online-server block as another process may leave it: any counter, any length, any text.
// Every address the parser lists must be found again, and the list must be sorted and unique.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommaText.h"
#include "OnlineListText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The view is always the full block; the input fills its start.
  std::vector<uint8_t> view(onlinelist::kViewSize, 0);
  for (size_t i = 0; i < size && i < view.size(); ++i) view[i] = data[i];
  const onlinelist::Block block = onlinelist::ReadBlock(view.data(), view.size());
  if (block.text.size() > onlinelist::kMaxTextLength) std::abort();

  // The code page does not matter to the splitting: widen byte by byte.
  std::wstring text(block.text.begin(), block.text.end());
  const std::vector<std::wstring> list = onlinelist::ParseAddresses(text);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].empty() || !onlinelist::ContainsAddress(list, list[i])) std::abort();
    if (i > 0 && commatext::CompareTextAscii(list[i - 1], list[i]) >= 0) std::abort();
  }
  return 0;
}
