// Files of a resource folder's "$ResMetadata$" that come from outside: the base-info record, the
// exclude filters and the folder-move file. Any bytes; what a reader accepts must be sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "KNetBaseObjectHelp.h"
#include "ResMetadataFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (knet::ParseBaseInfo(bytes) && size < knet::baseinfo::kFixedSize) std::abort();

  // Accepted filters written again read back as the same patterns.
  if (const auto patterns = resmeta::DecodeExcludeFilters(bytes)) {
    const auto again = resmeta::DecodeExcludeFilters(resmeta::EncodeExcludeFilters(*patterns));
    bool withBar = false;
    for (const auto& p : *patterns) withBar = withBar || p.find(u'|') != std::u16string::npos;
    if (!withBar && (!again || *again != *patterns)) std::abort();
  }

  // An accepted folder never climbs out or names a drive or root.
  if (const auto info = resmeta::ParseResImportInfo(bytes)) {
    for (const std::wstring* path : {&info->moveFrom, &info->moveTo}) {
      if (!resmeta::IsSafeRelativeFolder(*path)) continue;
      if (path->find(L"..\\") == 0 || *path == L".." || path->find(L':') != std::wstring::npos ||
          path->front() == L'\\' || path->front() == L'/')
        std::abort();
    }
  }
  return 0;
}
