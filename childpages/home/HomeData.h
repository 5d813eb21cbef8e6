#pragma once
// The home page's readings of the services' replies: plain C++ without windows.h, so these
// parsers of outside input also build natively for fuzzing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace home {

// GetNetBarInfo: "&"-delimited name=value text.
struct NetBarInfo {
  std::wstring name;  // "barname2", else "BarNiceName", else "barname"
  std::wstring gid;
};
// Absent for an empty reply: the labels keep what they show.
std::optional<NetBarInfo> ParseNetBarInfo(std::wstring_view reply);

// GetClientInfoMainViewInfo: comma-delimited name=value text; a missing or unreadable count is 0.
struct ClientCounts {
  int total = 0;        // cmax
  int online = 0;       // conline
  int unprotected = 0;  // cnoproc
  int anomalies = 0;    // yjyc
  int bm = 0, qm = 0, wm = 0;
  int bmOnline = 0, qmOnline = 0, wmOnline = 0;
};
std::optional<ClientCounts> ParseClientCounts(std::wstring_view reply);

// GetAllServerIpList: "&"-delimited lines of server name = comma-separated addresses.
struct ServerEntry {
  std::wstring name;
  std::vector<std::wstring> addresses;
};
std::vector<ServerEntry> ParseServerIpList(std::wstring_view reply);

// The master: named like this computer while the main service is reached on a loopback address,
// or listing the main-service address.
bool IsMasterServer(const ServerEntry& server, std::wstring_view mainIp, std::wstring_view computerName);

// A decimal number as the Chinese locale writes it ("9.99"); 0 when the text is no number.
double ReadDecimal(std::wstring_view text);

// The hit rate in a GetAlocalDriveCacheXInfo reply: the third pair's value without its last
// character ("25.5%"), as text and number; absent for a JSON null reply. Raises for a reply of
// another shape.
struct HitRate {
  std::wstring text;
  double value = 0;
};
std::optional<HitRate> CacheHitRate(const nlohmann::json& reply);

constexpr std::int64_t kHitRateRuntimeMs = 86400000;

// One server's disk figures from its GetServerInfo object: type-5 disks with less than 10 left
// are full; on a server up longer than a day, disks whose hit rate lies above 0 and below 30 are
// low. cacheInfo asks the server about one drive letter. Raises for a reply of an unexpected
// shape; log receives the lines the figures are traced with.
struct DiskFigures {
  int full = 0;
  int low = 0;
};
DiskFigures AssessServerDisks(const nlohmann::json& serverInfo,
                              const std::function<nlohmann::json(std::wstring_view drive)>& cacheInfo,
                              const std::function<void(const std::wstring&)>& log);

// GetDiskState: comma-separated name=value entries; those whose value is "0" are damaged.
int CountDamagedDisks(std::wstring_view diskState);

// The strings of a JSON array (GetServerNames, GetServerIPAddresses); absent when the reply is
// no array. Items that are no strings are skipped.
std::optional<std::vector<std::wstring>> JsonStrings(const nlohmann::json* reply);

// A server name for a label of labelWidth pixels: a name wider than that is wrapped once after the
// longest prefix of at least 10 characters that fits (9 when 10 already do not), with CR LF.
std::wstring WrapServerName(std::wstring_view name, int labelWidth,
                            const std::function<int(std::wstring_view)>& textWidth);

}  // namespace home
