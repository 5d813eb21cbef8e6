/*
 * Checks the temperature model and its formatting and parsing helpers on data built in memory,
 * with no window and no service. Table turns literals into an open data set, and Cafe uses it to
 * give a test a model of three clients, two of them marked as reporting. Clients have to be merged
 * first, because peaks and readings for an unknown MAC are not taken in. Tests then fold in peaks
 * or ini text and read the records back through Find and Row.
 */
#include <gtest/gtest.h>

#include "KSGPHardWareTempreture.h"
#include "base/DataSet.h"
#include "base/StringList.h"

namespace {

// Opens the data set before returning it, because the model treats a closed one as a failed fetch.
// Columns are all declared as strings, whatever the rows hold: the thresholds below are passed as
// text, the peaks as numbers.
std::unique_ptr<TDataSet> Table(std::vector<std::wstring> names, std::vector<std::vector<TFieldValue>> rows) {
  std::vector<TFieldDef> defs;
  for (auto& n : names) defs.push_back({n, TFieldType::ftString});
  auto data = std::make_unique<TDataSet>(std::move(defs), std::move(rows));
  data->Open();
  return data;
}

// Three clients, the first two reporting.
struct Cafe {
  // Declared before the model so that it outlives the sink, which writes to it through this. A
  // copied Cafe would go on logging into the original.
  std::vector<std::wstring> log;
  TemperatureModel model{[this](const std::wstring& s) { log.push_back(s); }};
  bool alive = true;

  Cafe() {
    auto clients = Table({L"mac", L"computer", L"ip"}, {{L"AA-01", L"KF001", L"10.0.0.1"},
                                                         {L"AA-02", L"kf002", L"10.0.0.2"},
                                                         {L"AA-03", L"KF003", L"10.0.0.3"},
                                                         {L"AA-04", L"", L"10.0.0.4"}});
    EXPECT_TRUE(model.MergeClients(clients.get(), alive));
    TStringList status;
    // The lower-case aa-01 has to find the record stored from AA-01, since MACs match without
    // regard to case.
    status.SetText(L"aa-01=1\r\nAA-02=1\r\n");
    model.MarkReporting(status);
  }
};

TEST(TemperatureCells, TextAndAlarmColour) {
  struct Case {
    uint32_t reading;
    int32_t alarm;
    const wchar_t* text;
    bool alarmed;
  } cases[] = {
      {79500, 80000, L"80", false},  // rounds up to the threshold's degree, still below it
      {80000, 80000, L"80", true},
      {80500, 80000, L"80", true},   // ties go to the even degree
      {81500, 80000, L"82", true},
      {79499, 80000, L"79", false},
      {0, 80000, L"0", false},
      {95000, 0, L"95", false},      // thresholds not read yet colour nothing
      {4294967295u, 2147483647, L"4294967", true},
  };
  for (const Case& c : cases) {
    TMaxTemperatureRecord r;
    // Only the number is set and RebuildTexts is not called, so CellText has to format the reading
    // itself instead of relying on the stored strings.
    r.Cpu = c.reading;
    TTemperatureSetRecord set{c.alarm, 0, 0, 0};
    EXPECT_EQ(CellText(r, tcCpu), c.text) << c.reading;
    // The comparison uses the raw thousandths, not the rounded text. The largest reading,
    // 4294967295, would turn into -1 if narrowed to a signed 32-bit value and would then miss its
    // alarm.
    EXPECT_EQ(CellAlarmed(r, tcCpu, set), c.alarmed) << c.reading << " vs " << c.alarm;
  }
}

TEST(TemperatureCells, EachColumnComparesWithItsOwnThreshold) {
  TMaxTemperatureRecord r;
  // All eight values differ and each peak lies 1000 above its reading. A CPU threshold of 71000 is
  // thus reached by the peak alone, one of 70000 by both columns, and the 999000 entries keep the
  // other devices quiet.
  r.Cpu = 70000, r.cpuMax = 71000;
  r.Gpu = 72000, r.gpuMax = 73000;
  r.Hdd = 74000, r.hddMax = 75000;
  r.Mbd = 76000, r.mbdMax = 77000;
  r.FanSpeed = 2400000;
  r.RebuildTexts();
  struct Case {
    TTemperatureSetRecord set;  // one device's threshold at its peak, or at its reading
    int first, last;            // the columns that turn red
  } cases[] = {
      {{71000, 999000, 999000, 999000}, tcCpuMax, tcCpuMax}, {{70000, 999000, 999000, 999000}, tcCpu, tcCpuMax},
      {{999000, 73000, 999000, 999000}, tcGpuMax, tcGpuMax}, {{999000, 72000, 999000, 999000}, tcGpu, tcGpuMax},
      {{999000, 999000, 75000, 999000}, tcHddMax, tcHddMax}, {{999000, 999000, 74000, 999000}, tcHdd, tcHddMax},
      {{999000, 999000, 999000, 77000}, tcMbdMax, tcMbdMax}, {{999000, 999000, 999000, 76000}, tcMbd, tcMbdMax},
  };
  for (const Case& c : cases) {
    for (int column = tcClient; column < tcCount; ++column) {
      // Testing a range works because the enum puts each peak right after its reading, so first to
      // last never spans two devices.
      EXPECT_EQ(CellAlarmed(r, column, c.set), column >= c.first && column <= c.last) << c.first << "/" << column;
    }
  }
  // The fan value of 2400000 is far above every threshold here and still must not alarm, as no
  // threshold belongs to the fan.
  EXPECT_FALSE(CellAlarmed(r, tcFan, {1, 1, 1, 1}));
  EXPECT_EQ(CellText(r, tcFan), L"2400");
  EXPECT_EQ(CellText(r, tcHddMax), L"75");
}

TEST(TemperatureThresholds, DialogDegreesStayInTheEditRange) {
  struct Case {
    int32_t stored;
    int shown;
  } shown[] = {{80000, 80}, {79999, 79}, {65000, 65}, {64999, 65}, {0, 65}, {-5000, 65}, {100999, 100}, {250000, 100}};
  // The division comes before the limits: 64999 becomes 64 and is raised to 65, 100999 becomes 100
  // and fits, 250000 becomes 250 and is cut to 100.
  for (const Case& c : shown) EXPECT_EQ(ThresholdToDegrees(c.stored), c.shown) << c.stored;
  struct Back {
    int degrees;
    int32_t stored;
  } back[] = {{80, 80000}, {64, 65000}, {101, 100000}, {65, 65000}, {100, 100000}};
  // The limits apply on the way back too, so 64 and 101 are stored as 65000 and 100000 instead of
  // simply being multiplied.
  for (const Back& c : back) EXPECT_EQ(DegreesToThreshold(c.degrees), c.stored) << c.degrees;
}

TEST(TemperatureThresholds, ReadByFieldNameNotPosition) {
  // Starts from values that occur nowhere in the table, so a field the read skipped would show.
  TTemperatureSetRecord set{1, 2, 3, 4};
  // The columns are reversed and one is in upper case; a lookup by position would put 84000 into
  // cpualarm.
  auto data = Table({L"MBDALARM", L"hddalarm", L"gpualarm", L"cpualarm"}, {{L"84000", L"83000", L"82000", L"81000"}});
  ASSERT_TRUE(ReadTemperatureSet(data.get(), set));
  EXPECT_EQ(set.cpualarm, 81000);
  EXPECT_EQ(set.gpualarm, 82000);
  EXPECT_EQ(set.hddalarm, 83000);
  EXPECT_EQ(set.Mbdalarm, 84000);

  // Has the columns but no row, which counts as a failed read just like a missing data set.
  auto empty = Table({L"cpualarm", L"gpualarm", L"hddalarm", L"mbdalarm"}, {});
  EXPECT_FALSE(ReadTemperatureSet(empty.get(), set));
  EXPECT_FALSE(ReadTemperatureSet(nullptr, set));
  EXPECT_EQ(set.cpualarm, 81000);  // a failed read keeps the last thresholds
}

TEST(TemperatureIni, ReadingValues) {
  struct Case {
    const wchar_t* text;
    uint32_t value;
  } cases[] = {
      {L"Intel Core i5=45000|0|x", 45000}, {L"cpu=45000", 45000}, {L"gpu= 51000 |y", 51000},
      {L"45000", 0},                        // no name=value pair
      {L"cpu=abc|45000", 0},                // only the first element counts
      {L"cpu=-3000", 0},                    // a negative sensor value is unreadable
      {L"cpu=99999999999", 0}, {L"", 0}, {L"a=b=7", 0},
  };
  // Splitting "a=b=7" at its last equals sign would give 7, where 0 is expected. 99999999999 does
  // not fit 32 bits and must give 0, not a wrapped number.
  for (const Case& c : cases) EXPECT_EQ(ParseReading(c.text), c.value) << c.text;
}

TEST(TemperatureIni, MergeIntoRecords) {
  struct Case {
    const char* name;
    const wchar_t* ini;
    const wchar_t* mac;  // the record to look at
    uint32_t cpu, cpuMax, hdd, fan;
    // A known client gets a row even when it is not reporting or its reading is unreadable; only
    // the unknown MAC leaves the list empty.
    int rows;
  } cases[] = {
      {"reporting client", L"[c1]\r\nmac=AA-01\r\ncpu=x=81000|a\r\nhdd=d=40500|\r\nfanspeed=f=2400000\r\n", L"AA-01",
       81000, 81000, 40500, 2400000, 1},
      {"keys without regard to case", L"[c1]\r\nMAC=aa-01\r\nCPU=x=50000\r\n", L"AA-01", 50000, 60000, 0, 0, 1},
      {"client not reporting shows zeros and keeps peaks", L"[c3]\r\nmac=AA-03\r\ncpu=x=70000\r\n", L"AA-03", 0,
       60000, 0, 0, 1},
      {"MAC not in the client list is ignored", L"[z]\r\nmac=FF-FF\r\ncpu=x=70000\r\n", L"AA-01", 0, 60000, 0, 0, 0},
      {"unreadable reading", L"[c1]\r\nmac=AA-01\r\ncpu=x=hot\r\n", L"AA-01", 0, 60000, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // A fresh model for each case, since rows and peaks would otherwise carry over from the one
    // before.
    Cafe cafe;
    // A starting peak of 60000 shows both directions: a reading of 81000 raises it, while 50000 or
    // 0 must leave it alone.
    for (const wchar_t* mac : {L"AA-01", L"AA-03"}) cafe.model.Find(mac)->cpuMax = 60000;
    cafe.model.MergeTemperatures(c.ini, cafe.alive);
    const TMaxTemperatureRecord* r = cafe.model.Find(c.mac);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->Cpu, c.cpu) << c.name;
    EXPECT_EQ(r->cpuMax, c.cpuMax) << c.name;
    EXPECT_EQ(r->Hdd, c.hdd) << c.name;
    EXPECT_EQ(r->FanSpeed, c.fan) << c.name;
    EXPECT_EQ(cafe.model.RowCount(), c.rows) << c.name;
  }
}

TEST(TemperatureIni, RowsAppearOnceInArrivalOrderAndStopWhenClosed) {
  Cafe cafe;
  const wchar_t* ini = L"[b]\r\nmac=AA-02\r\n[a]\r\nmac=AA-01\r\n";
  cafe.model.MergeTemperatures(ini, cafe.alive);
  // Merging the same text again must refresh the two rows, not add them a second time.
  cafe.model.MergeTemperatures(ini, cafe.alive);
  ASSERT_EQ(cafe.model.RowCount(), 2);
  EXPECT_EQ(cafe.model.Row(0).computer, L"kf002");
  // The section has no cpu key, yet the text is "0" and not the empty default, so the merge has to
  // rebuild the texts as well.
  EXPECT_EQ(cafe.model.Row(0).scpu, L"0");

  Cafe closed;
  // Already false when the merge starts, so not even the first section may be taken in.
  closed.alive = false;
  closed.model.MergeTemperatures(ini, closed.alive);
  EXPECT_EQ(closed.model.RowCount(), 0);
}

TEST(TemperatureClients, MergeAddsUpdatesAndSkipsNamelessRows) {
  Cafe cafe;
  EXPECT_EQ(cafe.model.ClientCount(), 3);
  EXPECT_EQ(cafe.model.Find(L"aa-02")->Status, 1);
  EXPECT_EQ(cafe.model.Find(L"AA-03")->Status, 0);
  EXPECT_EQ(cafe.model.Find(L"AA-04"), nullptr);

  // Both the field names and the MAC differ in case from the first table, and the row must still
  // update the existing record instead of adding a fourth.
  auto moved = Table({L"MAC", L"Computer", L"IP"}, {{L"aa-01", L"KF101", L"10.0.1.1"}});
  ASSERT_TRUE(cafe.model.MergeClients(moved.get(), cafe.alive));
  EXPECT_EQ(cafe.model.ClientCount(), 3);
  const TMaxTemperatureRecord* r = cafe.model.Find(L"AA-01");
  EXPECT_EQ(r->computer, L"KF101");
  EXPECT_EQ(r->Ip, L"10.0.1.1");
  EXPECT_EQ(r->Status, 1);  // a record keeps its state across client-list updates

  EXPECT_FALSE(cafe.model.MergeClients(nullptr, cafe.alive));
}

TEST(TemperaturePeaks, MergeLogsUnknownClientsAndNeedsClients) {
  Cafe cafe;
  // Board comes before disk here, unlike in the record, and the four values differ so that a swap
  // would show.
  auto peaks = Table({L"mac", L"cpumax", L"gpumax", L"mbdmax", L"hddmax"},
                     {{L"AA-02", 91000, 92000, 93000, 94000}, {L"EE-99", 1, 1, 1, 1}});
  // The unknown EE-99 is logged and passed over; it does not make the whole merge count as failed.
  EXPECT_TRUE(cafe.model.MergePeaks(peaks.get()));
  const TMaxTemperatureRecord* r = cafe.model.Find(L"AA-02");
  EXPECT_EQ(r->cpuMax, 91000u);
  EXPECT_EQ(r->gpuMax, 92000u);
  EXPECT_EQ(r->mbdMax, 93000u);
  EXPECT_EQ(r->hddMax, 94000u);
  EXPECT_EQ(cafe.log, std::vector<std::wstring>{L"mac为EE-99 的机器不在列表中"});

  TemperatureModel empty;
  EXPECT_FALSE(empty.MergePeaks(peaks.get()));  // no clients yet: fetch the peaks again later
}

TEST(TemperaturePeaks, ClearResetsOnlyTheChosenClients) {
  Cafe cafe;
  for (const wchar_t* mac : {L"AA-01", L"AA-02"}) {
    TMaxTemperatureRecord* r = cafe.model.Find(mac);
    r->cpuMax = r->gpuMax = r->hddMax = r->mbdMax = 90000;
    r->Cpu = 50000;
    r->RebuildTexts();
  }
  // The lower-case MAC must match, and an unknown one in the list is simply skipped.
  cafe.model.ClearPeaks({L"aa-01", L"unknown"});
  const TMaxTemperatureRecord* cleared = cafe.model.Find(L"AA-01");
  EXPECT_EQ(cleared->cpuMax + cleared->gpuMax + cleared->hddMax + cleared->mbdMax, 0u);
  // The test does not rebuild the texts after clearing, so ClearPeaks has to do it or the list
  // would go on showing 90.
  EXPECT_EQ(cleared->scpumax, L"0");
  EXPECT_EQ(cleared->Cpu, 50000u);
  EXPECT_EQ(cafe.model.Find(L"AA-02")->cpuMax, 90000u);
}

TEST(TemperatureSort, ColumnsAndSharedDirection) {
  Cafe cafe;
  // Leaves CPU readings of 60000, 70000 and 0; the third client is not reporting and has no cpu
  // key.
  cafe.model.MergeTemperatures(
      L"[1]\r\nmac=AA-01\r\ncpu=x=60000\r\n[2]\r\nmac=AA-02\r\ncpu=x=70000\r\n[3]\r\nmac=AA-03\r\n", cafe.alive);
  auto order = [&] {
    std::wstring s;
    for (int i = 0; i < cafe.model.RowCount(); ++i) s += cafe.model.Row(i).computer + L" ";
    return s;
  };
  cafe.model.SortBy(tcCpu);
  EXPECT_EQ(order(), L"kf002 KF001 KF003 ");  // readings descend first
  cafe.model.SortBy(tcCpu);
  EXPECT_EQ(order(), L"KF003 KF001 kf002 ");  // the same column again reverses
  // Two sorts have brought the shared direction back to its start, where names ascend although
  // readings descend. After an odd number of sorts, the first click on the name column would give
  // the reverse order.
  cafe.model.SortBy(tcClient);
  EXPECT_EQ(order(), L"KF001 kf002 KF003 ");  // names without regard to case
  cafe.model.SortBy(tcClient);
  EXPECT_EQ(order(), L"KF003 kf002 KF001 ");
}

}  // namespace
