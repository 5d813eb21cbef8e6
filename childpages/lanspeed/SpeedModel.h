#pragma once
// The LAN speed page's data: the rows of client speeds with the limit that applies to each, the
// standing range limits read from the service's ini text and the temporary limits. Plain C++
// without the Windows headers: every reply it reads comes from outside.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TStringList;

// Speeds and limits in the service's unit, 1/1024 MB/s; 0 means no limit.
struct TSpeedData {
  std::wstring ComputerName, Mac, IP;
  int64_t UpLoad = 0, DownLoad = 0, UpLoadLimit = 0, DownLoadLimit = 0;
};

// "upload|download": the integer before the first "|" and the text after it (0 when unreadable);
// a value without "|" is all download.
std::pair<int64_t, int64_t> ParseSpeedPair(std::wstring_view value);
// A dotted IPv4 address as a number in host byte order; nothing when it is not one.
std::optional<uint32_t> IpToNumber(std::wstring_view ip);

// The standing limits of "GetSpdLimitedData".
struct TSpeedLimitSettings {
  struct Range {
    uint32_t begin = 0, end = 0;
    int64_t upload = 0, download = 0;
  };
  bool enabled = false;  // "enabled" and "ipspdlimitenabled" both non-zero
  std::vector<Range> ranges;  // one per section, in order

  static TSpeedLimitSettings Parse(std::wstring_view iniText);
  // The first range that holds the address; none when the limits are off or the address is no
  // valid one.
  const Range* Match(std::wstring_view ip) const;
};

// The list columns.
enum SpeedColumn : int { scName, scUpload, scDownload, scUploadLimit, scDownloadLimit, scCount };
std::wstring SpeedCellText(const TSpeedData& r, int column);

class SpeedModel {
 public:
  // The client list: each row with a real MAC gives its name and address. Replaces the names.
  void SetClients(std::vector<std::pair<std::wstring, std::wstring>> names,
                  std::vector<std::pair<std::wstring, std::wstring>> ips);
  // Rebuilds the rows from the speed lines (MAC=upload|download), the standing limits and the
  // temporary limit lines (MAC=upload|download). True when a MAC had no known name (the client
  // list should be fetched again).
  bool Rebuild(const TStringList& speeds, const TSpeedLimitSettings& limits, const TStringList& temporary);
  // Flips the shared direction, then sorts by a column (so the first click sorts ascending).
  void SortBy(int column);

  int RowCount() const noexcept { return static_cast<int>(rows_.size()); }
  const TSpeedData& Row(int index) const { return *rows_.at(static_cast<size_t>(index)); }

 private:
  std::wstring NameOf(std::wstring_view mac, bool& found) const;
  std::wstring IpOf(std::wstring_view mac) const;
  std::vector<std::pair<std::wstring, std::wstring>> names_, ips_;
  std::vector<std::unique_ptr<TSpeedData>> rows_;
  bool sortFlag_ = false;
};

// A choice of the limit dialog: "无限制" is 0, else a non-negative whole number of MB/s; the
// limit in the service's unit, or nothing when the text is no such value.
std::optional<int64_t> ParseLimitChoice(std::wstring_view text);
