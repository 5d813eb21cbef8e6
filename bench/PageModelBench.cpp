// Times the resource page model with a cafe-sized cloud list beside two yardsticks measured in the
// same run on the same table:
//   read    one pass that touches every field the work reads (the table's columns for the rebuild;
//           the rows' keywords and the tasks' spellings for a keystroke), with no filtering,
//           allocation or sorting;
//   plain   the straightforward way: the table read into a std::vector through the fields' own
//           conversions, filtered with std::wstring::find and put in order with std::sort.
// The model's figures are the full rebuild (read of the resource table with its derivations,
// filters, category counts and sort) and one search keystroke (the cloud list's filter and sort
// and the download list's pinyin match).
// Usage: PageModelBench <rows> <runs>
// Output lines: "<figure> <seconds> [key=value ...]", one per run; "error ..." on a wrong result,
// which also makes the exit code non-zero.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "SpellUtils.h"
#include "WorkSpaceModel.h"
#include "WorkSpaceTexts.h"
#include "base/Text.h"

namespace {

const wchar_t kSyllables[] = L"英雄联盟穿越火线地下城与勇士绝地求生永劫无间魔兽世界剑网梦幻西游逆水寒天涯明月刀原神黑神话悟空"
                             L"崩坏星穹铁道我的植物大战僵尸飞车炫舞糖豆人欢乐斗地主中国象棋麻将";
const wchar_t* const kCategories[] = {L"网络游戏", L"单机游戏", L"网页游戏", L"手机游戏", L"休闲游戏",
                                      L"聊天工具", L"对战平台", L"常用工具", L"棋牌游戏"};
const wchar_t* const kColumns[] = {L"Name", L"Category", L"Priority", L"ResSize", L"UpdateTime", L"CreateTime",
                                   L"LocalUpDateTime", L"Version", L"DownLoaded", L"LocalVersion", L"ResRootPath",
                                   L"Ranking", L"Vitality", L"PublishState", L"Origin", L"KeywordList", L"Reserve5"};

struct Lcg {
  std::uint32_t s = 12345;
  std::uint32_t Next() { return s = s * 1664525u + 1013904223u; }
};

class BenchServices : public IWorkSpaceServices {
 public:
  explicit BenchServices(int rows) {
    Lcg r;
    const int syllables = static_cast<int>(wcslen(kSyllables));
    for (int i = 0; i < rows; ++i) {
      std::wstring name;
      const int len = 2 + static_cast<int>(r.Next() % 5);
      for (int k = 0; k < len; ++k) name += kSyllables[r.Next() % syllables];
      name += std::to_wstring(i);
      std::wstring keywords = L"K" + std::to_wstring(r.Next() % 1000) + L"|GAME" + std::to_wstring(i % 97);
      const int downloaded = r.Next() % 3 == 0;
      rows_.push_back({name, kCategories[r.Next() % 9], L"3", std::to_wstring(1000000LL + r.Next()),
                       std::to_wstring(134000000000000000LL + static_cast<long long>(r.Next()) * 1000),
                       std::to_wstring(134000000000000000LL + static_cast<long long>(r.Next()) * 1000), L"0",
                       static_cast<std::int32_t>(r.Next() % 9), downloaded, 1, L"",
                       static_cast<std::int32_t>(r.Next() % 100), static_cast<std::int32_t>(r.Next() % 10000), 1, 0,
                       keywords, L"1"});
      if (i % 100 == 0) {
        taskNames_.push_back(L"任务" + std::to_wstring(i));
        tasks_.push_back(nlohmann::json::array({1, "任务" + std::to_string(i), 100, 10, 5, "", ""}));
      }
    }
  }
  // The table arrives over the network in the product; it is built before the clock starts.
  void Prepare() { prepared_ = Build(); }
  std::unique_ptr<TDataSet> GetKavoNetResource(const std::wstring&) override {
    return prepared_ ? std::move(prepared_) : Build();
  }
  std::unique_ptr<TDataSet> Build() {
    std::vector<TFieldDef> defs;
    for (const wchar_t* n : kColumns) defs.push_back({n, TFieldType::ftString, 0, {}});
    for (int i : {7, 8, 9, 11, 12, 13, 14}) defs[i].DataType = TFieldType::ftInteger;
    auto ds = std::make_unique<TDataSet>(defs, rows_);
    ds->Open();
    return ds;
  }
  const std::vector<std::wstring>& TaskNames() const { return taskNames_; }
  std::wstring GetCatalogNameList() override { return L""; }
  std::unique_ptr<nlohmann::json> ViewerGetServiceGlobalStatus() override { return nullptr; }
  std::unique_ptr<nlohmann::json> ViewerGetDownloadingList() override {
    return std::make_unique<nlohmann::json>(tasks_);
  }
  std::wstring ViewerGetDownLoadSpeed() override { return L"0"; }
  std::wstring ViewerGetDownLoadedSize() override { return L"0"; }
  std::unique_ptr<TDataSet> GetLocalGameDataSet() override { return nullptr; }
  std::unique_ptr<TStringList> GetClientGroupInfo() override { return nullptr; }

 private:
  std::vector<std::vector<TFieldValue>> rows_;
  std::vector<std::wstring> taskNames_;
  nlohmann::json tasks_ = nlohmann::json::array();
  std::unique_ptr<TDataSet> prepared_;
};

class NullView : public IWorkSpaceView {
 public:
  void SetStatusField(int, const std::wstring&) override {}
  void TreeRebuilt() override {}
  void TreeTextsChanged() override {}
  void SelectTreeNode(int, int) override {}
  void ShowTab(TPageList) override {}
  void SetListItemCount(TPageList, int) override {}
  void RepaintList(TPageList) override {}
  std::vector<std::wstring> ColumnCaptions(TPageList) override {
    return {col::Name, col::Category, col::Vitality, col::Size, col::CloudUpdateTime, col::Downloaded, col::From};
  }
  void ShowSortArrow(TPageList, const std::wstring&, bool) override {}
  void InsertColumn(TPageList, int, const std::wstring&, int, TColumnAlign) override {}
  int RemoveColumn(TPageList, const std::wstring&) override { return -1; }
  void SaveSelection(TPageList) override {}
  void RestoreSelection(TPageList) override {}
  void ClearSelection(TPageList) override {}
  void UpdateActions() override {}
  void ClearSearchBox() override {}
  void SetListTimer(bool, unsigned) override {}
  void SetServiceTimer(bool) override {}
};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Keeps a pass's result alive so the compiler cannot drop the pass.
volatile std::uint64_t g_sink;

std::uint64_t TouchText(const std::wstring& s) {
  std::uint64_t sum = s.size();
  for (wchar_t c : s) sum += static_cast<std::uint16_t>(c);
  return sum;
}

// The rebuild's read limit: every value of every column the rebuild reads, row by row through the
// table's cursor, each text read character by character.
std::uint64_t ReadTablePass(TDataSet& ds) {
  std::vector<int> columns;
  for (const wchar_t* n : kColumns) columns.push_back(ds.FindField(n)->Index());
  std::uint64_t sum = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    const std::vector<TFieldValue>& row = ds.CurrentRow();
    for (int c : columns) {
      const auto& v = row[c].Get();
      if (const auto* text = std::get_if<std::wstring>(&v)) sum += TouchText(*text);
      else if (const auto* i32 = std::get_if<std::int32_t>(&v)) sum += static_cast<std::uint32_t>(*i32);
    }
  }
  return sum;
}

// The straightforward rebuild: every row read by name through the fields' conversions into a
// vector, the same derivations, a filter with category counts, and std::sort by cloud update time.
struct PlainList {
  std::vector<TCloudResData> rows;
  std::vector<const TCloudResData*> shown;
  std::map<std::wstring, int> counts;
};

std::int64_t NumberOf(TDataSet& ds, const wchar_t* name) {
  return base::StrToInt64Def(base::Trim(ds.FieldByName(name).AsString()), 0);
}

void SortNewestFirst(std::vector<const TCloudResData*>& shown) {
  std::sort(shown.begin(), shown.end(),
            [](const TCloudResData* a, const TCloudResData* b) { return a->UpdateTime > b->UpdateTime; });
}

void PlainRebuild(TDataSet& ds, PlainList& list) {
  list.rows.clear();
  list.shown.clear();
  list.counts.clear();
  for (ds.First(); !ds.Eof(); ds.Next()) {
    TCloudResData row;
    row.ResName = ds.FieldByName(L"Name").AsString();
    row.CatalogName = ds.FieldByName(L"Category").AsString();
    row.Priority = ds.FieldByName(L"Priority").AsString();
    row.ResSize = NumberOf(ds, L"ResSize");
    row.UpdateTime = NumberOf(ds, L"UpdateTime");
    row.CreateTime = NumberOf(ds, L"CreateTime");
    row.LocalUpdateTime = NumberOf(ds, L"LocalUpDateTime");
    row.Version = ds.FieldByName(L"Version").AsInteger();
    row.Downloaded = ds.FieldByName(L"DownLoaded").AsInteger() != 0;
    row.LocalVersion = ds.FieldByName(L"LocalVersion").AsInteger();
    row.LocalWorkPath = ds.FieldByName(L"ResRootPath").AsString();
    row.Ranking = ds.FieldByName(L"Ranking").AsInteger();
    row.Vitality = ds.FieldByName(L"Vitality").AsInteger();
    row.PublishState = ds.FieldByName(L"PublishState").AsInteger();
    row.Origin = ds.FieldByName(L"Origin").AsInteger();
    row.ResFrom = CloudResFromText(row.PublishState, row.Origin, row.CatalogName);
    row.Keyword = BuildKeyword(ds.FieldByName(L"KeywordList").AsString(), row.ResName);
    row.ResState = CloudResStateOf(row.Downloaded, row.Version, row.LocalVersion, row.LocalUpdateTime,
                                   NumberOf(ds, L"Reserve5"));
    list.rows.push_back(std::move(row));
  }
  for (const TCloudResData& row : list.rows) {
    if (IsHiddenPublishState(row.PublishState) || row.Origin != 0) continue;
    ++list.counts[row.CatalogName];
    list.shown.push_back(&row);
  }
  SortNewestFirst(list.shown);
}

// The straightforward keystroke: the rows whose keywords hold the text, newest first, and the tasks
// whose spellings hold it.
int PlainKeystroke(const PlainList& list, const std::vector<std::wstring>& spellings, const std::wstring& upper,
                   const std::wstring& lower, std::vector<const TCloudResData*>& found) {
  found.clear();
  for (const TCloudResData* row : list.shown)
    if (row->Keyword.find(upper) != std::wstring::npos) found.push_back(row);
  SortNewestFirst(found);
  int tasks = 0;
  for (const std::wstring& s : spellings) tasks += s.find(lower) != std::wstring::npos;
  return tasks;
}

// The keystroke's read limit: every character of every row's keywords and every task's spellings.
std::uint64_t ReadSearchPass(const PlainList& list, const std::vector<std::wstring>& spellings) {
  std::uint64_t sum = 0;
  for (const TCloudResData& row : list.rows) sum += TouchText(row.Keyword);
  for (const std::wstring& s : spellings) sum += TouchText(s);
  return sum;
}

// All spellings of a task name and the name itself, lower-cased: what the download list matches
// (the name alone when the reading table cannot be had).
std::wstring SpellingText(const std::wstring& name) {
  std::wstring all;
  try {
    const TStringList spell = THZSpell::GetSpell(name);
    for (int i = 0; i < spell.Count(); ++i) all += spell[i];
  } catch (const std::exception&) {
    all.clear();
  }
  return base::LowerCase(all + name);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rows = argc > 1 ? _wtoi(argv[1]) : 20000;
  const int runs = std::max(5, argc > 2 ? _wtoi(argv[2]) : 7);
  BenchServices services(rows);
  NullView view;
  TWorkSpaceModel model(view, services);
  model.FirstLoad();
  model.SelectTreeNode(model.Tree().RootOfGroup(tgCloud), -1, false);
  std::vector<std::wstring> spellings;
  for (const std::wstring& name : services.TaskNames()) spellings.push_back(SpellingText(name));

  PlainList plain;
  std::vector<const TCloudResData*> found;
  int failures = 0;
  for (int run = 0; run < runs; ++run) {
    const std::wstring search = run % 2 ? L"game1" : L"game12";
    const std::wstring upper = base::UpperCase(search), lower = base::LowerCase(search);

    services.Prepare();
    Clock::time_point t0 = Clock::now();
    model.RefreshCloudResData();
    model.RefreshCloudResListView(true);
    Clock::time_point t1 = Clock::now();
    model.SetSearchText(search);
    model.RefreshCloudResListView(true);
    model.RefreshDownloadList();
    Clock::time_point t2 = Clock::now();
    const int modelFound = model.RowCount(TPageList::Cloud);
    const int modelTasks = model.RowCount(TPageList::Download);
    model.SetSearchText(L"");
    model.RefreshCloudResListView(true);
    std::printf("model.rebuild %.6f rows=%d run=%d\n", Seconds(t1 - t0), rows, run);
    std::printf("model.keystroke %.6f found=%d tasks=%zu run=%d\n", Seconds(t2 - t1), modelFound,
                spellings.size(), run);

    std::unique_ptr<TDataSet> table = services.Build();
    t0 = Clock::now();
    g_sink = ReadTablePass(*table);
    t1 = Clock::now();
    std::printf("read.rebuild %.6f run=%d\n", Seconds(t1 - t0), run);

    table = services.Build();
    t0 = Clock::now();
    PlainRebuild(*table, plain);
    t1 = Clock::now();
    const int plainTasks = PlainKeystroke(plain, spellings, upper, lower, found);
    t2 = Clock::now();
    std::printf("plain.rebuild %.6f run=%d\n", Seconds(t1 - t0), run);
    std::printf("plain.keystroke %.6f run=%d\n", Seconds(t2 - t1), run);

    t0 = Clock::now();
    g_sink = ReadSearchPass(plain, spellings);
    t1 = Clock::now();
    std::printf("read.keystroke %.6f run=%d\n", Seconds(t1 - t0), run);

    if (modelFound != static_cast<int>(found.size()) || modelTasks != plainTasks) {
      std::printf("error search \"%ls\": the model shows %d rows and %d tasks, the plain filter %zu and %d\n",
                  search.c_str(), modelFound, modelTasks, found.size(), plainTasks);
      ++failures;
    }
  }
  // Without a search every row is shown, sorted by cloud update time, newest first.
  const int shown = model.RowCount(TPageList::Cloud);
  bool sorted = true;
  for (int i = 1; i < shown && sorted; ++i)
    sorted = model.CloudRow(i - 1)->UpdateTime >= model.CloudRow(i)->UpdateTime;
  if (shown != rows || !sorted) {
    std::printf("error the model shows %d of %d rows%s\n", shown, rows, sorted ? "" : ", out of order");
    ++failures;
  }
  std::printf("shown rows=%d\n", shown);
  return failures ? 1 : 0;
}
