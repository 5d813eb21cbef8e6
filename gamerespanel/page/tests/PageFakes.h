#pragma once
// A recording view and scripted services for driving the page model without windows, and the
// resource-table fixture of a small cafe with a fixed clock.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileTimeHelpers.h"
#include "WorkSpaceColumns.h"
#include "WorkSpaceModel.h"
#include "base/DataSet.h"
#include "base/DateTime.h"

namespace pagetest {

// Local noon of 2026-12-18: the page's "now" in every model test.
inline TDateTime FixedNow() { return EncodeDateTime(2026, 12, 18, 12, 0, 0, 0); }
inline TDateTime ClockNow() { return FixedNow(); }

// FILETIME of a local time, as the service sends it.
inline std::int64_t LocalFileTime(TDateTime local) {
  FILETIME ft{};
  LocalDateTimeToFileTime(local, ft);
  return static_cast<std::int64_t>(FileTimeToInt64(ft));
}

struct TColumn {
  std::wstring caption;
  int width;
};

class FakeView : public IWorkSpaceView {
 public:
  FakeView() {
    for (TPageList list : {TPageList::Download, TPageList::Cloud, TPageList::Editor, TPageList::Slave, TPageList::Geek})
      for (const TListColumn& c : DesignColumns(list)) columns[list].push_back({c.Caption, c.Width});
  }
  void SetStatusField(int index, const std::wstring& text) override { status[index] = text; }
  void TreeRebuilt() override { ++treeRebuilds; }
  void TreeTextsChanged() override {}
  void SelectTreeNode(int root, int child) override { selected = {root, child}; }
  void ShowTab(TPageList list) override { tab = list; }
  void SetListItemCount(TPageList list, int count) override { counts[list] = count; }
  void RepaintList(TPageList list) override { ++repaints[list]; }
  std::vector<std::wstring> ColumnCaptions(TPageList list) override {
    std::vector<std::wstring> out;
    for (const TColumn& c : columns[list]) out.push_back(c.caption);
    return out;
  }
  void ShowSortArrow(TPageList list, const std::wstring& caption, bool descending) override {
    arrow[list] = caption + (descending ? L"↓" : L"↑");
  }
  void InsertColumn(TPageList list, int position, const std::wstring& caption, int width, TColumnAlign) override {
    auto& cols = columns[list];
    cols.insert(cols.begin() + std::min<std::size_t>(position, cols.size()), {caption, width});
  }
  int RemoveColumn(TPageList list, const std::wstring& caption) override {
    auto& cols = columns[list];
    for (auto it = cols.begin(); it != cols.end(); ++it)
      if (it->caption == caption) {
        const int width = it->width;
        cols.erase(it);
        return width;
      }
    return -1;
  }
  void SaveSelection(TPageList) override {}
  void RestoreSelection(TPageList) override {}
  void ClearSelection(TPageList list) override { ++clearedSelections[list]; }
  void UpdateActions() override {}
  void ClearSearchBox() override {}
  void SetListTimer(bool enabled, unsigned interval) override {
    listTimerOn = enabled;
    listInterval = interval;
  }
  void SetServiceTimer(bool enabled) override { serviceTimerOn = enabled; }

  std::map<int, std::wstring> status;
  std::map<TPageList, int> counts, repaints, clearedSelections;
  std::map<TPageList, std::vector<TColumn>> columns;
  std::map<TPageList, std::wstring> arrow;
  std::pair<int, int> selected{-1, -1};
  TPageList tab = TPageList::Download;
  int treeRebuilds = 0;
  bool listTimerOn = false, serviceTimerOn = false;
  unsigned listInterval = 0;
};

// One row of the resource table as the fixture writes it.
struct TResRow {
  std::wstring name, category;
  std::int64_t size = 0, updateTime = 0, createTime = 0, localUpdateTime = 0;
  int version = 1, downloaded = 0, localVersion = 1;
  std::wstring path;
  int ranking = 0, vitality = 0, publishState = 1, origin = 0;
  std::wstring keywords, reserve5 = L"0";
};

std::unique_ptr<TDataSet> ResourceTable(const std::vector<TResRow>& rows);

struct TLocalRow {
  int id;
  std::wstring name, category;
  int priority = 3, clickRate = 0, visual = 1;
};
std::unique_ptr<TDataSet> LocalGameTable(const std::vector<TLocalRow>& rows);

// The cafe of the model tests: categories 网络游戏, 单机游戏, 休闲游戏, 工具, 常用工具.
std::vector<TResRow> CafeRows();
std::vector<TLocalRow> CafeLocalGames();

class FakeServices : public IWorkSpaceServices {
 public:
  std::unique_ptr<TDataSet> GetKavoNetResource(const std::wstring& sqlText) override;
  std::wstring GetCatalogNameList() override {
    calls.push_back(L"GetCatalogNameList");
    return catalog;
  }
  std::unique_ptr<nlohmann::json> ViewerGetServiceGlobalStatus() override {
    calls.push_back(L"ViewerGetServiceGlobalStatus");
    return status ? std::make_unique<nlohmann::json>(*status) : nullptr;
  }
  std::unique_ptr<nlohmann::json> ViewerGetDownloadingList() override {
    calls.push_back(L"ViewerGetDownloadingList");
    return tasks ? std::make_unique<nlohmann::json>(*tasks) : nullptr;
  }
  std::wstring ViewerGetDownLoadSpeed() override {
    calls.push_back(L"ViewerGetDownLoadSpeed");
    return speed;
  }
  std::wstring ViewerGetDownLoadedSize() override {
    calls.push_back(L"ViewerGetDownLoadedSize");
    return loaded;
  }
  std::unique_ptr<TDataSet> GetLocalGameDataSet() override {
    calls.push_back(L"GetLocalGameDataSet");
    return localUp ? LocalGameTable(local) : nullptr;
  }
  std::unique_ptr<TStringList> GetClientGroupInfo() override {
    calls.push_back(L"GetClientGroupInfo");
    return std::make_unique<TStringList>();
  }

  int Count(const std::wstring& call) const {
    int n = 0;
    for (const auto& c : calls) n += c.rfind(call, 0) == 0;
    return n;
  }

  std::vector<std::wstring> calls;
  std::vector<TResRow> rows = CafeRows();
  bool resourcesUp = true;
  // Called inside GetKavoNetResource, as a message pumped during a slow reply would run.
  std::function<void()> duringResourceCall;
  // A data set whose reading breaks off after this many rows (-1: none).
  int breakAfterRows = -1;
  std::wstring catalog = L"网络游戏,工具,常用工具,单机游戏,休闲游戏";
  std::optional<nlohmann::json> status = nlohmann::json{{"barname", "示例网吧"}, {"srvstart", true}, {"ggdata", ""}};
  std::optional<nlohmann::json> tasks = nlohmann::json::array();
  std::wstring speed = L"2048", loaded = L"1048576";
  std::vector<TLocalRow> local = CafeLocalGames();
  bool localUp = true;
};

// A model over a fake view and services, with the fixed clock and a settable tick count.
struct ModelFixture {
  ModelFixture();
  ~ModelFixture();
  // Names of the cloud list's rows, top to bottom.
  std::vector<std::wstring> CloudNames();
  std::vector<std::wstring> EditorNames();
  std::wstring RootText(int group);
  std::wstring ChildText(int group, const std::wstring& name);
  void Select(int group, const std::wstring& child = {}, bool toggle = false);

  FakeView view;
  FakeServices services;
  std::uint32_t tick = 1000000;
  TWorkSpaceModel model{view, services};
};

}  // namespace pagetest
