// Preview replies of the download service (any JSON text) as the download and repair actions read
// them: the reader keeps only readable elements, and the repair check follows the first of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "DownloadPreview.h"
#include "WorkspaceActionRules.h"
#include "base/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = base::TryParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!reply) return 0;
  const auto preview = ReadPreview(*reply);
  if (preview && preview->items.size() + preview->errors.size() != reply->size()) std::abort();
  const auto stop = CheckRepairPreview(&*reply);
  if (stop && (!preview || preview->items.empty())) std::abort();
  return 0;
}
