// The page's readers of outside bytes: an exclude-list file, a download-task reply and a keyword
// list. Any input; what they answer must hold their promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "WorkSpaceRows.h"
#include "base/Json.h"
#include "base/Text.h"
#include "base/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The exclude text never shows the client-profile items; rewriting with no text keeps only them.
  const std::wstring text = ExcludeTextOfFile(bytes);
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(L'|', start);
    if (end == std::wstring::npos) end = text.size();
    if (IsProfileExcludeItem(std::wstring_view(text).substr(start, end - start))) std::abort();
    start = end + 1;
  }
  for (const std::wstring& item : NewExcludeItems(L"", bytes))
    if (!IsProfileExcludeItem(item)) std::abort();

  // Task arrays are read by position; whatever is read came from an array of seven or more.
  if (const auto reply = base::TryParseJson(bytes); reply && reply->is_array()) {
    for (const nlohmann::json& entry : *reply)
      if (ReadDownloadTask(entry) && (!entry.is_array() || entry.size() < 7)) std::abort();
  }

  // Keywords always hold the name and never a marker item.
  const std::wstring keyword = BuildKeyword(base::Utf8ToWide(bytes), L"名");
  if (keyword.find(L"名") == std::wstring::npos) std::abort();
  for (std::size_t start = 0; start <= keyword.size();) {
    std::size_t end = keyword.find(L'|', start);
    if (end == std::wstring::npos) end = keyword.size();
    if (keyword.compare(start, end - start, L"ORVOQUITPOP") == 0) std::abort();
    start = end + 1;
  }
  return 0;
}
