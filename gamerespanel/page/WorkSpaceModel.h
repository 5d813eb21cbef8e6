#pragma once
// The workspace page without its windows: row lists, filters, search, sorting, the category
// tree, the refresh routines with their guards, and the timers' decisions. It runs on the
// window thread; the window implements IWorkSpaceView, forwards its timer ticks, messages,
// clicks and row requests here, and draws what the model answers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Publicfun.h"
#include "WorkSpaceRows.h"
#include "WorkSpaceServices.h"
#include "WorkSpaceSort.h"
#include "WorkSpaceTexts.h"
#include "WorkSpaceTree.h"
#include "WorkSpaceView.h"

class TKAVOSerInfo;

// Case-insensitive order of names, as the page's sorted name lists keep them.
struct TNameLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};

class TWorkSpaceModel {
 public:
  // Failed download-list reads after which speed and remaining time stay empty.
  static constexpr int kDownloadErrorLimit = 12;
  // A full reload is due this long after the last one (ms).
  static constexpr std::uint32_t kStaleMs = 300000;
  static constexpr unsigned kListInterval = 5000;
  static constexpr unsigned kHeavyInterval = 10;

  TWorkSpaceModel(IWorkSpaceView& view, IWorkSpaceServices& services);
  ~TWorkSpaceModel();
  TWorkSpaceModel(const TWorkSpaceModel&) = delete;
  TWorkSpaceModel& operator=(const TWorkSpaceModel&) = delete;

  // The 32-bit tick count (GetTickCount by default); tests give their own.
  void SetTickSource(std::function<std::uint32_t()> source) { tick_ = std::move(source); }

  // Timers and messages.
  // tmrStart. The window reads the editor list's columns from the settings afterwards.
  void FirstLoad();
  void OnListTimer();   // tmrRefreshListView
  void OnServiceTimer();  // tmrServiceState
  void StartRefreshTimers(bool immediate);
  void StopRefreshTimers();
  void OnServiceActive(bool active);           // 2202
  void OnStatusChanged(const std::wstring& game);  // 3024, wParam 0 (the list's value "Game")
  void OnRefreshAll();                         // 3024, wParam 1
  void OnRemoveFinished();                     // 3025, wParam 1, after the move queue was told
  void OnSlaveGameListChanged();               // 3028
  // While a delete dialog runs the timers do nothing.
  void SetTimerRefreshDisabled(bool value) { FTimerRefreshDisabled = value; }
  bool TimerRefreshDisabled() const { return FTimerRefreshDisabled; }

  // Tree, search and sorting.
  const TTreeModel& Tree() const { return tree_; }
  TTreeModel& Tree() { return tree_; }
  void SelectTreeNode(int root, int child, bool toggle);
  // The search box's text (trimmed and upper-cased here); the window then refreshes at once.
  void SetSearchText(std::wstring_view text);
  const std::wstring& SearchText() const { return searchText_; }
  // A header click of the cloud, editor, slave or geek list; runs an immediate refresh.
  void SortClick(TPageList list, std::wstring_view caption);
  const TSortState& Sort() const { return sort_; }

  // Refresh routines.
  void RefreshLeftTreeView(bool withCategories);
  void RefreshCategoryTree(bool updateTree);
  void RefreshServiceState();
  void RefreshCloudResData(const std::wstring& name = {});
  void RefreshCloudResCounts();
  void RefreshDownloadList();
  bool RefreshGameEditorData();
  void RefreshCloudResListView(bool rebuild);
  void RefreshGameEditorListView(bool reload);
  void RefreshGeekResListView(bool reload);
  void RefreshSlaveResListView();

  // Rows of the virtual lists; a row outside a list gives nothing (empty text, image -1).
  TPageList ActiveList() const { return activeList_; }
  int RowCount(TPageList list) const;
  std::wstring CellText(TPageList list, int row, std::wstring_view caption);
  int RowImage(TPageList list, int row);
  const TCloudResData* CloudRow(int row);
  const TDownloadTask* DownloadRow(int row) const;
  const TGameRec* EditorRow(int row) const;
  const TGameRec* GeekRow(int row) const;
  const TSrvGameData* SlaveRow(int row) const;
  // True while more than kDownloadErrorLimit list reads in a row have failed.
  bool DownloadReadFailing() const { return FDownloadDataErrorCount > kDownloadErrorLimit; }

  // The list timer's wish after a tick: on with the interval, or off.
  struct TTimerWish {
    bool enabled = false;
    unsigned interval = kListInterval;
  };
  TTimerWish ListTimerWish() const;
  // Whether a full reload is due at tick now (32-bit wrap-around; equal ticks are not stale).
  static bool IsStale(std::uint32_t now, std::uint32_t last);

  // Slave servers (not owned); the page itself adds none.
  void SetSlaveServers(std::vector<TKAVOSerInfo*> servers) { FSlaveServerList = std::move(servers); }

  // State read by the window and tests.
  const std::map<std::wstring, std::unique_ptr<TCloudResData>, TNameLess>& CloudResAllData() const {
    return FCloudResAllData;
  }
  const std::vector<std::wstring>& CloudResCategory() const { return FCloudResCategory; }
  const std::vector<std::wstring>& LocalResCategory() const { return FLocalResCategory; }
  const std::vector<std::unique_ptr<TGameRec>>& GameEditorAllData() const { return FGameEditorAllData; }
  bool Initialed() const { return FInitialed; }
  bool ServiceActived() const { return FServiceActived; }
  bool CloudResNeedRefresh() const { return FCloudResNeedRefresh; }
  int CloudResRefreshCount() const { return FCloudResRefreshCount.load(); }
  std::uint32_t LastRefreshTick() const { return FLastRefreshLeftTreeDataTickcount; }
  int DownloadDataErrorCount() const { return FDownloadDataErrorCount; }
  bool RankingShown() const { return FRankingShown; }
  bool DownloadedColumnShown() const { return FDownloadedColumnShown; }
  const std::wstring& BarName() const { return BarName_; }
  bool ServiceIsStart() const { return ServiceIsStart_; }
  const std::wstring& ggdata() const { return ggdata_; }

 private:
  bool IsResourceTab() const { return activeList_ == TPageList::Cloud || activeList_ == TPageList::Editor; }
  void ListTick();
  void SetListTimerFromWish();
  void RebuildCloudShowData();
  void SortCloudShowData();
  void ApplyCloudColumns();
  void FitSortArrow(TPageList list);
  using TLocalGames = std::map<std::wstring, std::unique_ptr<TLocalGameData>, TNameLess>;
  void GetDownloadedGamesByCloud(TLocalGames& games);
  bool LoadLocalGameData(const TLocalGames& games, std::vector<std::unique_ptr<TGameRec>>& records);
  bool MatchesDownloadSearch(const std::wstring& name);
  const std::wstring& SpellingsOf(const std::wstring& name);
  void WriteCategoryCounts(const std::map<std::wstring, int, TNameLess>& counts);
  void SetDownloadTaskCount(int count);
  std::int64_t NowFileTime() const;

  IWorkSpaceView& view_;
  IWorkSpaceServices& services_;
  std::function<std::uint32_t()> tick_;
  TTreeModel tree_;
  TSortState sort_;
  std::wstring searchText_;
  TPageList activeList_ = TPageList::Download;
  int selRoot_ = -1;   // selected tree node
  int selChild_ = -1;

  std::map<std::wstring, std::unique_ptr<TCloudResData>, TNameLess> FCloudResAllData;
  std::vector<const TCloudResData*> FCloudResShowData;
  bool FMustRefreshShowData = false;
  std::vector<std::wstring> FCloudResCategory;
  std::vector<std::wstring> FSortedResCategory;
  std::vector<std::wstring> FLocalResCategory;
  std::wstring FResCategoryStr;
  std::wstring FCloudResCategoryFilter;
  std::wstring FGamesCategoryFilter;
  std::int64_t FUpdateRecent = 0;
  std::int64_t FNewAddRecent = 0;
  bool FShowNotDownloaded = false;
  bool FRankingShown = false;
  bool FRankingShownToBeChanged = false;
  int FRankingWidth = 68;
  bool FDownloadedColumnShown = true;
  int FDownloadedColumnWidth = 66;
  std::vector<TDownloadTask> FDownloadingList;
  bool FHasDownloadingList = false;
  std::vector<std::wstring> FDownloadingNames;  // sorted with TNameLess
  int FDownloadDataErrorCount = 0;
  std::map<std::wstring, std::unique_ptr<TLocalGameData>, TNameLess> FCloudResDownloadedGames;
  std::vector<std::unique_ptr<TGameRec>> FGameEditorAllData;
  std::map<std::wstring, TGameRec*, TNameLess> FGameEditorAllDataSortedWithName;
  std::vector<const TGameRec*> FGameEditorShowData;
  std::vector<const TGameRec*> FGeekGameShowData;
  std::recursive_mutex FGameEditorDataLock;
  std::vector<TKAVOSerInfo*> FSlaveServerList;
  std::vector<std::unique_ptr<TSrvGameData>> FSlaveResAllData;
  std::vector<const TSrvGameData*> FSlaveResShowData;
  int FCurrentSlaveIndex = -1;
  std::unordered_map<std::wstring, std::wstring> spellCache_;

  bool FSideBarInited = false;
  bool FInitialed = false;
  bool FServiceActived = false;
  bool FTimerRefreshDisabled = false;
  bool FCloudResNeedRefresh = false;
  bool FCloudResRefreshing = false;
  bool FDownloadListViewRefresh = false;
  std::atomic<int> FCloudResRefreshCount{0};
  std::wstring FCloudResRefreshName;
  std::uint32_t FLastRefreshLeftTreeDataTickcount = 0;
  std::wstring BarName_;
  bool ServiceIsStart_ = false;
  std::wstring ggdata_;
  int OldGroupIndex = 0;
  int OldItemIndex = -1;
};

// The query text of the resource table: all rows, or the one row named (quotes doubled); empty
// for a name holding a NUL character, which no resource has.
std::wstring CloudResQuery(const std::wstring& name);
