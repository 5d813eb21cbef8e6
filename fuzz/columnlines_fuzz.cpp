// "caption=width" column lines: a self-sizing column has no width, any other a width a list can
// take, under both rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ColumnLines.h"
#include "base/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring line = base::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  for (TColumnWidthRule rule : {TColumnWidthRule::ZeroAutoSizes, TColumnWidthRule::SignAligns}) {
    const TColumnLayout layout = ColumnLayout(line, rule);
    if (layout.autoSize ? layout.width != 0 : layout.width < 2 && rule == TColumnWidthRule::SignAligns) std::abort();
    if (layout.width < 0 || layout.width > 0x7FFF) std::abort();
    if (layout.caption.find(L'=') != std::wstring::npos) std::abort();
  }
  return 0;
}
