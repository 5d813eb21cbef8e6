#pragma once
// The temperature page's data: one record per client keyed by MAC, the rows shown in display
// order, and the steps of a refresh that fold each main-service reply into them. Plain C++
// without the Windows headers: the temperature reply is ini text from outside.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TDataSet;
class TStringList;

// Alarm thresholds, thousandths of a degree Celsius.
struct TTemperatureSetRecord {
  int32_t cpualarm = 0;
  int32_t gpualarm = 0;
  int32_t hddalarm = 0;
  int32_t Mbdalarm = 0;
};

struct TMaxTemperatureRecord {
  uint32_t cpuMax = 0, gpuMax = 0, hddMax = 0, mbdMax = 0;
  uint32_t Cpu = 0, Gpu = 0, Hdd = 0, Mbd = 0;
  uint32_t FanSpeed = 0;
  int32_t Status = 0;
  int32_t TableWorkstation_id = 0;
  std::wstring computer, Mac, Ip;
  std::wstring scpu, sgpu, shdd, smbd, scpumax, sgpumax, shddmax, smbdmax, sfanspeed;

  void RebuildTexts();
};

// A reading in thousandths as whole units, rounded to nearest with ties to even ("80" for 79500).
std::wstring TemperatureText(uint32_t thousandths);

// The ten list columns: the client, then reading and peak of CPU, graphics, disk and board, then the fan.
enum TemperatureColumn : int {
  tcClient, tcCpu, tcCpuMax, tcGpu, tcGpuMax, tcHdd, tcHddMax, tcMbd, tcMbdMax, tcFan, tcCount
};
uint32_t ColumnReading(const TMaxTemperatureRecord& r, int column);
std::wstring CellText(const TMaxTemperatureRecord& r, int column);
// True when a reading column has reached its threshold. A threshold that was never read (0 or
// below) alarms nothing, so an unreachable service does not paint every cell red.
bool CellAlarmed(const TMaxTemperatureRecord& r, int column, const TTemperatureSetRecord& set);

// The threshold dialog works in whole degrees within the range of its edits.
constexpr int kAlarmMinDegrees = 65;
constexpr int kAlarmMaxDegrees = 100;
constexpr int kAlarmDefaultDegrees = 80;
int ThresholdToDegrees(int32_t thousandths);  // integer division, then the edit's range
int32_t DegreesToThreshold(int degrees);      // the edit's range, then thousandths
// Reads "cpualarm", "gpualarm", "hddalarm", "mbdalarm" of the first row; false when the data set
// is missing, closed or empty (the record is then left as it was).
bool ReadTemperatureSet(TDataSet* data, TTemperatureSetRecord& set);

// One reading key of the temperature ini text: "name=value|..." gives value; 0 when unreadable.
uint32_t ParseReading(std::wstring_view text);

class TemperatureModel {
 public:
  using LogSink = std::function<void(const std::wstring&)>;
  explicit TemperatureModel(LogSink log = {}) : log_(std::move(log)) {}

  // Rows with a non-empty "computer" add or update the client of their "mac". Stops when alive
  // turns false. False when the data set is missing or closed.
  bool MergeClients(TDataSet* data, const bool& alive);
  // Each line's name is the MAC of a reporting client.
  void MarkReporting(const TStringList& lines);
  // Copies the peaks of each known MAC; true when the peaks count as fetched.
  bool MergePeaks(TDataSet* data);
  // Folds the ini text of current readings into the records and adds each client found to the
  // shown rows. Stops when alive turns false.
  void MergeTemperatures(std::wstring_view iniText, const bool& alive);
  // Sets the four peaks of the given clients to 0.
  void ClearPeaks(const std::vector<std::wstring>& macs);
  // Sorts the shown rows by a column and flips the shared direction.
  void SortBy(int column);

  TMaxTemperatureRecord* Find(std::wstring_view mac) const;
  int ClientCount() const { return static_cast<int>(records_.size()); }
  int RowCount() const { return static_cast<int>(shown_.size()); }
  const TMaxTemperatureRecord& Row(int index) const { return *shown_.at(static_cast<size_t>(index)); }

 private:
  void Log(const std::wstring& text) const {
    if (log_) log_(text);
  }

  LogSink log_;
  std::vector<std::unique_ptr<TMaxTemperatureRecord>> records_;
  std::unordered_map<std::wstring, TMaxTemperatureRecord*> byMac_;  // upper-cased MAC
  std::vector<TMaxTemperatureRecord*> shown_;
  bool sortFlag_ = false;
};
