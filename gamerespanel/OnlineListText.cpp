/*
 * Turns the raw shared-memory bytes into a sorted address list and searches it. ReadBlock bounds
 * the text to the view, ParseAddresses splits and orders the decoded text, and ContainsAddress
 * does a binary search that relies on that order. Sorting and searching share LessNoCase and must
 * keep doing so.
 */
#include "OnlineListText.h"

#include <algorithm>
#include <cstring>

#include "CommaText.h"

namespace onlinelist {
namespace {

std::int32_t ReadInt32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);  // little-endian, as the writer on the same machine
  return static_cast<std::int32_t>(v);
}

bool LessNoCase(std::wstring_view a, std::wstring_view b) { return commatext::CompareTextAscii(a, b) < 0; }

}  // namespace

// The returned text points into view and is valid only while that memory stays mapped.
Block ReadBlock(const std::uint8_t* view, std::size_t viewSize) {
  Block block;
  if (!view || viewSize < kTextOffset) return block;
  block.counter = ReadInt32(view);
  const std::int32_t length = ReadInt32(view + 8);
  // Negative lengths must go before the cast to size_t below, which would make them huge. A length
  // of 5000 in a full view is cut to 2048 - 12 = 2036.
  if (length <= 0) return block;
  const std::size_t room = std::min(viewSize, kViewSize) - kTextOffset;
  block.text = std::string_view(reinterpret_cast<const char*>(view + kTextOffset),
                                std::min(static_cast<std::size_t>(length), room));
  // ANSI text holds no NUL: one ends a text whose length ran past it.
  block.text = block.text.substr(0, block.text.find('\0'));
  return block;
}

std::vector<std::wstring> ParseAddresses(std::wstring_view text) {
  std::vector<std::wstring> addresses;
  size_t start = 0;
  for (;;) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring_view::npos) end = text.size();
    const std::wstring_view line = text.substr(start, end - start);
    const size_t eq = line.find(L'=');
    if (eq != std::wstring_view::npos) {
      for (std::wstring& part : commatext::Split(line.substr(eq + 1))) addresses.push_back(std::move(part));
    }
    if (end >= text.size()) break;
    start = end + 1;
  }
  std::stable_sort(addresses.begin(), addresses.end(), LessNoCase);
  addresses.erase(std::unique(addresses.begin(), addresses.end(), commatext::SameTextAscii), addresses.end());
  return addresses;
}

bool ContainsAddress(const std::vector<std::wstring>& sorted, std::wstring_view address) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), address, LessNoCase);
  return it != sorted.end() && commatext::SameTextAscii(*it, address);
}

}  // namespace onlinelist
