/*
 * Keeps one record per client, found by its MAC address, and merges into it what the service
 * delivers separately: the client list, who is reporting, stored peaks and current readings. The
 * order matters: MergeClients creates the records the other steps look up, MarkReporting decides
 * whose readings count, and MergePeaks goes before MergeTemperatures, which raises the peaks.
 * Readings are unsigned thousandths, with 0 for none, and become whole numbers only as text.
 * Records are owned by one list, while the MAC index and the shown list point into it.
 */
#include "KSGPHardWareTempreture.h"

#include <algorithm>

#include "base/DataSet.h"
#include "base/IniText.h"
#include "base/StringList.h"
#include "base/Text.h"

// Rounds to the nearest whole number, and an exact half to the even one: 44500 gives 44, 45500
// gives 46, and 44501 gives 45.
std::wstring TemperatureText(uint32_t thousandths) {
  uint32_t whole = thousandths / 1000;
  const uint32_t rest = thousandths % 1000;
  if (rest > 500 || (rest == 500 && (whole & 1) != 0)) ++whole;
  return std::to_wstring(whole);
}

void TMaxTemperatureRecord::RebuildTexts() {
  scpu = TemperatureText(Cpu);
  sgpu = TemperatureText(Gpu);
  shdd = TemperatureText(Hdd);
  smbd = TemperatureText(Mbd);
  scpumax = TemperatureText(cpuMax);
  sgpumax = TemperatureText(gpuMax);
  shddmax = TemperatureText(hddMax);
  smbdmax = TemperatureText(mbdMax);
  sfanspeed = TemperatureText(FanSpeed);
}

uint32_t ColumnReading(const TMaxTemperatureRecord& r, int column) {
  switch (column) {
    case tcCpu: return r.Cpu;
    case tcCpuMax: return r.cpuMax;
    case tcGpu: return r.Gpu;
    case tcGpuMax: return r.gpuMax;
    case tcHdd: return r.Hdd;
    case tcHddMax: return r.hddMax;
    case tcMbd: return r.Mbd;
    case tcMbdMax: return r.mbdMax;
    case tcFan: return r.FanSpeed;
    default: return 0;
  }
}

std::wstring CellText(const TMaxTemperatureRecord& r, int column) {
  if (column == tcClient) return r.computer;
  // The fan text comes from the record and is as fresh as the last RebuildTexts; the temperature
  // columns are formatted from the numbers on the spot.
  if (column == tcFan) return r.sfanspeed;
  if (column > tcClient && column < tcFan) return TemperatureText(ColumnReading(r, column));
  return {};
}

// A peak is held against the same threshold as its current reading, so its cell stays marked after
// the device has cooled down. A threshold of 0 or less turns the alarm off.
bool CellAlarmed(const TMaxTemperatureRecord& r, int column, const TTemperatureSetRecord& set) {
  int32_t alarm;
  switch (column) {
    case tcCpu: case tcCpuMax: alarm = set.cpualarm; break;
    case tcGpu: case tcGpuMax: alarm = set.gpualarm; break;
    case tcHdd: case tcHddMax: alarm = set.hddalarm; break;
    case tcMbd: case tcMbdMax: alarm = set.Mbdalarm; break;
    default: return false;
  }
  // Compared as 64-bit values, so a large unsigned reading does not turn negative. The raw number
  // counts, not the rounded text: 79600 shows as 80 but stays below a threshold of 80000, which
  // 80000 itself reaches.
  return alarm > 0 && static_cast<int64_t>(ColumnReading(r, column)) >= alarm;
}

// Whole degrees are cut off, not rounded: 79999 becomes 79 before the limits are applied.
int ThresholdToDegrees(int32_t thousandths) {
  return std::clamp(thousandths / 1000, kAlarmMinDegrees, kAlarmMaxDegrees);
}

int32_t DegreesToThreshold(int degrees) {
  return std::clamp(degrees, kAlarmMinDegrees, kAlarmMaxDegrees) * 1000;
}

bool ReadTemperatureSet(TDataSet* data, TTemperatureSetRecord& set) {
  if (!data || !data->Active() || data->IsEmpty()) return false;
  data->First();
  // Read into a local first, so a field that throws leaves the caller's thresholds as they were.
  TTemperatureSetRecord read;
  read.cpualarm = data->FieldByName(L"cpualarm").AsInteger();
  read.gpualarm = data->FieldByName(L"gpualarm").AsInteger();
  read.hddalarm = data->FieldByName(L"hddalarm").AsInteger();
  read.Mbdalarm = data->FieldByName(L"mbdalarm").AsInteger();
  set = read;
  return true;
}

// A negative or non-numeric reading is a sensor that could not be read.
uint32_t ParseReading(std::wstring_view text) {
  // Only the first of several readings is used: "x=45000|y=47000" gives 45000. Without a bar the
  // whole text is taken, and without an equals sign the result is 0.
  const std::wstring_view first = text.substr(0, text.find(L'|'));
  const size_t eq = first.find(L'=');
  if (eq == std::wstring_view::npos) return 0;
  const auto value = base::TryStrToInt(base::Trim(first.substr(eq + 1)));
  return value && *value > 0 ? static_cast<uint32_t>(*value) : 0;
}

TMaxTemperatureRecord* TemperatureModel::Find(std::wstring_view mac) const {
  // Keys are in upper case, so the spelling of a MAC address does not matter. The pointer stays
  // valid while the list grows, because the records are allocated one by one.
  const auto it = byMac_.find(base::UpperCase(mac));
  return it == byMac_.end() ? nullptr : it->second;
}

bool TemperatureModel::MergeClients(TDataSet* data, const bool& alive) {
  if (!data || !data->Active()) return false;
  // The flag is a reference and is read again before each row, so the caller can stop the walk
  // halfway. The rows merged by then stay, and the result is still true.
  for (data->First(); !data->Eof() && alive; data->Next()) {
    try {
      std::wstring computer = data->FieldByName(L"computer").AsString();
      // A client without a name gets no record, so its later peaks and readings find nothing to go
      // to.
      if (computer.empty()) continue;
      std::wstring mac = data->FieldByName(L"mac").AsString();
      std::wstring ip = data->FieldByName(L"ip").AsString();
      TMaxTemperatureRecord* r = Find(mac);
      if (!r) {
        auto added = std::make_unique<TMaxTemperatureRecord>();
        r = added.get();
        byMac_[base::UpperCase(mac)] = r;
        records_.push_back(std::move(added));
        r->RebuildTexts();
      }
      // A known client is updated in place and keeps its readings and peaks. The texts are moved
      // here at the end, since the index key above still needs the MAC address.
      r->Ip = std::move(ip);
      r->computer = std::move(computer);
      r->Mac = std::move(mac);
    } catch (const std::exception& e) {
      Log(L"GetClientList row skipped: " + base::AnsiToWide(e.what()));
    }
  }
  return true;
}

void TemperatureModel::MarkReporting(const TStringList& lines) {
  for (int i = 0; i < lines.Count(); ++i) {
    // MergeTemperatures takes readings only from records with Status 1, so this has to run before
    // it.
    if (TMaxTemperatureRecord* r = Find(lines.Names(i))) r->Status = 1;
  }
}

bool TemperatureModel::MergePeaks(TDataSet* data) {
  if (!data || !data->Active()) return false;
  for (data->First(); !data->Eof(); data->Next()) {
    const std::wstring mac = data->FieldByName(L"mac").AsString();
    TMaxTemperatureRecord* r = Find(mac);
    if (!r) {
      Log(L"mac为" + mac + L" 的机器不在列表中");
      continue;
    }
    // Peaks are unsigned on the page; a negative value from the table reads as none.
    auto peak = [&](const wchar_t* name) {
      return static_cast<uint32_t>(std::max<int64_t>(0, data->FieldByName(name).AsLargeInt()));
    };
    // Overwrites the peaks instead of taking the larger value. Run after MergeTemperatures, it
    // would replace a higher current reading by the older one from the table.
    r->cpuMax = peak(L"cpumax");
    r->gpuMax = peak(L"gpumax");
    r->mbdMax = peak(L"mbdmax");
    r->hddMax = peak(L"hddmax");
  }
  return !records_.empty();
}

void TemperatureModel::MergeTemperatures(std::wstring_view iniText, const bool& alive) {
  TStringList lines;
  lines.SetText(iniText);
  IniText ini;
  ini.Parse(lines.Items());
  for (const IniText::Section& section : ini.Sections()) {
    if (!alive) break;
    auto read = [&](std::wstring_view key) -> std::wstring {
      const IniText::Line* line = ini.FindLine(section.name, key);
      return line ? line->value : std::wstring();
    };
    TMaxTemperatureRecord* r = Find(read(L"mac"));
    if (!r) continue;
    // A client enters the shown list with its first section and is not added twice. Those already
    // there keep their place, so the chosen sort order survives a merge; new ones go to the end.
    if (std::find(shown_.begin(), shown_.end(), r) == shown_.end()) shown_.push_back(r);
    // A client that is not reporting gets 0 for its current readings, even if the text still holds
    // old ones. Its peaks stay, as the larger of peak and 0 is the peak.
    const bool reporting = r->Status == 1;
    r->Cpu = reporting ? ParseReading(read(L"cpu")) : 0;
    r->Gpu = reporting ? ParseReading(read(L"gpu")) : 0;
    r->Hdd = reporting ? ParseReading(read(L"hdd")) : 0;
    r->Mbd = reporting ? ParseReading(read(L"mbd")) : 0;
    r->FanSpeed = reporting ? ParseReading(read(L"fanspeed")) : 0;
    // A stored peak of 70000 and a reading of 72500 give a peak of 72500, shown as 72 because an
    // exact half goes to the even number.
    r->cpuMax = std::max(r->cpuMax, r->Cpu);
    r->gpuMax = std::max(r->gpuMax, r->Gpu);
    r->hddMax = std::max(r->hddMax, r->Hdd);
    r->mbdMax = std::max(r->mbdMax, r->Mbd);
    r->RebuildTexts();
  }
}

void TemperatureModel::ClearPeaks(const std::vector<std::wstring>& macs) {
  for (const std::wstring& mac : macs) {
    if (TMaxTemperatureRecord* r = Find(mac)) {
      // The current readings stay, so the next merge raises the peaks from 0 to what is measured
      // then.
      r->cpuMax = r->gpuMax = r->hddMax = r->mbdMax = 0;
      r->RebuildTexts();
    }
  }
}

// Names ascend on the first click and flip on each later one; readings descend first.
void TemperatureModel::SortBy(int column) {
  if (column < tcClient || column >= tcCount) return;
  // One flag serves all columns, so a click on another column takes the direction the last click
  // left behind. A column out of range returns above and does not flip it.
  const bool flag = sortFlag_;
  std::stable_sort(shown_.begin(), shown_.end(), [&](const TMaxTemperatureRecord* a, const TMaxTemperatureRecord* b) {
    if (column == tcClient) {
      const int c = base::CompareText(a->computer, b->computer);
      return flag ? c > 0 : c < 0;
    }
    // Sorts by the raw numbers, so 45400 and 45000 are put in order although both show as 45.
    // Equal readings keep their previous order, as the sort is stable.
    const uint32_t x = ColumnReading(*a, column), y = ColumnReading(*b, column);
    return flag ? x < y : x > y;
  });
  sortFlag_ = !sortFlag_;
}
