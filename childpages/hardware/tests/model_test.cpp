/*
 * Checks the client records, their change flags, the shown rows and the HTML export without any
 * window or service. Each data set is built in memory from text cells and handed to the model in
 * the order the page uses: the client list first, then the current parts, then the reference
 * parts, then the show. The Cafe fixture runs that sequence once and leaves three clients for the
 * tests that need a filled model. The export tests feed hand-made records straight to the HTML,
 * encoding and file name functions.
 */
#include <gtest/gtest.h>

#include "HardwareExport.h"
#include "HardwareModel.h"
#include "base/DataSet.h"
#include "base/Utf.h"

namespace {

// Every field is declared as a string, numbers included, so a memory size reaches the model as
// text such as "16384". The data set is opened here because the model refuses a closed one.
std::unique_ptr<TDataSet> Table(std::vector<std::wstring> names, std::vector<std::vector<TFieldValue>> rows) {
  std::vector<TFieldDef> defs;
  for (auto& n : names) defs.push_back({n, TFieldType::ftString});
  auto data = std::make_unique<TDataSet>(std::move(defs), std::move(rows));
  data->Open();
  return data;
}

// The column order fixes the order of the cells in each row literal: MAC, computer name, IP.
std::unique_ptr<TDataSet> Clients(std::vector<std::vector<TFieldValue>> rows) {
  return Table({L"mac", L"computer", L"ip"}, std::move(rows));
}

// Serves for both the current and the reference parts, since both merges read the same fields. The
// last two cells are the size in MB and the memory description.
std::unique_ptr<TDataSet> Parts(std::vector<std::vector<TFieldValue>> rows) {
  return Table({L"mac", L"cpu", L"gpu", L"mbd", L"hdd", L"memory", L"memoryex"}, std::move(rows));
}

// Three clients with the same parts; the reference of AA-02 has another disk and less memory.
struct Cafe {
  HardwareModel model;
  Cafe() {
    // The fourth client has an all-zero MAC and must not become a record; the first test looks it
    // up and expects nothing. The data sets are temporaries that die at the end of each statement,
    // so the model has to keep its own copies of the texts.
    EXPECT_TRUE(model.MergeClients(Clients({{L"AA-01", L"KF001", L"10.0.0.1"},
                                            {L"AA-02", L"KF002", L"10.0.0.2"},
                                            {L"AA-03", L"KF003", L"10.0.0.3"},
                                            {L"00-00-00-00-00-00", L"ghost", L""}})
                                         .get()));
    // Must come after the client list, because only known clients receive parts.
    model.MergeNow(Parts({{L"AA-01", L"i5", L"RTX", L"B660", L"SSD 500G", L"16384", L""},
                          {L"AA-02", L"i5", L"RTX", L"B660", L"SSD 1T", L"16384", L""},
                          {L"AA-03", L"i5", L"RTX", L"B660", L"SSD 500G", L"8192", L"8G DDR4"}})
                         .get());
    // Must come after the current parts, because the flags are the result of comparing the two.
    model.MergeFirst(Parts({{L"aa-01", L"I5", L"rtx", L"B660", L"SSD 500G", L"16384", L""},
                            {L"AA-02", L"i5", L"RTX", L"B660", L"HDD 1T", L"8192", L""},
                            {L"AA-03", L"i5", L"RTX", L"", L"SSD 500G", L"4096", L"8g ddr4"}})
                           .get());
    // Without this call the records exist but RowCount stays 0.
    model.Show();
  }
};

// AA-02 has 16384 MB against a reference of 8192 and another disk, so two flags are set. AA-03 has
// 8192 against 4096, yet its memory counts as unchanged: both sides carry a description, and "8G
// DDR4" equals "8g ddr4" when case is ignored. Its board does count, because B660 stands against
// an empty text.
TEST(HardwareModel, ChangeFlagsCompareWithoutCaseAndMemoryByWhatIsShown) {
  Cafe cafe;
  struct Case {
    const wchar_t* mac;
    bool cpu, memory, gpu, mbd, hdd;
  } cases[] = {
      {L"AA-01", false, false, false, false, false},  // only letter case differs
      {L"AA-02", false, true, false, false, true},    // sizes compare as numbers
      {L"AA-03", false, false, false, true, false},   // description compared, not the size; empty vs text differs
  };
  for (const Case& c : cases) {
    const THardWaredata* r = cafe.model.Find(c.mac);
    ASSERT_NE(r, nullptr) << c.mac;
    EXPECT_EQ(r->cpuchanged, c.cpu) << c.mac;
    EXPECT_EQ(r->memorychanged, c.memory) << c.mac;
    EXPECT_EQ(r->gpuchanged, c.gpu) << c.mac;
    EXPECT_EQ(r->mbdchanged, c.mbd) << c.mac;
    EXPECT_EQ(r->hddchanged, c.hdd) << c.mac;
  }
  // The all-zero MAC of the fixture was skipped by the merge.
  EXPECT_EQ(cafe.model.Find(L"00-00-00-00-00-00"), nullptr);
}

// Sizes are divided by 1024: 8000 MB is 7.8125 GB, shown as 7.8G in the list but written in full
// to the export. A description replaces the size in both places.
TEST(HardwareModel, MemoryTexts) {
  struct Case {
    int64_t mb;
    const wchar_t* ex;
    const wchar_t* shown;
    const wchar_t* exported;
  } cases[] = {
      {8192, L"", L"8G", L"8G"},
      {8000, L"", L"7.8G", L"7.8125G"},
      {0, L"", L"0G", L"0G"},
      {1536, L"", L"1.5G", L"1.5G"},
      {8192, L"8G DDR4 2666", L"8G DDR4 2666", L"8G DDR4 2666"},
  };
  for (const Case& c : cases) {
    THardWaredata r;
    r.Memory = c.mb;
    r.MemoryEx = c.ex;
    EXPECT_EQ(MemoryText(r), c.shown) << c.mb;
    // One group holding one machine is the smallest input that yields a memory cell. The search
    // below compares whole elements, so the cell must be a line of its own in the result.
    const auto lines = BuildHardwareExport(L"", L"", {{{{L"KF", &r}}}});
    const std::wstring memoryCell = std::wstring(L"<td width=\"80\">") + c.exported + L"</td>";
    EXPECT_NE(std::find(lines.begin(), lines.end(), memoryCell), lines.end()) << c.mb;
  }
}

// Four ways to fail or pass the show: AA-01 has nothing but errors and no memory, AA-02 has a
// size, AA-03 has a CPU but no computer name, and AA-04 has empty parts with a memory text that is
// not a number and so counts as 0.
TEST(HardwareModel, UnreadableRecordsAndNamelessClientsAreNotShown) {
  HardwareModel model;
  ASSERT_TRUE(model.MergeClients(Clients({{L"AA-01", L"KF001", L""}, {L"AA-02", L"KF002", L""},
                                          {L"AA-03", L"", L""}, {L"AA-04", L"KF004", L""}})
                                     .get()));
  model.MergeNow(Parts({{L"AA-01", L"WMI ERROR", L"WMI ERROR", L"WMI ERROR", L"WMI ERROR", L"0", L"WMI ERROR"},
                        {L"AA-02", L"WMI ERROR", L"", L"", L"", L"4096", L""},
                        {L"AA-03", L"i5", L"", L"", L"", L"0", L""},
                        {L"AA-04", L"", L"", L"", L"", L"x", L""}})
                       .get());
  model.Show();
  ASSERT_EQ(model.RowCount(), 1);
  EXPECT_EQ(model.RowAt(0).displayName, L"KF002");  // memory alone makes it readable
}

TEST(HardwareModel, ADroppedClientGoesAndAFailedListKeepsTheRows) {
  Cafe cafe;
  ASSERT_EQ(cafe.model.RowCount(), 3);
  // No list at all: nothing is known about who left.
  EXPECT_FALSE(cafe.model.MergeClients(nullptr));
  // A default-constructed data set has not been opened, which must be treated like a missing one
  // and not like an empty list that would drop everybody.
  TDataSet closed;
  EXPECT_FALSE(cafe.model.MergeClients(&closed));
  EXPECT_EQ(cafe.model.Entries().size(), 3u);

  std::vector<std::wstring> removed;
  ASSERT_TRUE(cafe.model.MergeClients(Clients({{L"AA-01", L"KF001", L""}, {L"AA-03", L"KF003", L""}}).get(), &removed));
  // Only the MAC missing from the new list is reported; the two that stay are not.
  EXPECT_EQ(removed, std::vector<std::wstring>{L"AA-02"});
  // Until the next show the row still reads its record.
  ASSERT_EQ(cafe.model.RowCount(), 3);
  // "SSD 1T" is the current disk of AA-02 alone, so finding it proves that the row still holds the
  // removed record. The search runs over all rows and so does not depend on the display order.
  bool seen = false;
  for (int i = 0; i < 3; ++i) seen = seen || cafe.model.CellText(i, hcHdd) == L"SSD 1T";
  EXPECT_TRUE(seen);
  cafe.model.Show();
  EXPECT_EQ(cafe.model.RowCount(), 2);
  for (int i = 0; i < cafe.model.RowCount(); ++i) EXPECT_NE(cafe.model.RowAt(i).name, L"AA-02");
}

// Sorted as plain text the order would be 16G, 32G, 8G, because "1" comes before "8". The expected
// order 8G, 16G, 32G needs a comparison by size.
TEST(HardwareModel, MemoryColumnSortsBySize) {
  HardwareModel model;
  ASSERT_TRUE(model.MergeClients(Clients({{L"A", L"a", L""}, {L"B", L"b", L""}, {L"C", L"c", L""}}).get()));
  model.MergeNow(Parts({{L"A", L"x", L"", L"", L"", L"16384", L""},
                        {L"B", L"x", L"", L"", L"", L"8192", L""},
                        {L"C", L"x", L"", L"", L"", L"32768", L""}})
                       .get());
  model.Show();
  model.SortBy(hcMemory);
  std::vector<std::wstring> order;
  for (int i = 0; i < model.RowCount(); ++i) order.push_back(model.CellText(i, hcMemory));
  EXPECT_EQ(order, (std::vector<std::wstring>{L"8G", L"16G", L"32G"}));
  // The second sort on the same model runs in the other direction, so the largest size comes
  // first.
  model.SortBy(hcMemory);
  EXPECT_EQ(model.CellText(0, hcMemory), L"32G");
}

TEST(HardwareModel, ExportGroupsByCpuBoardAndGraphics) {
  Cafe cafe;
  HardwareModel& model = cafe.model;
  // A client without parts and memory stays out of every group.
  ASSERT_TRUE(model.MergeClients(Clients({{L"AA-01", L"KF001", L""}, {L"AA-02", L"KF002", L""}, {L"AA-03", L"KF003", L""},
                                          {L"AA-04", L"KF004", L""}, {L"AA-05", L"KF005", L""}})
                                     .get()));
  // This data set names AA-04 only. The parts merged earlier for the other clients must survive,
  // or the first group below would lose its key.
  model.MergeNow(Parts({{L"AA-04", L"i7", L"RTX", L"B660", L"", L"0", L""}}).get());
  const std::vector<THwType> groups = model.TypeGroups();
  ASSERT_EQ(groups.size(), 2u);
  // The key joins CPU, board and graphics in that order, while the disk and the memory take no
  // part in it. KF002 therefore shares the group in spite of its 1 TB disk.
  EXPECT_EQ(groups[0].key, L"i5$B660$RTX");
  EXPECT_EQ(groups[0].names, (std::vector<std::wstring>{L"KF001", L"KF002", L"KF003"}));  // disks differ
  EXPECT_EQ(groups[1].names, std::vector<std::wstring>{L"KF004"});
}

TEST(HardwareModel, DetailRowsShowTheReferenceBesideTheCurrentParts) {
  Cafe cafe;
  const THardWaredata& now = *cafe.model.Find(L"AA-02");
  // The reference starts as a copy of the current record, so only the disk and the memory changed
  // below can differ.
  THardWaredata first = now;
  first.Hdd = L"HDD 1T";
  first.Memory = 8192;
  const auto rows = HardwareDetailRows(now, &first);
  ASSERT_EQ(rows.size(), 5u);
  // Rows come in the fixed order CPU, memory, graphics, disk, board, so index 1 is the memory and
  // index 3 the disk.
  EXPECT_EQ(rows[1].name, L"内存");
  EXPECT_EQ(rows[1].reference, L"8G");
  EXPECT_EQ(rows[1].current, L"16G");
  EXPECT_TRUE(rows[1].changed);
  EXPECT_EQ(rows[3].reference, L"HDD 1T");
  EXPECT_TRUE(rows[3].changed);
  EXPECT_FALSE(rows[0].changed);
}

// Covers the cafe name, a machine name and two parts with the characters < > & " and '.
TEST(HardwareExport, EveryInsertedTextIsEscaped) {
  THardWaredata r;
  r.Cpu = L"<script>alert(1)</script>";
  r.Mbd = L"B660 & \"Q\"";
  r.Memory = 8192;
  const auto lines = BuildHardwareExport(L"<img src=x onerror=alert(1)>", L"2026-12-18 10:00:00",
                                         {{{{L"KF'01<", &r}}}});
  // The lines are joined so that one search covers the whole page.
  std::wstring all;
  for (const auto& line : lines) all += line + L"\n";
  EXPECT_EQ(all.find(L"<script>"), std::wstring::npos);
  EXPECT_EQ(all.find(L"<img"), std::wstring::npos);
  EXPECT_NE(all.find(L"&lt;script&gt;alert(1)&lt;/script&gt;"), std::wstring::npos);
  EXPECT_NE(all.find(L"B660 &amp; &quot;Q&quot;"), std::wstring::npos);
  EXPECT_NE(all.find(L"KF&#39;01&lt;"), std::wstring::npos);
  EXPECT_NE(all.find(L"<h3>配置1:(1台)</h3>"), std::wstring::npos);
  EXPECT_NE(all.find(L"charset=gbk"), std::wstring::npos);
}

TEST(HardwareExport, WrittenInCodePage936) {
  // Each line ends in CR LF, the last one included. Both Chinese characters take two bytes, so the
  // first line is four bytes long before its line end.
  const std::string bytes = EncodeHardwareExport({L"网吧", L"ok"});
  // GBK: 网 = CD F8, 吧 = B0 C9.
  EXPECT_EQ(bytes, std::string("\xCD\xF8\xB0\xC9\r\nok\r\n"));
}

TEST(HardwareExport, TheCafeNameCannotLeaveTheFolder) {
  struct Case {
    const wchar_t* cafe;
    const wchar_t* file;
  } cases[] = {
      {L"星海网咖", L"星海网咖配置清单表.html"},
      {L"..\\..\\Windows\\x", L".._.._Windows_x配置清单表.html"},
      {L"C:/temp/a", L"C__temp_a配置清单表.html"},
      {L"a*b?c\"d<e>f|g", L"a_b_c_d_e_f_g配置清单表.html"},
      {L"", L"配置清单表.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(HardwareExportFileName(c.cafe), c.file) << base::WideToUtf8(c.cafe);
}

}  // namespace
