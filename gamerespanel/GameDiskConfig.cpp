/*
 * Extracts the service type from a disk value by parsing the second comma-text item strictly,
 * without exceptions.
 */
#include "GameDiskConfig.h"

#include <string>

#include "CommaText.h"

namespace gamedisk {

std::optional<int> ServiceType(std::wstring_view value) {
  const auto items = commatext::Split(value);
  if (items.size() < 2) return std::nullopt;
  const std::wstring& text = items[1];
  // Whole-text decimal within int range; anything else is not a valid type.
  size_t i = (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
  // Ten digits are enough for the int range and keep the sum far from overflowing; longer text is
  // refused even when it only has leading zeros.
  if (i >= text.size() || text.size() - i > 10) return kUnparsableType;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return kUnparsableType;
    v = v * 10 + (text[i] - L'0');
  }
  if (text[0] == L'-') v = -v;
  if (v < -2147483648LL || v > 2147483647LL) return kUnparsableType;
  return static_cast<int>(v);
}

}  // namespace gamedisk
