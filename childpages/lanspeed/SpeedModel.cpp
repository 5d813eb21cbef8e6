/*
 * Turns text replies into the rows of the speed list, then sorts and formats them. Rebuild takes
 * one row from each speed line, finds name and address by MAC in the lists given to SetClients,
 * takes the limits of the range that holds the address, and lets a temporary limit for the same
 * MAC replace them. SetClients therefore has to come before Rebuild. Unreadable numbers in the
 * replies count as 0, while addresses and dialog entries that do not parse give no value.
 */
#include "SpeedModel.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/IniText.h"
#include "base/StringList.h"
#include "base/Text.h"

namespace {

constexpr std::wstring_view kNoLimit = L"无限制";

int64_t ReadInt64(std::wstring_view text) { return base::StrToInt64Def(base::Trim(text), 0); }

// An address number as the settings write it: unsigned, or its signed 32-bit twin.
uint32_t ReadAddress(std::wstring_view text) {
  // Read in 64 bits so that both spellings fit; the cast then wraps a negative one: -1062729066
  // becomes 3232238230, which is 192.168.10.150. Numbers outside both ranges give 0.
  const int64_t v = ReadInt64(text);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max()) return 0;
  return static_cast<uint32_t>(v);
}

// Gives only the sign of the order. Speeds are compared, not subtracted, so large 64-bit values
// cannot overflow.
int64_t Compare(const TSpeedData& a, const TSpeedData& b, int column) {
  switch (column) {
    case scName: return base::CompareText(a.ComputerName, b.ComputerName);
    case scUpload: return a.UpLoad < b.UpLoad ? -1 : a.UpLoad > b.UpLoad;
    case scDownload: return a.DownLoad < b.DownLoad ? -1 : a.DownLoad > b.DownLoad;
    case scUploadLimit: return a.UpLoadLimit < b.UpLoadLimit ? -1 : a.UpLoadLimit > b.UpLoadLimit;
    case scDownloadLimit: return a.DownLoadLimit < b.DownLoadLimit ? -1 : a.DownLoadLimit > b.DownLoadLimit;
    default: return 0;
  }
}

}  // namespace

// Only the first bar splits: "1|2|3" leaves "2|3" as the download, which is unreadable and gives
// 0.
std::pair<int64_t, int64_t> ParseSpeedPair(std::wstring_view value) {
  const size_t bar = value.find(L'|');
  if (bar == std::wstring_view::npos) return {0, ReadInt64(value)};
  return {ReadInt64(value.substr(0, bar)), ReadInt64(value.substr(bar + 1))};
}

// Takes one part per round and shifts it in from the right: 192, 168, 10, 101 grow to 192, 49320,
// 12625930 and 3232238181. Nothing is trimmed, so a blank makes the address invalid.
std::optional<uint32_t> IpToNumber(std::wstring_view ip) {
  uint32_t result = 0;
  for (int part = 0; part < 4; ++part) {
    const size_t dot = ip.find(L'.');
    const std::wstring_view digits = ip.substr(0, dot);
    // Four parts exactly: the last one ends the text, the others end at a dot.
    if ((part == 3) != (dot == std::wstring_view::npos)) return std::nullopt;
    // Three digits at most also keep value below 1000, so it cannot overflow.
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (wchar_t c : digits) {
      if (c < L'0' || c > L'9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value > 255) return std::nullopt;
    result = (result << 8) | value;
    if (dot != std::wstring_view::npos) ip.remove_prefix(dot + 1);
  }
  return result;
}

TSpeedLimitSettings TSpeedLimitSettings::Parse(std::wstring_view iniText) {
  TStringList lines;
  lines.SetText(iniText);
  IniText ini;
  ini.Parse(lines.Items());
  // A missing section or key reads as "0", so absent switches mean off.
  auto read = [&](std::wstring_view section, std::wstring_view key) -> std::wstring {
    const IniText::Line* line = ini.FindLine(section, key);
    return line ? line->value : L"0";
  };
  TSpeedLimitSettings settings;
  settings.enabled = ReadInt64(read(L"spdsetup", L"enabled")) != 0 && ReadInt64(read(L"spdsetup", L"ipspdlimitenabled")) != 0;
  // The settings section gets an entry too. Without address keys its range is 0-0, which holds
  // only 0.0.0.0.
  for (const IniText::Section& section : ini.Sections()) {
    settings.ranges.push_back({ReadAddress(read(section.name, L"BeginIp")), ReadAddress(read(section.name, L"EndIp")),
                               ReadInt64(read(section.name, L"MaxUpload")), ReadInt64(read(section.name, L"MaxDownload"))});
  }
  return settings;
}

// Both ends belong to the range, and the first match wins where ranges overlap. The pointer leads
// into ranges and is valid only while that vector is unchanged.
const TSpeedLimitSettings::Range* TSpeedLimitSettings::Match(std::wstring_view ip) const {
  if (!enabled) return nullptr;
  const std::optional<uint32_t> address = IpToNumber(ip);
  if (!address) return nullptr;
  for (const Range& range : ranges)
    if (range.begin <= *address && *address <= range.end) return &range;
  return nullptr;
}

// Speeds keep one decimal, limits are cut to whole numbers: a speed of 512 shows "0.5", a limit of
// 1536 shows "1".
std::wstring SpeedCellText(const TSpeedData& r, int column) {
  wchar_t text[64];
  switch (column) {
    case scName: return r.ComputerName;
    case scUpload: std::swprintf(text, 64, L"%.1f", static_cast<double>(r.UpLoad) / 1024.0); return text;
    case scDownload: std::swprintf(text, 64, L"%.1f", static_cast<double>(r.DownLoad) / 1024.0); return text;
    case scUploadLimit: return std::to_wstring(r.UpLoadLimit / 1024);
    case scDownloadLimit: return std::to_wstring(r.DownLoadLimit / 1024);
    default: return {};
  }
}

// Rows already built keep their old names and addresses until the next Rebuild.
void SpeedModel::SetClients(std::vector<std::pair<std::wstring, std::wstring>> names,
                            std::vector<std::pair<std::wstring, std::wstring>> ips) {
  names_ = std::move(names);
  ips_ = std::move(ips);
}

// found is separate from the result because a known client may have an empty name.
std::wstring SpeedModel::NameOf(std::wstring_view mac, bool& found) const {
  for (const auto& [m, name] : names_)
    if (base::SameText(m, mac)) {
      found = true;
      return name;
    }
  found = false;
  return {};
}

std::wstring SpeedModel::IpOf(std::wstring_view mac) const {
  for (const auto& [m, ip] : ips_)
    if (base::SameText(m, mac)) return ip;
  return {};
}

bool SpeedModel::Rebuild(const TStringList& speeds, const TSpeedLimitSettings& limits, const TStringList& temporary) {
  bool unknown = false;
  // Ends all references obtained from Row. The new rows follow the order of the speed lines, not
  // the last sort.
  rows_.clear();
  for (int i = 0; i < speeds.Count(); ++i) {
    auto r = std::make_unique<TSpeedData>();
    r->Mac = speeds.Names(i);
    std::tie(r->UpLoad, r->DownLoad) = ParseSpeedPair(speeds.ValueFromIndex(i));
    bool found = false;
    r->ComputerName = NameOf(r->Mac, found);
    if (!found) unknown = true;
    r->IP = IpOf(r->Mac);
    if (const TSpeedLimitSettings::Range* range = limits.Match(r->IP)) {
      r->UpLoadLimit = range->upload;
      r->DownLoadLimit = range->download;
    }
    for (int t = 0; t < temporary.Count(); ++t) {
      if (!base::SameText(temporary.Names(t), r->Mac)) continue;
      // Replaces both limits, even with 0, which lifts the range's limit. The first line for the
      // MAC counts.
      std::tie(r->UpLoadLimit, r->DownLoadLimit) = ParseSpeedPair(temporary.ValueFromIndex(t));
      break;
    }
    rows_.push_back(std::move(r));
  }
  return unknown;
}

// The direction is shared by all columns, so a click on another column flips it as well. An
// invalid column leaves it alone.
void SpeedModel::SortBy(int column) {
  if (column < scName || column >= scCount) return;
  sortFlag_ = !sortFlag_;
  const bool ascending = sortFlag_;
  std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) {
    const int64_t c = Compare(*a, *b, column);
    // Descending tests c > 0 instead of negating the ascending test: equal rows must compare false
    // both ways for the sort to be valid, and they keep their order.
    return ascending ? c < 0 : c > 0;
  });
}

std::optional<int64_t> ParseLimitChoice(std::wstring_view text) {
  const std::wstring trimmed = base::Trim(text);
  if (trimmed == kNoLimit) return 0;
  if (trimmed.empty()) return std::nullopt;
  // Digits only, which shuts out signs and decimals before the conversion.
  for (wchar_t c : trimmed)
    if (c < L'0' || c > L'9') return std::nullopt;
  const std::optional<int32_t> value = base::TryStrToInt(trimmed);
  if (!value) return std::nullopt;
  // Widened before multiplying: 2147483647 gives 2199023254528, beyond 32 bits.
  return static_cast<int64_t>(*value) * 1024;
}
