#pragma once
// Readers of the outside texts the resource dialogs take in: the folder list a virtual-disk
// server answers for cleaning, and the auto-download rules file "ResDownConf.ini". Plain C++
// without windows.h, so the native fuzz build compiles it too.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace resdialogs {

// The reply of GetInvalidDirectoryFromDriver or ClearDirectoryFromList as text lines: a
// byte-order mark decides the encoding, else the system's 8-bit code page; empty lines are left out.
std::vector<std::wstring> ReplyLines(const std::vector<std::uint8_t>& bytes);

// Whether a folder the server reported may be offered for deletion on the drive root (for
// example "D:\"): never the recycle bins, the volume information folder or the drive's
// "LockingGameList.txt".
bool OfferedForCleaning(std::wstring_view candidate, std::wstring_view driveRoot);

// The rules section of "ResDownConf.ini".
constexpr const wchar_t* kAutoDownSection = L"ResAutoDown";
// Values of the section's keys (trimmed), keyed by the upper-cased category name.
std::map<std::wstring, std::wstring> ReadAutoDownRules(const std::vector<std::wstring>& iniLines);

// A category name that can stand as a key of the rules file and read back as the same name: no
// line break, no "=", no blank or control character at its ends and not starting a section or
// a comment.
bool IsSafeRuleKey(std::wstring_view category);

// Offered counts of a category from the defaults table ("所有" for "*"), with the index of the
// default (-1 when none is marked).
struct TCategoryOptions {
  std::vector<std::wstring> options;
  int defaultIndex = -1;
};
TCategoryOptions CategoryOptions(std::wstring_view category);

// The option a stored rule value selects: "*" the first option, another value the equal option,
// which is added at the end first when it is not offered. -1 for an empty value.
int SelectRuleOption(std::vector<std::wstring>& options, const std::wstring& value);

// The count a chosen option stands for in the size request: "所有" is every resource
// (2147483647), a number itself, anything else 0.
std::int32_t OptionCount(std::wstring_view option);
// The value written for a chosen option: "*" for "所有", the number for a positive number,
// empty (the row is not written) otherwise.
std::wstring RuleValue(std::wstring_view option);

}  // namespace resdialogs
