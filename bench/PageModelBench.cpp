// The resource page model with a cafe-sized cloud list: the full rebuild (read of the resource
// table with its derivations, filters, category counts and sort) and one search keystroke (the
// cloud list's filter and the download list's pinyin match), each the median of several runs.
// Prints the figures and a digest of the shown rows; exits non-zero when the rows are wrong.
//   run_page_bench.sh [ROWS] [RUNS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "WorkSpaceModel.h"
#include "WorkSpaceTexts.h"

namespace {

const wchar_t kSyllables[] = L"英雄联盟穿越火线地下城与勇士绝地求生永劫无间魔兽世界剑网梦幻西游逆水寒天涯明月刀原神黑神话悟空"
                             L"崩坏星穹铁道我的植物大战僵尸飞车炫舞糖豆人欢乐斗地主中国象棋麻将";
const wchar_t* const kCategories[] = {L"网络游戏", L"单机游戏", L"网页游戏", L"手机游戏", L"休闲游戏",
                                      L"聊天工具", L"对战平台", L"常用工具", L"棋牌游戏"};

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
      if (i % 100 == 0)
        tasks_.push_back(nlohmann::json::array({1, "任务" + std::to_string(i), 100, 10, 5, "", ""}));
    }
  }
  // The table arrives over the network in the product; it is built before the clock starts.
  void Prepare() { prepared_ = Build(); }
  std::unique_ptr<TDataSet> GetKavoNetResource(const std::wstring&) override {
    return prepared_ ? std::move(prepared_) : Build();
  }
  std::unique_ptr<TDataSet> Build() {
    std::vector<TFieldDef> defs;
    for (const wchar_t* n : {L"Name", L"Category", L"Priority", L"ResSize", L"UpdateTime", L"CreateTime",
                             L"LocalUpDateTime", L"Version", L"DownLoaded", L"LocalVersion", L"ResRootPath", L"Ranking",
                             L"Vitality", L"PublishState", L"Origin", L"KeywordList", L"Reserve5"})
      defs.push_back({n, TFieldType::ftString, 0, {}});
    for (int i : {7, 8, 9, 11, 12, 13, 14}) defs[i].DataType = TFieldType::ftInteger;
    auto ds = std::make_unique<TDataSet>(defs, rows_);
    ds->Open();
    return ds;
  }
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

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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

  std::vector<double> rebuild, keystroke;
  for (int i = 0; i < runs; ++i) {
    services.Prepare();
    const auto t0 = std::chrono::steady_clock::now();
    model.RefreshCloudResData();
    model.RefreshCloudResListView(true);
    const auto t1 = std::chrono::steady_clock::now();
    model.SetSearchText(i % 2 ? L"game1" : L"game12");
    model.RefreshCloudResListView(true);
    model.RefreshDownloadList();
    const auto t2 = std::chrono::steady_clock::now();
    model.SetSearchText(L"");
    model.RefreshCloudResListView(true);
    rebuild.push_back(Ms(t1 - t0));
    keystroke.push_back(Ms(t2 - t1));
  }
  // Digest: every row shown without a search, sorted by cloud update time, newest first.
  const int shown = model.RowCount(TPageList::Cloud);
  bool sorted = true;
  for (int i = 1; i < shown && sorted; ++i)
    sorted = model.CloudRow(i - 1)->UpdateTime >= model.CloudRow(i)->UpdateTime;
  std::wprintf(L"page model, %d cloud rows, median of %d runs\n", rows, runs);
  std::wprintf(L"  full rebuild   %8.2f ms  (goal < 50)\n", Median(rebuild));
  std::wprintf(L"  search keystroke %6.2f ms  (goal < 16)\n", Median(keystroke));
  std::wprintf(L"  rows shown %d, sorted %ls\n", shown, sorted ? L"yes" : L"NO");
  return shown == rows && sorted ? 0 : 1;
}
