/*
 * Keeps log entries in all_, a map ordered by id that owns them, and a filtered view, shown_, that
 * only points into it with the highest id first. AddRows and Add fill the map; UpdateDisplay then
 * brings the view up to date, by a rebuild or by adding at the top. An entry must therefore not
 * leave all_ while shown_ still points to it. The free functions turn event codes, day counts and
 * period names into the filter's values, taking the time from the given TLogClock.
 */
#include "KSGPLogType.h"

#include <algorithm>

#include "base/DataSet.h"
#include "base/StringList.h"
#include "base/Text.h"

namespace {

struct CodeEntry {
  int code;
  const wchar_t* type;
  int days;
};
// The 16 days of the hardware type exceed kMaxDays, so PeriodForDays picks the last period; 15
// picks the half month.
constexpr CodeEntry kCodes[] = {
    {2410, L"温度监控", 15}, {2420, L"硬件监控", 16}, {2430, L"危险窗口", 15},
    {2440, L"危险进程", 15}, {2450, L"ARP拦截", 15}, {2460, L"驱动拦截", 15},
};

// Days before today, which itself counts too: 14 back covers 15 calendar days, 6 back covers 7.
constexpr int kLoadDays = 14;
constexpr int kWeekDays = 6;
constexpr int kMaxDays = 15;
// How many entries the display walk adds between two looks at the page's state.
constexpr int kActiveCheckEvery = 10;

int IndexOf(const std::vector<std::wstring>& items, std::wstring_view text) {
  const auto it = std::find(items.begin(), items.end(), text);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// At least 8 digits, as "%.8d" writes them, over the whole 64-bit id.
std::wstring IdText(int64_t id) {
  // Negating as unsigned keeps the lowest 64-bit value from overflowing. An id of -42 gives
  // "-00000042".
  const uint64_t magnitude = id < 0 ? 0 - static_cast<uint64_t>(id) : static_cast<uint64_t>(id);
  std::wstring digits = std::to_wstring(magnitude);
  if (digits.size() < 8) digits.insert(0, 8 - digits.size(), L'0');
  return id < 0 ? L"-" + digits : digits;
}

}  // namespace

void TLogData::SetTime(int64_t value) {
  if (value == FTime) return;
  FTime = value;
  FTimeStr.clear();
}

const std::wstring& TLogData::TimeStr(const TLogClock& clock) const {
  // An empty string means not formatted yet; SetTime empties it when the time changes.
  if (FTimeStr.empty()) FTimeStr = FormatDateTime(L"yyyy-mm-dd hh:nn:ss", clock.toLocal(FTime));
  return FTimeStr;
}

std::optional<TLogTypeChoice> LogTypeForCode(int code) {
  for (const CodeEntry& e : kCodes)
    if (e.code == code) return TLogTypeChoice{e.type, e.days};
  return std::nullopt;
}

void AdjustPeriods(std::vector<std::wstring>& periods, int& selected, std::wstring_view type) {
  const bool lastIsAll = !periods.empty() && periods.back() == kPeriodAll;
  if (type == kHardwareType) {
    if (!lastIsAll) periods.emplace_back(kPeriodAll);
    return;
  }
  if (!lastIsAll) return;
  // Must be tested before the item is removed. With four periods and index 3 selected, the
  // selection moves to 2; a lower index stays.
  const bool wasSelected = selected == static_cast<int>(periods.size()) - 1;
  periods.pop_back();
  if (wasSelected) selected = static_cast<int>(periods.size()) - 1;
}

int PeriodForDays(const std::vector<std::wstring>& periods, std::wstring_view type, int days) {
  // For 30 days, the hardware type gets the last item, so AdjustPeriods must have run first; other
  // types are cut to 15. Counts other than 7 and 15 up to that cap select today.
  if (days > kMaxDays && type != kHardwareType) days = kMaxDays;
  if (days > kMaxDays) return static_cast<int>(periods.size()) - 1;
  if (days == kMaxDays) return IndexOf(periods, kPeriodHalfMonth);
  if (days == 7) return IndexOf(periods, kPeriodWeek);
  return IndexOf(periods, kPeriodToday);
}

int64_t MidnightDaysBack(const TLogClock& clock, int daysBack) {
  // Cutting off the fraction of the day gives local midnight: 45000.75 with 14 days back becomes
  // 44986.
  const TDateTime midnight = static_cast<double>(static_cast<int64_t>(clock.now())) - daysBack;
  return clock.toUnix(midnight);
}

std::optional<int64_t> PeriodLimit(const TLogClock& clock, std::wstring_view period) {
  if (period == kPeriodAll) return std::nullopt;
  if (period == kPeriodWeek) return MidnightDaysBack(clock, kWeekDays);
  if (period == kPeriodHalfMonth) return MidnightDaysBack(clock, kLoadDays);
  return MidnightDaysBack(clock, 0);
}

int64_t LoadLimit(const TLogClock& clock) { return MidnightDaysBack(clock, kLoadDays); }

bool LogModel::Add(int64_t id, std::wstring_view type, std::wstring_view text, int64_t time, int32_t status) {
  if (all_.count(id)) return false;
  auto entry = std::make_unique<TLogData>();
  entry->ID = id;
  entry->IDStr = IdText(id);
  entry->LogType = base::UpperCase(type);
  entry->logText = std::wstring(text);
  entry->LogStatus = status;
  entry->SetTime(time);
  all_.emplace(id, std::move(entry));
  return true;
}

int LogModel::AddRows(TDataSet* data) {
  if (!data || !data->Active()) return 0;
  int added = 0;
  for (data->First(); !data->Eof(); data->Next()) {
    try {
      const std::optional<int64_t> id = base::TryStrToInt64(base::Trim(data->FieldByName(L"id").AsString()));
      // A row without a numeric id is skipped, while an unreadable time or status becomes 0.
      if (!id) continue;
      const int64_t time = base::StrToInt64Def(base::Trim(data->FieldByName(L"time").AsString()), 0);
      const int32_t status = base::StrToIntDef(base::Trim(data->FieldByName(L"logstatus").AsString()), 0);
      if (Add(*id, data->FieldByName(L"type").AsString(), data->FieldByName(L"logtext").AsString(), time, status)) ++added;
    } catch (const std::exception&) {
      // A row that cannot be read is dropped alone.
    }
  }
  return added;
}

void LogModel::Clear() {
  // The view goes first because it points into all_.
  shown_.clear();
  all_.clear();
}

int64_t LogModel::IncrementalTimeAfter() const {
  return all_.empty() ? LoadLimit(clock_) : all_.rbegin()->second->Time();
}

bool LogModel::UpdateDisplay(std::wstring_view type, std::wstring_view period, const bool& active) {
  limit_ = PeriodLimit(clock_, period);
  if (type != currentType_ || period != currentPeriod_ || shown_.empty()) {
    currentType_ = std::wstring(type);
    currentPeriod_ = std::wstring(period);
  } else {
    // The front of the view has the highest shown id, so only entries after it in the map are
    // looked at.
    const auto newest = all_.find(shown_.front()->ID);
    if (newest != all_.end() && newest->second.get() == shown_.front()) {
      AddShown(std::next(newest), active);
      return false;
    }
  }
  shown_.clear();
  AddShown(all_.begin(), active);
  return true;
}

void LogModel::AddShown(std::map<int64_t, std::unique_ptr<TLogData>>::const_iterator from, const bool& active) {
  const bool anyType = currentType_ == kAllTypes;
  std::vector<const TLogData*> newer;
  int walked = 0;
  for (auto it = from; it != all_.end(); ++it) {
    // What was gathered before the stop is still shown, and the next call with the same filter
    // goes on after it.
    if (++walked % kActiveCheckEvery == 0 && !active) break;
    const TLogData& e = *it->second;
    if (!anyType && !base::SameText(e.LogType, currentType_)) continue;
    if (limit_ && e.Time() < *limit_) continue;
    newer.push_back(&e);
  }
  // The walk runs upwards by id, so its result is inserted reversed: 121 and 125 before a front of
  // 120 give 125, 121, 120.
  shown_.insert(shown_.begin(), newer.rbegin(), newer.rend());
}

std::wstring LogModel::CellText(int row, int column) const {
  // Row throws for an index outside the view; an unknown column just gives an empty text.
  const TLogData& e = Row(row);
  switch (column) {
    case 0: return e.TimeStr(clock_);
    case 1: return e.LogType;
    case 2: return e.logText;
    default: return {};
  }
}

std::wstring LogModel::SaveLine(int row) const {
  const TLogData& e = Row(row);
  TStringList fields;
  fields.SetDelimiter(L',');
  fields.SetQuoteChar(L'"');
  fields.Add(e.LogType);
  fields.Add(e.logText);
  return e.TimeStr(clock_) + L"  " + fields.DelimitedText();
}
