// "ResDownConf.ini" as the auto-download dialog reads it: every stored rule selects an option of
// its category, a value not offered is added once, and a key the dialog would write reads back
// as one rule of the section.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ResDialogTexts.h"
#include "base/StringList.h"
#include "base/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TStringList lines;
  lines.SetText(DecodeText(std::vector<uint8_t>(data, data + size), TTextEncoding::Ansi, nullptr));
  for (const auto& [category, value] : resdialogs::ReadAutoDownRules(lines.Items())) {
    resdialogs::TCategoryOptions options = resdialogs::CategoryOptions(category);
    const size_t offered = options.options.size();
    const int selected = resdialogs::SelectRuleOption(options.options, value);
    if (selected >= static_cast<int>(options.options.size()) || options.options.size() > offered + 1) std::abort();
    if (!value.empty() && selected < 0) std::abort();

    // Written back the way the dialog writes a rule, it reads as that one rule.
    if (!resdialogs::IsSafeRuleKey(category)) continue;
    const std::wstring written = resdialogs::RuleValue(value == L"*" ? L"所有" : value);
    if (written.empty()) continue;
    const auto back = resdialogs::ReadAutoDownRules({L"[ResAutoDown]", category + L"=" + written});
    if (back.size() != 1 || back.begin()->first != base::UpperCase(category) || back.begin()->second != written)
      std::abort();
  }
  return 0;
}
