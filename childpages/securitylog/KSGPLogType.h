#pragma once
// The security log page's data: every entry the service delivered, keyed by its numeric id, and
// the entries shown for the current type and period, newest first; the event codes the host
// sends and the period rules. Plain C++ without the Windows headers: entries come from outside.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"

class TDataSet;

// Local time of Unix seconds and back; the page gives the machine's conversions, tests fixed ones.
struct TLogClock {
  std::function<TDateTime()> now;                    // local
  std::function<TDateTime(int64_t)> toLocal;         // Unix seconds -> local
  std::function<int64_t(TDateTime)> toUnix;          // local -> Unix seconds
};

class TLogData {
 public:
  int64_t ID = 0;
  std::wstring IDStr;  // the id with at least 8 digits
  std::wstring LogType;
  std::wstring logText;
  int32_t LogStatus = 0;

  int64_t Time() const noexcept { return FTime; }
  void SetTime(int64_t value);
  // "yyyy-mm-dd hh:nn:ss" in local time, formatted once.
  const std::wstring& TimeStr(const TLogClock& clock) const;

 private:
  int64_t FTime = 0;
  mutable std::wstring FTimeStr;
};

inline constexpr std::wstring_view kAllTypes = L"全部类型";
inline constexpr std::wstring_view kHardwareType = L"硬件监控";
inline constexpr std::wstring_view kPeriodToday = L"显示今天数据";
inline constexpr std::wstring_view kPeriodWeek = L"显示七天数据";
inline constexpr std::wstring_view kPeriodHalfMonth = L"显示半月数据";
inline constexpr std::wstring_view kPeriodAll = L"显示所有数据";

// What an event code of the host selects.
struct TLogTypeChoice {
  std::wstring type;
  int days = 0;
};
std::optional<TLogTypeChoice> LogTypeForCode(int code);

// The period list after a type was chosen: "显示所有数据" is offered only for "硬件监控". selected
// is the selected index, moved to the new last item when its item went away.
void AdjustPeriods(std::vector<std::wstring>& periods, int& selected, std::wstring_view type);
// The period item a number of days selects (after the cap of 15 days for other types than
// "硬件监控"): an index into periods.
int PeriodForDays(const std::vector<std::wstring>& periods, std::wstring_view type, int days);

// Unix seconds of local midnight `daysBack` days before today.
int64_t MidnightDaysBack(const TLogClock& clock, int daysBack);
// The first time a period shows; nothing for "显示所有数据".
std::optional<int64_t> PeriodLimit(const TLogClock& clock, std::wstring_view period);
// The age limit of the loads: local midnight 14 days before today.
int64_t LoadLimit(const TLogClock& clock);

class LogModel {
 public:
  explicit LogModel(TLogClock clock) : clock_(std::move(clock)) {}

  // One entry; false (and nothing kept) for an id already present.
  bool Add(int64_t id, std::wstring_view type, std::wstring_view text, int64_t time, int32_t status);
  // Every row of a "GetLog" data set ("id", "type", "logtext", "time", "logstatus"); unreadable
  // rows and duplicates are dropped. The number added.
  int AddRows(TDataSet* data);
  void Clear();
  // The time of the newest entry (highest id), or the load limit when there is none.
  int64_t IncrementalTimeAfter() const;

  // Brings the shown entries up to the filter: rebuilds after a filter change (or when nothing is
  // shown or the newest shown entry is gone), else adds only the newer entries at the top. The
  // walk stops early when active turns false. True when it rebuilt.
  bool UpdateDisplay(std::wstring_view type, std::wstring_view period, const bool& active);

  int Count() const noexcept { return static_cast<int>(all_.size()); }
  int RowCount() const noexcept { return static_cast<int>(shown_.size()); }
  const TLogData& Row(int index) const { return *shown_.at(static_cast<size_t>(index)); }
  std::wstring CellText(int row, int column) const;
  // A row as the save file writes it: time, two spaces, type and detail as delimited text.
  std::wstring SaveLine(int row) const;
  const TLogClock& Clock() const noexcept { return clock_; }

 private:
  void AddShown(std::map<int64_t, std::unique_ptr<TLogData>>::const_iterator from, const bool& active);
  TLogClock clock_;
  std::map<int64_t, std::unique_ptr<TLogData>> all_;
  std::vector<const TLogData*> shown_;
  std::wstring currentType_, currentPeriod_;
  std::optional<int64_t> limit_;
};
