#pragma once
// A local-disk value of the virtual-disk server's configuration ("LOCALDISKSET"): comma text
// whose second item is the disk's service type. No windows.h: the parser builds natively too.
#include <optional>
#include <string_view>

namespace gamedisk {

// Types 0 to 2 are game disks.
constexpr int kFirstOtherType = 3;
// The type of a value whose second item is not a number: no game disk.
constexpr int kUnparsableType = 260;

// The service type, or nothing for a value with fewer than two items.
std::optional<int> ServiceType(std::wstring_view value);

}  // namespace gamedisk
