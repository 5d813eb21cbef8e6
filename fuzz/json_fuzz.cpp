// JSON text from a server as the converter takes it: whatever parses within the nesting cap must
// survive the copies, conversions and dumps the client makes, and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "XSuperObject2JsonObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ISuperObject super = SO(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!super) return 0;
  const TJSONObjectPtr object = TSuperObject2JsonObject(super);
  if (object && *object != *super) std::abort();
  const ISuperObject back = TJsonObject2SuperObject(object ? object.get() : super.get());
  const ISuperObject again = SO(back->dump());
  if (!again || *again != *super) std::abort();
  return 0;
}
