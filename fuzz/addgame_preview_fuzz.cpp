// The preview answer of the download service: any JSON text. Every element is either read or
// reported, save paths never hold a comma or an empty item, and a file name made from a name
// stays in its folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DownloadPreview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = nlohmann::json::parse(data, data + size, nullptr, false);
  if (reply.is_discarded()) return 0;
  const auto preview = ReadPreview(reply);
  if (!preview) {
    if (reply.is_array()) std::abort();
    return 0;
  }
  if (preview->items.size() + preview->errors.size() != reply.size()) std::abort();
  for (const TPreviewItem& item : preview->items) {
    for (const std::wstring& path : SplitSavePaths(item.localPaths.value_or(L"")))
      if (path.empty() || path.find(L',') != std::wstring::npos) std::abort();
    const std::wstring file = SafeFileName(item.name);
    if (file.empty() || file == L"." || file == L".." || file.back() == L'.' || file.back() == L' ') std::abort();
    for (wchar_t ch : file)
      if (IsForbiddenNameChar(ch) || ch < 0x20) std::abort();
  }
  return 0;
}
