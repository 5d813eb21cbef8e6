/*
 * Turns the replies of the services into plain structs, counts and texts. Delimited text is split
 * into name=value lists, where an empty reply gives an absent or empty result and missing numbers
 * become 0. JSON replies are stricter: the hit rate and disk functions throw runtime_error when
 * the shape is wrong, so their callers must be ready to catch. The disk assessment joins the
 * pieces: it asks for cache replies through a callback, passes them to the hit rate reader and
 * compares the numbers with fixed limits. Nothing is kept between calls.
 */
#include "HomeData.h"

#include <cmath>
#include <iterator>
#include <stdexcept>

#include "base/StringList.h"
#include "base/Text.h"
#include "base/Utf.h"

namespace home {
namespace {

// Strict delimiting is set so that a value containing blanks stays in one entry.
TStringList Delimited(std::wstring_view text, wchar_t delimiter) {
  TStringList list;
  list.SetDelimiter(delimiter);
  list.SetStrictDelimiter(true);
  list.SetDelimitedText(text);
  return list;
}

int Count(const TStringList& list, std::wstring_view name) {
  return base::StrToIntDef(base::Trim(list.Values(name)), 0);
}

// A number is turned back into its JSON text, so 25 and "25" read alike; a boolean, null, array or
// object throws.
std::wstring JsonText(const nlohmann::json& value) {
  if (value.is_string()) return base::Utf8ToWide(value.get<std::string>());
  if (value.is_number()) return base::Utf8ToWide(value.dump());
  throw std::runtime_error("a text or number was expected");
}

// A text without its last n characters; empty when it is no longer than that.
std::wstring_view DropLast(std::wstring_view text, size_t n) {
  return text.size() > n ? text.substr(0, text.size() - n) : std::wstring_view{};
}

}  // namespace

std::optional<NetBarInfo> ParseNetBarInfo(std::wstring_view reply) {
  if (reply.empty()) return std::nullopt;
  const TStringList list = Delimited(reply, L'&');
  NetBarInfo info;
  // The first key with a non-empty value wins: "BarNiceName=A&barname=B" gives A. When all three
  // are empty the result is still present, with an empty name.
  for (const wchar_t* key : {L"barname2", L"BarNiceName", L"barname"}) {
    info.name = list.Values(key);
    if (!info.name.empty()) break;
  }
  info.gid = list.Values(L"gid");
  return info;
}

std::optional<ClientCounts> ParseClientCounts(std::wstring_view reply) {
  if (reply.empty()) return std::nullopt;
  const TStringList list = Delimited(reply, L',');
  ClientCounts c;
  c.total = Count(list, L"cmax");
  c.online = Count(list, L"conline");
  c.unprotected = Count(list, L"cnoproc");
  c.anomalies = Count(list, L"yjyc");
  c.bm = Count(list, L"BM");
  c.qm = Count(list, L"QM");
  c.wm = Count(list, L"WM");
  c.bmOnline = Count(list, L"BMOnLine");
  c.qmOnline = Count(list, L"QMOnLine");
  c.wmOnline = Count(list, L"WMOnLine");
  return c;
}

// Entries without a name are dropped, while a name without addresses is kept with an empty list.
// Blank addresses are skipped: "S1=a, ,b" gives S1 with a and b.
std::vector<ServerEntry> ParseServerIpList(std::wstring_view reply) {
  std::vector<ServerEntry> servers;
  if (reply.empty()) return servers;
  const TStringList lines = Delimited(reply, L'&');
  for (int i = 0; i < lines.Count(); ++i) {
    ServerEntry entry;
    entry.name = lines.Names(i);
    if (entry.name.empty()) continue;
    const TStringList addresses = Delimited(lines.ValueFromIndex(i), L',');
    for (int a = 0; a < addresses.Count(); ++a) {
      std::wstring address = base::Trim(addresses[a]);
      if (!address.empty()) entry.addresses.push_back(std::move(address));
    }
    servers.push_back(std::move(entry));
  }
  return servers;
}

// A loopback address says nothing about which listed server is meant, so there the computer name
// decides, ignoring case. Otherwise an address must match the main address character for
// character.
bool IsMasterServer(const ServerEntry& server, std::wstring_view mainIp, std::wstring_view computerName) {
  if (base::StartsText(L"127.", mainIp) && base::SameText(server.name, computerName)) return true;
  for (const std::wstring& address : server.addresses)
    if (address == mainIp) return true;
  return false;
}

// The whole trimmed text is checked before conversion, because stod alone would read "12GB" as 12
// and throw on "abc". One leading sign and one point are allowed, so "-3.5" is read, while "12GB",
// "1.2.3", "1e5" and a lone "-" give 0.
double ReadDecimal(std::wstring_view text) {
  const std::wstring t = base::Trim(text);
  if (t.empty()) return 0;
  size_t i = 0;
  if (t[i] == L'+' || t[i] == L'-') ++i;
  bool digits = false, point = false;
  for (size_t k = i; k < t.size(); ++k) {
    if (t[k] >= L'0' && t[k] <= L'9') {
      digits = true;
    } else if (t[k] == L'.' && !point) {
      point = true;
    } else {
      return 0;
    }
  }
  if (!digits) return 0;
  const double value = std::stod(base::WideToUtf8(t));
  return std::isfinite(value) ? value : 0;
}

std::optional<HitRate> CacheHitRate(const nlohmann::json& reply) {
  if (reply.is_null()) return std::nullopt;
  if (!reply.is_object() || reply.size() < 3) throw std::runtime_error("the cache reply has no third pair");
  HitRate rate;
  // nlohmann::json keeps object members sorted by key, so the third pair is the third in key
  // order, not in the order the server wrote them.
  rate.text = DropLast(JsonText(*std::next(reply.begin(), 2)), 1);
  rate.value = ReadDecimal(rate.text);
  return rate;
}

DiskFigures AssessServerDisks(const nlohmann::json& serverInfo,
                              const std::function<nlohmann::json(std::wstring_view drive)>& cacheInfo,
                              const std::function<void(const std::wstring&)>& log) {
  if (!serverInfo.is_object()) throw std::runtime_error("the server information is no object");
  DiskFigures figures;
  // The default lies below kHitRateRuntimeMs, so a missing or unreadable runtime leaves the hit
  // rates unasked.
  std::int64_t runtime = 1000;
  if (auto it = serverInfo.find("runtime"); it != serverInfo.end()) {
    if (it->is_number_integer()) runtime = it->get<std::int64_t>();
    else if (it->is_string()) runtime = base::StrToInt64Def(base::Utf8ToWide(it->get<std::string>()), 1000);
  }
  const auto disks = serverInfo.find("localdisk");
  if (disks == serverInfo.end() || disks->is_null()) return figures;
  if (!disks->is_array()) throw std::runtime_error("localdisk is no array");
  for (const nlohmann::json& disk : *disks) {
    if (!disk.is_object()) throw std::runtime_error("a local disk is no object");
    const std::wstring name = disk.contains("name") ? JsonText(disk["name"]) : std::wstring();
    if (disk.value("srvtype", 0) == 5) {
      const std::wstring text = disk.contains("freesize") ? JsonText(disk["freesize"]) : std::wstring();
      // The last three characters are cut off as the unit: "9.50 GB" becomes 9.5 and counts as
      // full, "10.0 GB" does not. A missing or unreadable size reads as 0 and therefore counts as
      // full too.
      const double freeSize = ReadDecimal(DropLast(text, 3));
      log(L"diskfreesize:" + text + L" ifreeSize: " + base::Utf8ToWide(std::to_string(freeSize)));
      if (freeSize < 10) ++figures.full;
    }
    // This check applies to disks of every type and is independent of the free space, so one disk
    // can add to both figures. The runtime must exceed the limit; each named disk then costs one
    // cacheInfo call with the first character of its name.
    if (runtime > kHitRateRuntimeMs && !name.empty()) {
      const nlohmann::json reply = cacheInfo(std::wstring_view(name).substr(0, 1));
      if (const std::optional<HitRate> rate = CacheHitRate(reply)) {
        log(L"diskName:" + name + L"rate:" + rate->text + L"iCacheRate:" + base::Utf8ToWide(std::to_string(rate->value)));
        // Zero is left out because ReadDecimal also returns it for text it cannot read; 29.9
        // counts as low, 30 does not.
        if (rate->value > 0 && rate->value < 30) ++figures.low;
      }
    }
  }
  return figures;
}

// The value is compared as text, so "C=1,D=0,E=00" counts one damaged disk.
int CountDamagedDisks(std::wstring_view diskState) {
  if (diskState.empty()) return 0;
  const TStringList entries = Delimited(diskState, L',');
  int damaged = 0;
  for (int i = 0; i < entries.Count(); ++i)
    if (entries[i].find(L'=') != std::wstring::npos && entries.ValueFromIndex(i) == L"0") ++damaged;
  return damaged;
}

// An empty array gives an empty vector, which callers can tell apart from the absent result of a
// null pointer or another JSON type.
std::optional<std::vector<std::wstring>> JsonStrings(const nlohmann::json* reply) {
  if (!reply || !reply->is_array()) return std::nullopt;
  std::vector<std::wstring> out;
  for (const nlohmann::json& item : *reply)
    if (item.is_string()) out.push_back(base::Utf8ToWide(item.get<std::string>()));
  return out;
}

std::wstring WrapServerName(std::wstring_view name, int labelWidth,
                            const std::function<int(std::wstring_view)>& textWidth) {
  if (textWidth(name) <= labelWidth) return std::wstring(name);
  size_t keep = 9;
  // With 14 characters of 10 pixels each and a label of 120, the prefix grows to 12 characters and
  // stops at 13, leaving 2 for the second line.
  for (size_t n = 10; n <= name.size() && textWidth(name.substr(0, n)) <= labelWidth; ++n) keep = n;
  // A name of nine characters or fewer stays on one line even when it is too wide; this also keeps
  // substr within the text.
  if (keep >= name.size()) return std::wstring(name);
  return std::wstring(name.substr(0, keep)) + L"\r\n" + std::wstring(name.substr(keep));
}

}  // namespace home
