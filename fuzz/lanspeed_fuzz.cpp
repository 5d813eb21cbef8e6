// The LAN speed page's replies: the input is split at the first form feed into the standing
// limit settings (ini text) and the speed lines, which also serve as temporary limit lines.
// Every row comes from one speed line, and a limit of a client without a valid address comes
// only from a temporary line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "SpeedModel.h"
#include "base/StringList.h"
#include "base/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = base::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  const size_t split = text.find(L'\f');
  const TSpeedLimitSettings settings = TSpeedLimitSettings::Parse(text.substr(0, split));
  TStringList speeds;
  if (split != std::wstring::npos) speeds.SetText(text.substr(split + 1));
  TStringList none;

  SpeedModel model;
  std::vector<std::pair<std::wstring, std::wstring>> names, ips;
  for (int i = 0; i < speeds.Count(); ++i) {
    names.emplace_back(speeds.Names(i), speeds.ValueFromIndex(i));
    ips.emplace_back(speeds.Names(i), speeds.ValueFromIndex(i));
  }
  model.SetClients(names, ips);
  model.Rebuild(speeds, settings, none);
  if (model.RowCount() != speeds.Count()) std::abort();
  for (int i = 0; i < model.RowCount(); ++i) {
    const TSpeedData& r = model.Row(i);
    if (!IpToNumber(r.IP) && (r.UpLoadLimit != 0 || r.DownLoadLimit != 0)) std::abort();
    for (int c = 0; c < scCount; ++c) SpeedCellText(r, c);
  }
  model.Rebuild(speeds, settings, speeds);
  model.SortBy(static_cast<int>(size % scCount));
  ParseLimitChoice(text);
  return 0;
}
