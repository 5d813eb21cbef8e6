/*
 * Turns text from the server and the rules file into values the dialogs can show, and chosen
 * options back into text. For cleaning, one function splits a reply into lines and another filters
 * paths. For the rules, stored values are read by upper-cased category and matched against the
 * counts offered for it; the chosen option then becomes a number for the size request or text for
 * the file. No function keeps state between calls.
 */
#include "ResDialogTexts.h"

#include <algorithm>

#include "base/IniText.h"
#include "base/StringList.h"
#include "base/Text.h"

namespace resdialogs {

std::vector<std::wstring> ReplyLines(const std::vector<std::uint8_t>& bytes) {
  TStringList lines;
  lines.SetText(DecodeText(bytes, TTextEncoding::Ansi, nullptr));
  std::vector<std::wstring> out;
  for (const std::wstring& line : lines.Items())
    if (!line.empty()) out.push_back(line);
  return out;
}

bool OfferedForCleaning(std::wstring_view candidate, std::wstring_view driveRoot) {
  const std::wstring upper = base::UpperCase(candidate);
  for (const wchar_t* hidden : {L"\\RECYCLER\\", L"\\$RECYCLE.BIN\\", L"\\SYSTEM VOLUME INFORMATION\\"})
    if (upper.find(hidden) != std::wstring::npos) return false;
  // The whole path is compared, so just the list file in the root is held back: with root "D:\"
  // that is "D:\LockingGameList.txt" in whatever case. The root must end in a backslash for this.
  return upper != base::UpperCase(std::wstring(driveRoot) + L"LockingGameList.txt");
}

std::map<std::wstring, std::wstring> ReadAutoDownRules(const std::vector<std::wstring>& iniLines) {
  IniText ini;
  ini.Parse(iniLines);
  // A missing section gives an empty map. When a key repeats, or differs just in case, emplace
  // keeps the first value.
  std::map<std::wstring, std::wstring> rules;
  if (const IniText::Section* section = ini.FindSection(kAutoDownSection))
    for (const IniText::Line& line : section->lines)
      if (line.hasValue) rules.emplace(base::UpperCase(line.key), base::Trim(line.value));
  return rules;
}

bool IsSafeRuleKey(std::wstring_view category) {
  if (category.empty() || category.front() <= L' ' || category.back() <= L' ') return false;
  if (category.front() == L'[' || category.front() == L';') return false;
  return std::none_of(category.begin(), category.end(), [](wchar_t c) { return c == L'=' || c < L' '; });
}

namespace {

struct TDefaultEntry {
  const wchar_t* category;
  const wchar_t* options;
};
// One entry per category: its offered counts, the default marked by a trailing "*".
constexpr TDefaultEntry kDefaults[] = {
    {L"所有类别", L"1000*;800;500"},
    {L"网络游戏", L"所有;200*;100;50"},
    {L"单机游戏", L"所有;200*;100;50"},
    {L"其它类别", L"所有;200;100*;50"},
};
constexpr const wchar_t* kAllOption = L"所有";

}  // namespace

TCategoryOptions CategoryOptions(std::wstring_view category) {
  // A name not in the table falls back to the last entry, so "[赛车]" is offered 所有, 200, 100 and 50
  // with index 2 as the default.
  const TDefaultEntry* entry = &kDefaults[3];
  for (const TDefaultEntry& e : kDefaults)
    if (category == e.category) entry = &e;
  TCategoryOptions result;
  std::wstring_view rest = entry->options;
  while (!rest.empty()) {
    const size_t end = rest.find(L';');
    std::wstring option(rest.substr(0, end));
    rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
    if (option == L"*") {
      option = kAllOption;
    } else if (option.size() > 1 && option.back() == L'*') {
      option.pop_back();
      // Taken before the push, so the size is the index this option is about to get.
      result.defaultIndex = static_cast<int>(result.options.size());
    }
    result.options.push_back(option);
  }
  return result;
}

int SelectRuleOption(std::vector<std::wstring>& options, const std::wstring& value) {
  if (value.empty()) return -1;
  // For 所有类别 this selects "1000", its first option.
  if (value == L"*") return options.empty() ? -1 : 0;
  const auto found = std::find(options.begin(), options.end(), value);
  if (found != options.end()) return static_cast<int>(found - options.begin());
  // "30" against 所有, 200, 100, 50 becomes index 4; adding at the end leaves the earlier indexes
  // valid.
  options.push_back(value);
  return static_cast<int>(options.size()) - 1;
}

std::int32_t OptionCount(std::wstring_view option) {
  if (option == kAllOption) return 2147483647;
  return base::TryStrToInt(option).value_or(0);
}

std::wstring RuleValue(std::wstring_view option) {
  const std::wstring choice = base::Trim(option);
  if (choice == kAllOption) return L"*";
  const auto n = base::TryStrToInt(choice);
  return n && *n > 0 ? std::to_wstring(*n) : std::wstring();
}

}  // namespace resdialogs
