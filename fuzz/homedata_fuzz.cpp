// The home page's reply readers: the input as reply text for the text readers, and as JSON for
// the server information, whose cache answers are the same JSON. A reply of an unexpected shape
// may raise (the page catches it per server); nothing else may go wrong, and the counts stay
// within the disks given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "HomeData.h"
#include "base/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::wstring text = base::Utf8ToWide(bytes);
  home::ParseNetBarInfo(text);
  home::ParseClientCounts(text);
  for (const home::ServerEntry& s : home::ParseServerIpList(text)) {
    if (s.name.empty()) std::abort();
    home::IsMasterServer(s, L"127.0.0.1", L"MASTER");
  }
  if (home::CountDamagedDisks(text) < 0) std::abort();
  home::ReadDecimal(text);
  home::WrapServerName(text, 40, [](std::wstring_view t) { return static_cast<int>(t.size()) * 7; });

  const nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
  if (json.is_discarded()) return 0;
  home::JsonStrings(&json);
  try {
    const home::DiskFigures f = home::AssessServerDisks(
        json, [&json](std::wstring_view) { return json; }, [](const std::wstring&) {});
    const size_t disks = json.contains("localdisk") && json["localdisk"].is_array() ? json["localdisk"].size() : 0;
    if (f.full < 0 || f.low < 0 || static_cast<size_t>(f.full) > disks || static_cast<size_t>(f.low) > disks)
      std::abort();
  } catch (const std::exception&) {
  }
  return 0;
}
