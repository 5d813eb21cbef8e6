// Preview replies of the download service (any JSON text) and game-disk lists (any text), as the
// download and repair actions read them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "WorkspaceActionRules.h"
#include "base/Json.h"
#include "base/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto reply = base::TryParseJson(text)) {
    const TMultiPreviewResult multi = CheckMultiPreview(&*reply);
    // At most one message per element; a stop ends on the service-off message.
    if (!reply->is_array() && !multi.messages.empty()) std::abort();
    if (reply->is_array() && multi.messages.size() > reply->size()) std::abort();
    if (multi.stop && !multi.messages.empty() && multi.messages.back().text != L"资源更新功能未启动！") std::abort();
    const TSinglePreviewResult single = CheckSinglePreview(&*reply);
    if (single.kind == TSinglePreviewKind::OpenDialog && single.savePaths.empty()) std::abort();
    (void)CheckRepairPreview(&*reply);
  }
  const auto letters = GameDiskLetters(base::Utf8ToWide(text));
  for (size_t i = 0; i < letters.size(); ++i) {
    if (letters[i] < L'A' || letters[i] > L'Z') std::abort();
    for (size_t j = 0; j < i; ++j) {
      if (letters[i] == letters[j]) std::abort();
    }
  }
  return 0;
}
