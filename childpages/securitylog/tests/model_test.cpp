/*
 * Checks the rules of the log page's data side without a window or a service: which type an event
 * code selects, which period fits a number of days, and which entries the model shows and in what
 * order. A fixed clock at UTC+8 stands for the machine's, so day limits come out the same wherever
 * the tests run. Tests fill a LogModel through Add or through a data set, call UpdateDisplay with
 * a type, a period and an active flag, and then read the shown rows by index.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "KSGPLogType.h"
#include "base/DataSet.h"

namespace {

constexpr double kUnixEpoch = 25569.0;  // 1970-01-01 as a date-time
constexpr int64_t kOffset = 8 * 3600;   // UTC+8

// Noon-ish on 2026-12-18 in a cafe at UTC+8.
TLogClock FixedClock(TDateTime now = EncodeDateTime(2026, 12, 18, 10, 30, 0, 0)) {
  // The moment is captured by value, so the clock stands still for a whole test. Dates are doubles
  // counting days, and a whole second is not exact in them; toUnix therefore rounds, where plain
  // truncation could come out one second low.
  return {.now = [now] { return now; },
          .toLocal = [](int64_t s) { return kUnixEpoch + static_cast<double>(s + kOffset) / 86400.0; },
          .toUnix = [](TDateTime local) { return std::llround((local - kUnixEpoch) * 86400.0) - kOffset; }};
}

// Takes local cafe time, not UTC: midnight on 2026-12-18 gives 1797552000 - 28800 = 1797523200.
int64_t Unix(int year, int month, int day, int hour, int min) {
  return FixedClock().toUnix(EncodeDateTime(year, month, day, hour, min, 0, 0));
}

// The time column is text, so AddRows has to parse it; a row can therefore carry a time that is no
// number.
std::unique_ptr<TDataSet> LogRows(std::vector<std::vector<TFieldValue>> rows) {
  auto data = std::make_unique<TDataSet>(
      std::vector<TFieldDef>{{L"id", TFieldType::ftLargeint}, {L"type", TFieldType::ftString},
                             {L"logtext", TFieldType::ftString}, {L"time", TFieldType::ftString},
                             {L"logstatus", TFieldType::ftInteger}},
      std::move(rows));
  data->Open();
  return data;
}

std::vector<int64_t> ShownIds(const LogModel& model) {
  std::vector<int64_t> ids;
  for (int i = 0; i < model.RowCount(); ++i) ids.push_back(model.Row(i).ID);
  return ids;
}

// Hardware has 16 days where the others have 15: PeriodForDays turns 16 into the all-data period
// for that type. Code 2411 shows that a number between two known codes is ignored, not rounded
// down to 2410.
TEST(LogCodes, EachCodeSelectsItsTypeAndDays) {
  struct Case {
    int code;
    const wchar_t* type;  // null: ignored
    int days;
  } cases[] = {
      {2410, L"温度监控", 15}, {2420, L"硬件监控", 16}, {2430, L"危险窗口", 15}, {2440, L"危险进程", 15},
      {2450, L"ARP拦截", 15},  {2460, L"驱动拦截", 15}, {2500, nullptr, 0},     {0, nullptr, 0},
      {2411, nullptr, 0},
  };
  for (const Case& c : cases) {
    const auto choice = LogTypeForCode(c.code);
    // An ASSERT, because the lines below dereference choice and would do so on an empty one if the
    // test went on.
    ASSERT_EQ(choice.has_value(), c.type != nullptr) << c.code;
    if (!choice) continue;
    EXPECT_EQ(choice->type, c.type);
    EXPECT_EQ(choice->days, c.days);
  }
}

TEST(LogPeriods, AllDataOnlyForHardwareAndTheDaysChooseThePeriod) {
  std::vector<std::wstring> periods{L"显示今天数据", L"显示七天数据", L"显示半月数据"};
  int selected = 0;
  AdjustPeriods(periods, selected, L"硬件监控");
  ASSERT_EQ(periods.size(), 4u);
  EXPECT_EQ(periods.back(), L"显示所有数据");
  EXPECT_EQ(PeriodForDays(periods, L"硬件监控", 16), 3);
  AdjustPeriods(periods, selected, L"硬件监控");
  EXPECT_EQ(periods.size(), 4u);  // appended once

  // Index 3 is the all-data item, which goes away with the hardware type. The selection has to
  // move with it, or it would point past the three items left.
  selected = 3;
  AdjustPeriods(periods, selected, L"温度监控");
  EXPECT_EQ(periods.size(), 3u);
  EXPECT_EQ(selected, 2);  // the new last item: half a month
  struct Case {
    const wchar_t* type;
    int days;
    int period;
  } cases[] = {{L"温度监控", 16, 2}, {L"温度监控", 15, 2}, {L"温度监控", 7, 1}, {L"温度监控", 3, 0}, {L"全部类型", 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(PeriodForDays(periods, c.type, c.days), c.period) << c.days;
}

// Both spans count today as their first day: seven days reach back 6 to the 12th, half a month
// reaches back 14 to the 4th. The clock's 10:30 is cut to midnight.
TEST(LogPeriods, LimitsAreLocalMidnightsAtUtcPlus8) {
  const TLogClock clock = FixedClock();
  EXPECT_EQ(PeriodLimit(clock, L"显示今天数据"), Unix(2026, 12, 18, 0, 0));
  EXPECT_EQ(PeriodLimit(clock, L"显示今天数据"), 1797552000 - kOffset);  // 2026-12-18 00:00 UTC, 8 h earlier
  EXPECT_EQ(PeriodLimit(clock, L"显示七天数据"), Unix(2026, 12, 12, 0, 0));
  EXPECT_EQ(PeriodLimit(clock, L"显示半月数据"), Unix(2026, 12, 4, 0, 0));
  EXPECT_EQ(PeriodLimit(clock, L"显示所有数据"), std::nullopt);
  EXPECT_EQ(LoadLimit(clock), Unix(2026, 12, 4, 0, 0));
}

TEST(LogModel, FilterByTypeAndPeriodNewestFirst) {
  LogModel model(FixedClock());
  // Ids 1 and 3 spell the type in different case, yet both match the ARP filter below. Id 4 lies
  // exactly on today's midnight and counts as today, while id 3, a minute before it, does not.
  model.Add(1, L"arp拦截", L"old arp", Unix(2026, 12, 1, 9, 0), 1);
  model.Add(2, L"硬件监控", L"old hardware", Unix(2026, 11, 20, 9, 0), 2);
  model.Add(3, L"ARP拦截", L"yesterday", Unix(2026, 12, 17, 23, 59), 1);
  model.Add(4, L"危险进程", L"today", Unix(2026, 12, 18, 0, 0), 0);
  model.Add(5, L"ARP拦截", L"today too", Unix(2026, 12, 18, 9, 0), 1);
  const bool active = true;
  struct Case {
    const wchar_t* type;
    const wchar_t* period;
    std::vector<int64_t> ids;
  } cases[] = {
      {L"全部类型", L"显示今天数据", {5, 4}},
      {L"ARP拦截", L"显示七天数据", {5, 3}},
      {L"全部类型", L"显示半月数据", {5, 4, 3}},
      {L"硬件监控", L"显示半月数据", {}},
      {L"硬件监控", L"显示所有数据", {2}},  // older than 14 days: only here
      {L"ARP拦截", L"显示所有数据", {5, 3, 1}},
  };
  for (const Case& c : cases) {
    // Neighbouring cases differ in type or period, so the filter changes with each call and the
    // list is rebuilt, which the true result reports.
    EXPECT_TRUE(model.UpdateDisplay(c.type, c.period, active));
    EXPECT_EQ(ShownIds(model), c.ids) << c.period;
  }
  EXPECT_EQ(model.Row(0).LogType, L"ARP拦截");
  EXPECT_EQ(model.CellText(0, 0), L"2026-12-18 09:00:00");
}

TEST(LogModel, NumericIdsBeyond32BitsDuplicatesDropped) {
  LogModel model(FixedClock());
  const int64_t now = Unix(2026, 12, 18, 9, 0);
  // As text keys 100000000 sorts before 99999999, and the low 32 bits of the last two collide.
  auto rows = LogRows({{int64_t{99999999}, L"ARP拦截", L"a", std::to_wstring(now), 1},
                       {int64_t{100000000}, L"ARP拦截", L"b", std::to_wstring(now + 1), 1},
                       {int64_t{4294967296 + 7}, L"ARP拦截", L"c", std::to_wstring(now + 2), 1},
                       {int64_t{7}, L"ARP拦截", L"d", std::to_wstring(now + 3), 1},
                       {int64_t{7}, L"ARP拦截", L"dup", std::to_wstring(now + 4), 1},
                       {TFieldValue::Null(), L"ARP拦截", L"no id", std::to_wstring(now), 1},
                       {int64_t{8}, L"ARP拦截", L"bad time", L"soon", 1}});
  // Seven rows go in and five stay: the second row with id 7 and the one without an id are
  // dropped. An unreadable time does not cost a row its place; id 8 is kept with time 0 and shows
  // up because the period has no limit.
  EXPECT_EQ(model.AddRows(rows.get()), 5);
  EXPECT_EQ(model.Count(), 5);
  const bool active = true;
  model.UpdateDisplay(L"全部类型", L"显示所有数据", active);
  EXPECT_EQ(ShownIds(model), (std::vector<int64_t>{4294967303, 100000000, 99999999, 8, 7}));
  // Of two rows with the same id the first one stays.
  EXPECT_EQ(model.Row(4).logText, L"d");
  EXPECT_EQ(model.Row(3).Time(), 0);
  // The incremental fetch starts at the time of the highest id.
  EXPECT_EQ(model.IncrementalTimeAfter(), now + 2);
  EXPECT_EQ(model.Row(0).IDStr, L"4294967303");
  EXPECT_EQ(model.Row(4).IDStr, L"00000007");
}

TEST(LogModel, NewEntriesGoOnTopWithoutARebuild) {
  LogModel model(FixedClock());
  const int64_t now = Unix(2026, 12, 18, 9, 0);
  const bool active = true;
  // With no entries there is no highest id, so the fetch starts at the limit of a full load.
  EXPECT_EQ(model.IncrementalTimeAfter(), LoadLimit(model.Clock()));
  model.Add(10, L"ARP拦截", L"a", now, 1);
  model.Add(11, L"危险进程", L"b", now, 1);
  EXPECT_TRUE(model.UpdateDisplay(L"ARP拦截", L"显示今天数据", active));
  // The address is kept to prove below that existing row objects stay in place when entries are
  // added on top.
  const TLogData* first = &model.Row(0);
  model.Add(12, L"ARP拦截", L"c", now + 5, 1);
  model.Add(13, L"危险进程", L"d", now + 5, 1);
  model.Add(14, L"ARP拦截", L"e", now + 6, 1);
  // False means the filter is the same and the new matches, 12 and 14, were put above the old
  // rows; 13 is of another type and stays out.
  EXPECT_FALSE(model.UpdateDisplay(L"ARP拦截", L"显示今天数据", active));
  EXPECT_EQ(ShownIds(model), (std::vector<int64_t>{14, 12, 10}));
  EXPECT_EQ(&model.Row(2), first);
  // A new filter rebuilds.
  EXPECT_TRUE(model.UpdateDisplay(L"全部类型", L"显示今天数据", active));
  EXPECT_EQ(ShownIds(model), (std::vector<int64_t>{14, 13, 12, 11, 10}));
  model.Clear();
  EXPECT_EQ(model.RowCount(), 0);
  // The filter equals the last one, yet the result is true: after Clear the next display is a
  // rebuild.
  EXPECT_TRUE(model.UpdateDisplay(L"全部类型", L"显示今天数据", active));
}

TEST(LogModel, AnInactivePageStopsTheWalk) {
  LogModel model(FixedClock());
  for (int i = 1; i <= 30; ++i) model.Add(i, L"ARP拦截", L"x", Unix(2026, 12, 18, 9, 0), 1);
  const bool inactive = false;
  model.UpdateDisplay(L"全部类型", L"显示今天数据", inactive);
  // An active page would show 30 rows here. The bound leaves open how many are taken before the
  // flag is looked at.
  EXPECT_LT(model.RowCount(), 10);
}

TEST(LogModel, SaveLineQuotesWhereNeeded) {
  LogModel model(FixedClock());
  model.Add(1, L"危险进程", L"cmd.exe, started", Unix(2026, 12, 18, 9, 5), 2);
  const bool active = true;
  model.UpdateDisplay(L"全部类型", L"显示今天数据", active);
  EXPECT_EQ(model.SaveLine(0), L"2026-12-18 09:05:00  危险进程,\"cmd.exe, started\"");
}

}  // namespace
