// Text typed, pasted or set into the IP-address edit: however it splits, every section the edit
// shows or reads back is a number from 0 to 255 (or empty while being typed).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IPEditRules.h"

namespace {

bool IsSectionNumber(const std::wstring& s) { return odc::IsIPSectionValue(s) && (s == L"0" || s[0] != L'0'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const wchar_t delimiter = static_cast<wchar_t>(data[0]);
  std::wstring text;
  for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));

  for (const std::wstring& piece : odc::SplitSectionText(text, delimiter)) {
    const std::wstring shown = odc::IPSectionAfterChange(piece);
    if (!shown.empty() && !odc::IsIPSectionValue(shown)) std::abort();
    if (odc::IPSectionSetContent(piece) != shown) std::abort();
    if (!IsSectionNumber(odc::IPSectionContent(shown))) std::abort();
  }

  odc::SectionState state;
  state.length = static_cast<int>(text.size() % 8);
  state.selStart = static_cast<int>(data[0] % 9);
  state.selEnd = static_cast<int>(data[size - 1] % 9);
  state.maxLength = 3;
  state.hasPrevious = data[0] & 1;
  state.hasNext = data[0] & 2;
  for (const wchar_t c : text) {
    (void)odc::DecideChar(c, L'.', true, state);
    (void)odc::DecideKeyDown(static_cast<unsigned>(c), state);
  }
  return 0;
}
