/*
 * Feeds the workspace page: service data is read into owned rows, filtered and sorted into show
 * lists of raw pointers, and served to the view by row number and caption. SelectTreeNode sets the
 * active list and its filters, then OnListTimer does the reading, with large reads put off by one
 * tick. Service messages mostly just arm the timers. Show lists point into the owned rows, so a
 * show list has to be cleared or rebuilt before it is used after its owner changed. FirstLoad must
 * run before a tree selection loads data.
 */
#include "WorkSpaceModel.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "FileHelpers.h"
#include "FileTimeHelpers.h"
#include "LogDebug.h"
#include "ServerInfoHelper.h"
#include "SpellUtils.h"
#include "base/Error.h"
#include "base/Text.h"
#include "base/Utf.h"

namespace {

// FILETIME counts steps of 100 ns, so a minute is 60 * 10,000,000 of them. 1440 of these minutes
// make a day and 168 * 60 make seven days.
constexpr std::int64_t kFileTimePerMinute = 600000000LL;
const wchar_t* const kDefaultCategories[] = {L"网络游戏", L"单机游戏", L"网页游戏", L"手机游戏", L"休闲游戏",
                                             L"聊天工具", L"对战平台", L"常用工具", L"棋牌游戏"};
// The order of the category nodes, not their source: RefreshCategoryTree puts the service's
// categories in this order and appends those not listed here.
const wchar_t* const kSortedCategories[] = {L"网络游戏", L"单机游戏", L"网页游戏", L"手机游戏", L"休闲游戏",
                                            L"游戏中心", L"聊天工具", L"证券工具", L"其他工具", L"输入法"};

// Columns looked up once per data set: a lookup by name compares every column's name.
class TColumns {
 public:
  explicit TColumns(TDataSet& ds) : ds_(ds) {}
  // Compares the pointer and not the text, so a literal in a row loop is found again on the next
  // row. The same text at another address only adds a second entry for the same field. A null
  // result is cached too, and the Field helpers below accept it.
  TField* operator[](const wchar_t* name) {
    for (const auto& [n, f] : found_)
      if (n == name) return f;
    found_.emplace_back(name, ds_.FindField(name));
    return found_.back().second;
  }

 private:
  TDataSet& ds_;
  std::vector<std::pair<const wchar_t*, TField*>> found_;
};

std::wstring FieldText(TField* f) { return f ? f->AsString() : std::wstring(); }

// A text column read in place; other kinds are converted into spare.
std::wstring_view FieldView(TField* f, std::wstring& spare) {
  // The view points into the field's own value or into spare, so it must be used up before the
  // data set moves to another row or spare goes out of scope.
  if (f)
    if (const auto* text = std::get_if<std::wstring>(&f->Value().Get())) return *text;
  spare = FieldText(f);
  return spare;
}

// A missing column and a null value both read as 0. Booleans become 1 or 0, so a flag column such
// as DownLoaded can be tested with != 0 whichever way it is stored.
std::int32_t FieldInt(TField* f) {
  if (!f || f->IsNull()) return 0;
  if (f->DataType() == TFieldType::ftBoolean) return f->AsBoolean() ? 1 : 0;
  return f->AsInteger();
}

// Numbers the service sends as decimal text: 0 when empty or not a number. Read in place: this
// runs several times for each of thousands of rows.
std::int64_t FieldNumberText(TField* f) {
  if (!f) return 0;
  const auto& v = f->Value().Get();
  if (const auto* text = std::get_if<std::wstring>(&v)) {
    // Blanks and control characters are cut by narrowing the view, without a new string: " 42"
    // followed by a line break is parsed as "42".
    std::wstring_view t = *text;
    while (!t.empty() && t.front() <= L' ') t.remove_prefix(1);
    while (!t.empty() && t.back() <= L' ') t.remove_suffix(1);
    return base::TryStrToInt64(t).value_or(0);
  }
  if (const auto* i64 = std::get_if<std::int64_t>(&v)) return *i64;
  if (const auto* i32 = std::get_if<std::int32_t>(&v)) return *i32;
  return base::StrToInt64Def(base::Trim(FieldText(f)), 0);
}

// A string gives its bare content, other kinds their JSON form: the number 5 becomes "5" and null
// becomes "null".
std::wstring JsonText(const nlohmann::json& v) {
  return v.is_string() ? base::Utf8ToWide(v.get<std::string>()) : base::Utf8ToWide(v.dump());
}

std::wstring SizeText(std::int64_t size) { return FormatSize(suAuto, true, size); }

// Runs on every way out of a scope.
template <class F>
struct TFinally {
  // Called from a destructor, which is noexcept, so f must not let an exception out: that would
  // end the program.
  F f;
  ~TFinally() { f(); }
};
template <class F>
TFinally(F) -> TFinally<F>;

}  // namespace

// The UTC FILETIME range of the local calendar day of now; empty when the clock cannot say.
struct TDayRange {
  std::int64_t start = 0, end = 0;
  // The end is excluded, so midnight belongs to the new day alone. The default range 0 to 0
  // contains nothing, so no row counts as updated today when the conversion fails.
  bool Contains(std::int64_t ft) const { return ft >= start && ft < end; }
};
TDayRange LocalToday() {
  // The whole part of a TDateTime is the day. Start and end are converted separately instead of
  // adding 24 hours, so a day on which the local clock changes keeps its real length.
  const TDateTime day = std::floor(Now());
  FILETIME a{}, b{};
  if (!LocalDateTimeToFileTime(day, a) || !LocalDateTimeToFileTime(day + 1.0, b)) return {};
  return {static_cast<std::int64_t>(FileTimeToInt64(a)), static_cast<std::int64_t>(FileTimeToInt64(b))};
}

// Compares character by character after folding, and a name that is the beginning of another sorts
// first: "ab" before "abc". Maps with this order treat names that fold alike as one key, so FNames
// sorted or searched elsewhere must use the same comparer.
bool TNameLess::operator()(const std::wstring& a, const std::wstring& b) const {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const wchar_t x = FoldChar(a[i]), y = FoldChar(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// An empty name asks for the whole table. A NUL in the name gives an empty query, which
// RefreshCloudResData takes as a refusal. Quotes are doubled so the name stays one literal: Bob's
// becomes 'Bob''s'.
std::wstring CloudResQuery(const std::wstring& name) {
  if (name.empty()) return L"select * from KNet";
  if (name.find(L'\0') != std::wstring::npos) return {};
  return L"select * from KNet where Name = '" + base::ReplaceAll(name, L"'", L"''") + L"'";
}

TWorkSpaceModel::TWorkSpaceModel(IWorkSpaceView& view, IWorkSpaceServices& services)
    : view_(view), services_(services), tick_([] { return static_cast<std::uint32_t>(GetTickCount()); }) {
  // These names serve as the cloud categories until RefreshCategoryTree receives a list from the
  // service.
  FCloudResCategory.assign(std::begin(kDefaultCategories), std::end(kDefaultCategories));
  FSortedResCategory.assign(std::begin(kSortedCategories), std::end(kSortedCategories));
}

TWorkSpaceModel::~TWorkSpaceModel() = default;

std::int64_t TWorkSpaceModel::NowFileTime() const {
  FILETIME ft{};
  // 0 means that the time is not known. RefreshCloudResCounts then leaves the count of new
  // resources as it was.
  if (!LocalDateTimeToFileTime(Now(), ft)) return 0;
  return static_cast<std::int64_t>(FileTimeToInt64(ft));
}

// The unsigned difference stays right when the tick counter wraps: last 0xFFFFFFF0 and now 0x10
// give 32 ms. An age of exactly kStaleMs is not stale yet.
bool TWorkSpaceModel::IsStale(std::uint32_t now, std::uint32_t last) {
  return static_cast<std::uint32_t>(now - last) > kStaleMs;
}

// ---- timers and messages ----

void TWorkSpaceModel::FirstLoad() {
  // Set before anything is selected, because SelectTreeNode stops after the tree part while this
  // is false. The current node is then remembered by name, as its indices may mean another node
  // once the tree is rebuilt.
  FSideBarInited = true;
  std::wstring selected;
  if (selRoot_ >= 0 && selRoot_ < static_cast<int>(tree_.Roots().size())) {
    const TTreeNodeData& root = tree_.Roots()[selRoot_];
    selected = TTreeModel::NodeName(selChild_ >= 0 && selChild_ < static_cast<int>(root.Children.size())
                                        ? root.Children[selChild_].Text
                                        : root.Text);
  }
  services_.BeginTick();
  {
    TFinally endTick{[this] { services_.EndTick(); }};
    // The tree is built without categories first and RefreshCategoryTree adds them. The nodes have
    // to exist before the data reads below write their counts into them.
    RefreshLeftTreeView(false);
    RefreshCategoryTree(true);
    RefreshServiceState();
    // Cloud rows come before editor data, because RefreshGameEditorData takes the downloaded games
    // from FCloudResAllData.
    RefreshCloudResData();
    RefreshGameEditorData();
    // While no cloud rows are held the old tick is kept, so an empty result does not put off the
    // next full read.
    if (!FCloudResAllData.empty()) FLastRefreshLeftTreeDataTickcount = tick_();
  }
  // The first root is the fallback when the remembered name is no longer in the tree.
  int root = 0, child = -1;
  for (int r = 0; r < static_cast<int>(tree_.Roots().size()) && !selected.empty(); ++r) {
    const TTreeNodeData& node = tree_.Roots()[r];
    if (base::SameText(TTreeModel::NodeName(node.Text), selected)) {
      root = r, child = -1;
      break;
    }
    const auto it = std::find_if(node.Children.begin(), node.Children.end(), [&](const TTreeNodeData& c) {
      return base::SameText(TTreeModel::NodeName(c.Text), selected);
    });
    if (it != node.Children.end()) {
      root = r, child = static_cast<int>(it - node.Children.begin());
      break;
    }
  }
  // A child is reached through its root, so the group is already current when the child is
  // selected.
  if (child >= 0) SelectTreeNode(root, -1, false);
  SelectTreeNode(root, child, false);
  // From here on OnServiceActive may start the timers; before that it only records the state.
  FInitialed = true;
}

TWorkSpaceModel::TTimerWish TWorkSpaceModel::ListTimerWish() const {
  // A waiting heavy refresh comes first, whichever tab is open. Otherwise the timer keeps running
  // just for the download list of an active service; the other tabs are refreshed on messages and
  // user actions.
  if (FCloudResNeedRefresh) return {true, kHeavyInterval};
  return {FServiceActived && activeList_ == TPageList::Download, kListInterval};
}

void TWorkSpaceModel::SetListTimerFromWish() {
  const TTimerWish wish = ListTimerWish();
  view_.SetListTimer(wish.enabled, wish.interval);
}

void TWorkSpaceModel::OnListTimer() {
  if (FTimerRefreshDisabled) return;
  // The timer rests while the handler works, and the guard below sets it again on each way out,
  // including the early return that schedules the heavy refresh.
  view_.SetListTimer(false, kListInterval);
  TFinally wish{[this] { SetListTimerFromWish(); }};
  const std::uint32_t now = tick_();
  const bool stale = IsStale(now, FLastRefreshLeftTreeDataTickcount);
  // On a tab that IsResourceTab rejects, the notifications stay counted and are taken by a later
  // tick on a resource tab.
  const bool pending = IsResourceTab() && FCloudResRefreshCount.load() > 0;
  // The heavy refresh waits for the next tick, 10 ms later, so the window paints in between.
  if ((stale || pending) && !FCloudResNeedRefresh) {
    FCloudResNeedRefresh = true;
    return;
  }
  // Also when the reason went away meanwhile (another tab was chosen): a flag left set would
  // keep the timer at 10 ms for good.
  FCloudResNeedRefresh = false;
  const TPageList list = activeList_;
  // Rebuilding and sorting move the rows, so the selection is saved before the first change and
  // restored after the last one.
  view_.SaveSelection(list);
  if (list != TPageList::Download) FitSortArrow(list);
  services_.BeginTick();
  {
    TFinally endTick{[this] { services_.EndTick(); }};
    if (stale) {
      RefreshCategoryTree(true);
      RefreshCloudResData();
      RefreshGameEditorData();
      if (!FCloudResAllData.empty()) FLastRefreshLeftTreeDataTickcount = tick_();
    } else if (pending) {
      // Taken before the read, so that a notification arriving meanwhile counts for the next tick.
      const int count = FCloudResRefreshCount.exchange(0);
      // Only the last notified name is stored, so it is enough for exactly one notification: then
      // just that resource is read. With two or more, the empty name reads the whole table.
      RefreshCloudResData(count == 1 ? FCloudResRefreshName : std::wstring());
    }
    // Runs for the other tabs as well: it supplies the download count in the tree, status fields 2
    // to 5 and FDownloadingNames, which RowImage needs for the cloud rows.
    RefreshDownloadList();
    switch (list) {
      case TPageList::Cloud: RefreshCloudResListView(true); break;
      case TPageList::Editor: RefreshGameEditorListView(true); break;
      case TPageList::Slave: RefreshSlaveResListView(); break;
      case TPageList::Geek: RefreshGeekResListView(true); break;
      case TPageList::Download: break;
    }
  }
  view_.RestoreSelection(list);
  view_.UpdateActions();
}

void TWorkSpaceModel::OnServiceTimer() {
  if (FTimerRefreshDisabled) return;
  view_.SetServiceTimer(false);
  services_.BeginTick();
  {
    TFinally endTick{[this] { services_.EndTick(); }};
    RefreshServiceState();
  }
  // StartRefreshTimers arms this timer whatever the service state, so with an inactive service it
  // ticks once and stops here.
  view_.SetServiceTimer(FServiceActived);
}

void TWorkSpaceModel::StartRefreshTimers(bool immediate) {
  // The immediate form does the work inside this call, so whatever the refresh reads, such as
  // filters and search text, must be set before. OnListTimer then arms the list timer by itself.
  if (immediate)
    OnListTimer();
  else
    view_.SetListTimer(true, FCloudResNeedRefresh ? kHeavyInterval : kListInterval);
  view_.SetServiceTimer(true);
}

void TWorkSpaceModel::StopRefreshTimers() {
  view_.SetListTimer(false, kListInterval);
  view_.SetServiceTimer(false);
}

void TWorkSpaceModel::OnServiceActive(bool active) {
  FServiceActived = active;
  if (!active)
    StopRefreshTimers();
  else if (FInitialed)
    StartRefreshTimers(false);
}

void TWorkSpaceModel::OnStatusChanged(const std::wstring& game) {
  if (!game.empty()) {
    // The count tells OnListTimer how much to read; the name matters only while the count is 1. An
    // empty game name just starts the timers.
    ++FCloudResRefreshCount;
    FCloudResRefreshName = game;
  }
  StartRefreshTimers(false);
}

void TWorkSpaceModel::OnRefreshAll() {
  // Not a real number of messages: any value above 1 makes OnListTimer read the whole table
  // instead of one name.
  FCloudResRefreshCount.exchange(2);
  StartRefreshTimers(false);
}

void TWorkSpaceModel::OnRemoveFinished() {
  // The cloud rows are read first, since the editor reload derives the downloaded games from them
  // and old rows could still list the removed one as downloaded.
  RefreshCloudResData();
  RefreshGameEditorListView(true);
  StartRefreshTimers(true);
}

void TWorkSpaceModel::OnSlaveGameListChanged() { StartRefreshTimers(false); }

// ---- tree, search, sorting ----

void TWorkSpaceModel::RefreshLeftTreeView(bool withCategories) {
  Trace(L"RefreshLeftTreeView Enter: %s.", withCategories ? L"True" : L"False");
  tree_.Rebuild(withCategories, FCloudResCategory, FLocalResCategory);
  view_.TreeRebuilt();
  // The rebuilt tree may be shorter. A root index outside it falls back to the first root, and a
  // child index past the end falls back to the root itself.
  if (selRoot_ < 0 || selRoot_ >= static_cast<int>(tree_.Roots().size())) {
    selRoot_ = 0;
    selChild_ = -1;
  } else if (selChild_ >= static_cast<int>(tree_.Roots()[selRoot_].Children.size())) {
    selChild_ = -1;
  }
  view_.SelectTreeNode(selRoot_, selChild_);
  Trace(L"RefreshLeftTreeView Leave.");
}

// A child of -1 means the root itself. Indices outside the tree are ignored before any state
// changes. Selecting a root closes the others, and toggle opens or closes it only when the root
// itself is meant.
void TWorkSpaceModel::SelectTreeNode(int root, int child, bool toggle) {
  auto& roots = tree_.Roots();
  if (root < 0 || root >= static_cast<int>(roots.size())) return;
  if (child >= static_cast<int>(roots[root].Children.size())) return;
  for (int r = 0; r < static_cast<int>(roots.size()); ++r)
    if (r != root && !roots[r].Children.empty()) roots[r].Expanded = false;
  if (toggle && child < 0 && !roots[root].Children.empty()) roots[root].Expanded = !roots[root].Expanded;
  selRoot_ = root;
  selChild_ = child;
  view_.TreeTextsChanged();
  view_.SelectTreeNode(root, child);

  // Until FirstLoad has begun, only the tree's own state is updated: no tab change, no filters and
  // no read.
  if (!FSideBarInited) return;
  const int group = roots[root].Data;
  const int item = child;
  FCloudResCategoryFilter.clear();
  // Child n stands for FCloudResCategory[n], because SetCategoryChildren built the nodes from that
  // list. With the root selected the filter stays empty, which lets every category through.
  const auto cloudFilter = [&] {
    if (item >= 0 && item < static_cast<int>(FCloudResCategory.size()))
      FCloudResCategoryFilter = base::UpperCase(FCloudResCategory[item]);
  };
  TPageList list = activeList_;
  switch (group) {
    case tgDownloading:
      list = TPageList::Download;
      // Fields 0 and 1 hold the row count and total size of the other lists. RefreshDownloadList
      // does not write them, so old numbers would remain.
      view_.SetStatusField(0, L"");
      view_.SetStatusField(1, L"");
      break;
    case tgUpdatedToday:
    case tgNewlyAdded:
    case tgCloud:
    case tgNotDownloaded:
      list = TPageList::Cloud;
      cloudFilter();
      // Used by RebuildCloudShowData as a switch only: not 0 means that the update time must fall
      // on the local calendar day, so the 24 hours taken off here do not set the limit.
      // FNewAddRecent below is a real limit, seven days back.
      FUpdateRecent = group == tgUpdatedToday ? NowFileTime() - 1440 * kFileTimePerMinute : 0;
      FNewAddRecent = group == tgNewlyAdded ? NowFileTime() - 168 * 60 * kFileTimePerMinute : 0;
      FRankingShownToBeChanged = group == tgUpdatedToday || group == tgNewlyAdded;
      FShowNotDownloaded = group == tgNotDownloaded;
      break;
    case tgDownloaded:
      list = TPageList::Editor;
      FGamesCategoryFilter = item >= 0 && item < static_cast<int>(FLocalResCategory.size())
                                 ? base::UpperCase(FLocalResCategory[item])
                                 : std::wstring();
      break;
    case tgSlave:
      list = TPageList::Slave;
      // Selecting the root shows the first server.
      FCurrentSlaveIndex = item < 0 ? 0 : item;
      break;
    case tgGeek:
      list = TPageList::Geek;
      break;
    default:
      break;
  }
  activeList_ = list;
  view_.ShowTab(list);
  // Changing the group or choosing the same node again clears the selected rows; going to another
  // child of the same group keeps them.
  if (group != OldGroupIndex || item == OldItemIndex) view_.ClearSelection(list);
  OldGroupIndex = group;
  OldItemIndex = item;
  // Emptied before the timers start, because the refresh inside StartRefreshTimers already filters
  // by this text.
  searchText_.clear();
  view_.ClearSearchBox();
  StartRefreshTimers(true);
}

// Stores the text only; the rows follow at the next refresh. It is looked up in Keyword exactly as
// stored, so its upper case has to agree with what BuildKeyword produces.
void TWorkSpaceModel::SetSearchText(std::wstring_view text) { searchText_ = base::UpperCase(base::Trim(text)); }

void TWorkSpaceModel::SortClick(TPageList list, std::wstring_view caption) {
  // Download rows keep the order that RefreshDownloadList gives them.
  if (list == TPageList::Download) return;
  sort_.Click(base::Trim(caption));
  view_.ShowSortArrow(list, sort_.Caption(), sort_.Descending());
  StartRefreshTimers(true);
}

void TWorkSpaceModel::FitSortArrow(TPageList list) {
  // One sort_ serves all the sortable lists, so after a tab change its caption may not exist here.
  // It has to be fitted to this list's columns before the rows are compared.
  sort_.FitTo(view_.ColumnCaptions(list));
  view_.ShowSortArrow(list, sort_.Caption(), sort_.Descending());
}

void TWorkSpaceModel::WriteCategoryCounts(const std::map<std::wstring, int, TNameLess>& counts) {
  // Every child is zeroed first, so a category that lost its last row shows 0, not its old count.
  tree_.SetTreeNodeCount(0, L"", L"AllZero");
  for (const auto& [category, count] : counts) tree_.SetTreeNodeCount(count, L"", category);
  view_.TreeTextsChanged();
}

// ---- refresh routines ----

void TWorkSpaceModel::RefreshCategoryTree(bool updateTree) {
  const std::wstring text = services_.GetCatalogNameList();
  // An empty reply keeps the present categories, and a text equal to the last one is not parsed
  // again.
  if (text.empty() || base::SameText(text, FResCategoryStr)) return;
  FResCategoryStr = text;
  TStringList list;
  list.SetDelimiter(L',');
  list.SetQuoteChar(L'"');
  list.SetStrictDelimiter(false);
  list.SetDelimitedText(text);
  std::vector<std::wstring> ordered;
  // The marks make sure that each entry is placed once, and entries without a preferred place
  // follow in the service's order. From X, 单机游戏, 网络游戏 the result is 网络游戏, 单机游戏, X.
  std::vector<bool> taken(list.Count(), false);
  for (const std::wstring& preferred : FSortedResCategory)
    for (int i = 0; i < list.Count(); ++i)
      if (!taken[i] && base::SameText(list[i], preferred)) {
        ordered.push_back(list[i]);
        taken[i] = true;
      }
  for (int i = 0; i < list.Count(); ++i)
    if (!taken[i]) ordered.push_back(list[i]);
  FCloudResCategory = ordered;
  FLocalResCategory = ordered;
  if (updateTree) {
    tree_.SetCategoryChildren(FCloudResCategory);
    view_.TreeRebuilt();
    if (selRoot_ >= 0 && selRoot_ < static_cast<int>(tree_.Roots().size()) &&
        selChild_ >= static_cast<int>(tree_.Roots()[selRoot_].Children.size()))
      selChild_ = -1;
    view_.SelectTreeNode(selRoot_, selChild_);
  }
}

void TWorkSpaceModel::RefreshServiceState() {
  const auto reply = services_.ViewerGetServiceGlobalStatus();
  // The members are read in a fixed order and reading stops at the first one that is missing, so
  // the later fields keep their previous values. A srvstart that is not a boolean counts as not
  // started.
  if (!reply || !reply->is_object()) return;
  const auto barname = reply->find("barname");
  if (barname == reply->end()) return;
  BarName_ = JsonText(*barname);
  const auto srvstart = reply->find("srvstart");
  if (srvstart == reply->end()) return;
  ServiceIsStart_ = srvstart->is_boolean() && srvstart->get<bool>();
  const auto gg = reply->find("ggdata");
  if (gg == reply->end()) return;
  ggdata_ = JsonText(*gg);
}

void TWorkSpaceModel::RefreshCloudResData(const std::wstring& name) {
  // A call made while a read is under way returns without reading; the guard frees the flag on
  // each later return and on exceptions.
  if (FCloudResRefreshing) return;
  FCloudResRefreshing = true;
  TFinally clear{[this] { FCloudResRefreshing = false; }};
  const std::wstring query = CloudResQuery(name);
  if (query.empty()) {
    Trace2File(L"RefreshCloudResData: a resource name with a NUL character is not queried.");
    return;
  }
  std::unique_ptr<TDataSet> ds = services_.GetKavoNetResource(query);
  if (!ds) return;
  // Rows are read aside and take the place of the old ones only when the whole table was read:
  // a read that breaks off keeps the previous rows.
  std::map<std::wstring, std::unique_ptr<TCloudResData>, TNameLess> rows;
  try {
    if (!ds->Active()) ds->Open();
    ds->First();
  } catch (const std::exception& e) {
    Trace2File(L"TCloudResData Next Exception: %s.", base::ExceptionMessage(e));
    return;
  }
  TColumns cols(*ds);
  while (!ds->Eof()) {
    try {
      auto row = std::make_unique<TCloudResData>();
      row->ResName = FieldText(cols[L"Name"]);
      row->CatalogName = FieldText(cols[L"Category"]);
      row->Priority = FieldText(cols[L"Priority"]);
      row->ResSize = FieldNumberText(cols[L"ResSize"]);
      row->UpdateTime = FieldNumberText(cols[L"UpdateTime"]);
      row->CreateTime = FieldNumberText(cols[L"CreateTime"]);
      row->LocalUpdateTime = FieldNumberText(cols[L"LocalUpDateTime"]);
      row->Version = FieldInt(cols[L"Version"]);
      row->Downloaded = FieldInt(cols[L"DownLoaded"]) != 0;
      row->LocalVersion = FieldInt(cols[L"LocalVersion"]);
      row->LocalWorkPath = FieldText(cols[L"ResRootPath"]);
      row->Ranking = FieldInt(cols[L"Ranking"]);
      row->Vitality = FieldInt(cols[L"Vitality"]);
      row->PublishState = FieldInt(cols[L"PublishState"]);
      row->Origin = FieldInt(cols[L"Origin"]);
      row->ResFrom = CloudResFromText(row->PublishState, row->Origin, row->CatalogName);
      std::wstring spare;
      row->Keyword = BuildKeyword(FieldView(cols[L"KeywordList"], spare), row->ResName);
      row->ResState = CloudResStateOf(row->Downloaded, row->Version, row->LocalVersion, row->LocalUpdateTime,
                                      FieldNumberText(cols[L"Reserve5"]));
      // The key is a copy of its own, because the row is handed over in the same call and keeps
      // its name. If two rows have names that fold alike, emplace keeps the first.
      std::wstring key = row->ResName;
      rows.emplace(std::move(key), std::move(row));
    } catch (const std::exception& e) {
      Trace2File(L"TCloudResData Read Exception: %s.", base::ExceptionMessage(e));
    }
    // Kept apart from the row's try block, so a row that cannot be read is still stepped over and
    // not read again without end.
    try {
      ds->Next();
    } catch (const std::exception& e) {
      Trace2File(L"TCloudResData Next Exception: %s.", base::ExceptionMessage(e));
      return;
    }
  }
  // cols refers to this data set and its fields, so it must not be used after this point.
  ds.reset();
  if (name.empty()) {
    FCloudResAllData = std::move(rows);
  } else {
    // Erased first, so a resource that the query no longer finds disappears instead of keeping its
    // old row.
    FCloudResAllData.erase(name);
    for (auto& [key, row] : rows) FCloudResAllData[key] = std::move(row);
  }
  // The show list points into the rows just replaced; it is rebuilt on the next request.
  FCloudResShowData.clear();
  FMustRefreshShowData = true;
  RefreshCloudResCounts();
}

void TWorkSpaceModel::RefreshCloudResCounts() {
  const TDayRange today = LocalToday();
  const std::int64_t now = NowFileTime();
  const std::int64_t recent = now != 0 ? now - 168 * 60 * kFileTimePerMinute : 0;
  int updated = 0, added = 0, notDownloaded = 0, all = 0;
  for (const auto& [key, row] : FCloudResAllData) {
    // The same test as in RebuildCloudShowData; the two must stay alike, or the tree would
    // announce rows that the list does not show.
    if (IsHiddenPublishState(row->PublishState) || row->Origin != 0) continue;
    if (today.Contains(row->UpdateTime)) ++updated;
    if (now != 0 && row->CreateTime > recent) ++added;
    if (!row->Downloaded) ++notDownloaded;
    ++all;
  }
  tree_.SetTreeNodeCount(updated, TTreeModel::kUpdatedToday, L"");
  if (now != 0) tree_.SetTreeNodeCount(added, TTreeModel::kNewlyAdded, L"");
  tree_.SetTreeNodeCount(all, TTreeModel::kCloud, L"");
  tree_.SetTreeNodeCount(notDownloaded, TTreeModel::kNotDownloaded, L"");
  view_.TreeTextsChanged();
}

void TWorkSpaceModel::SetDownloadTaskCount(int count) {
  view_.SetStatusField(2, std::to_wstring(count));
  tree_.SetTreeNodeCount(count, TTreeModel::kDownloading, L"");
  view_.TreeTextsChanged();
}

const std::wstring& TWorkSpaceModel::SpellingsOf(const std::wstring& name) {
  auto it = spellCache_.find(name);
  // Spellings are worked out once per name. When GetSpell fails, the name alone is cached, so the
  // search still finds the name itself and the failing call is not repeated.
  if (it != spellCache_.end()) return it->second;
  std::wstring all;
  try {
    const TStringList spell = THZSpell::GetSpell(name);
    for (int i = 0; i < spell.Count(); ++i) all += spell[i];
  } catch (const std::exception& e) {
    Trace2File(L"GetSpell: %s", base::ExceptionMessage(e));
  }
  all += name;
  return spellCache_.emplace(name, base::LowerCase(all)).first->second;
}

// The cloud row's Keyword is preferred and takes the upper-case search text as it is. Names
// without a cloud row use SpellingsOf, whose text is in lower case, hence the conversion. The
// slave list filters through this method too.
bool TWorkSpaceModel::MatchesDownloadSearch(const std::wstring& name) {
  if (searchText_.empty()) return true;
  const auto row = FCloudResAllData.find(name);
  if (row != FCloudResAllData.end()) return row->second->Keyword.find(searchText_) != std::wstring::npos;
  return SpellingsOf(name).find(base::LowerCase(searchText_)) != std::wstring::npos;
}

void TWorkSpaceModel::RefreshDownloadList() {
  if (FDownloadListViewRefresh) return;
  FDownloadListViewRefresh = true;
  TFinally clear{[this] { FDownloadListViewRefresh = false; }};
  const auto reply = services_.ViewerGetDownloadingList();
  // No reply is a failed read, unlike a JSON null, which is a valid answer for no tasks. The old
  // rows stay. The first kDownloadErrorLimit failures in a row change nothing on screen, the next
  // one repaints the list once, and from then on the speed shows 0.
  if (!reply) {
    ++FDownloadDataErrorCount;
    if (FDownloadDataErrorCount > kDownloadErrorLimit) {
      if (FDownloadDataErrorCount == kDownloadErrorLimit + 1) view_.RepaintList(TPageList::Download);
      view_.SetStatusField(4, L"0 KB/S");
    }
    return;
  }
  FDownloadDataErrorCount = 0;
  FDownloadingList.clear();
  FDownloadingNames.clear();
  FHasDownloadingList = false;
  if (reply->is_null() || !reply->is_array()) {
    if (!reply->is_null()) Trace2File(L"RefreshDownloadList: the task list is no array.");
    view_.SetStatusField(2, L"0");
    view_.SetStatusField(3, L"0");
    tree_.SetTreeNodeCount(0, TTreeModel::kDownloading, L"");
    view_.TreeTextsChanged();
  } else {
    FHasDownloadingList = true;
    std::vector<TDownloadTask> active, others;
    int all = 0;
    for (const nlohmann::json& entry : *reply) {
      std::optional<TDownloadTask> task = ReadDownloadTask(entry);
      if (!task) {
        Trace2File(L"RefreshDownloadList: a task entry is skipped: %s", base::Utf8ToWide(entry.dump()));
        continue;
      }
      ++all;
      // Counted and named before the search filter, so a search changes neither the number in the
      // tree nor the downloading mark that RowImage gives cloud rows.
      FDownloadingNames.push_back(task->Name);
      if (!MatchesDownloadSearch(task->Name)) continue;
      (task->State == 1 || task->State == 5 ? active : others).push_back(std::move(*task));
    }
    // RowImage runs a binary search on these names with the same comparer, which works only on a
    // list sorted this way.
    std::sort(FDownloadingNames.begin(), FDownloadingNames.end(), TNameLess());
    const int downloading = static_cast<int>(active.size());
    // Tasks in state 1 or 5 go to the top, and the others follow; within both parts the service's
    // order is kept.
    FDownloadingList = std::move(active);
    for (TDownloadTask& t : others) FDownloadingList.push_back(std::move(t));
    SetDownloadTaskCount(all);
    view_.SetStatusField(3, std::to_wstring(downloading));
  }
  const std::wstring speed = services_.ViewerGetDownLoadSpeed();
  view_.SetStatusField(4, speed.empty() ? std::wstring(L"0 KB/S")
                                        : FormatSize(suKB, true, base::StrToInt64Def(base::Trim(speed), 0)) + L"/S");
  const std::wstring loaded = services_.ViewerGetDownLoadedSize();
  view_.SetStatusField(5, SizeText(loaded.empty() ? 0 : base::StrToInt64Def(base::Trim(loaded), 0)));
  if (!FHasDownloadingList) {
    view_.SetListItemCount(TPageList::Download, 0);
  } else {
    view_.SetListItemCount(TPageList::Download, static_cast<int>(FDownloadingList.size()));
  }
}

void TWorkSpaceModel::GetDownloadedGamesByCloud(TLocalGames& games) {
  Trace(L"GetDownloadedGamesByCloud Enter.");
  for (const auto& [key, row] : FCloudResAllData) {
    if (!row->Downloaded) continue;
    try {
      // The values are copied, not pointed to: RefreshCloudResData may replace the cloud rows
      // while editor records still use this data.
      auto game = std::make_unique<TLocalGameData>();
      game->Name = row->ResName;
      game->CatalogName = row->CatalogName;
      game->LocalPath = row->LocalWorkPath;
      game->Size = row->ResSize;
      game->CloudUpdateTime = row->UpdateTime;
      game->UpdateTime = row->LocalUpdateTime;
      game->Vitality = row->Vitality;
      game->ResState = row->ResState;
      games.emplace(key, std::move(game));
    } catch (const std::exception&) {
      Trace(L"FCloudResDownloadedGames Read Error");
    }
  }
  Trace(L"GetDownloadedGamesByCloud Leave.");
}

bool TWorkSpaceModel::LoadLocalGameData(const TLocalGames& games, std::vector<std::unique_ptr<TGameRec>>& records) {
  std::unique_ptr<TDataSet> ds = services_.GetLocalGameDataSet();
  if (!ds) return false;
  try {
    if (!ds->Active()) ds->Open();
    TColumns cols(*ds);
    // Two levels of failure: a row that throws is skipped, while a failing Open, First or Next
    // returns false, and RefreshGameEditorData then keeps its old data.
    for (ds->First(); !ds->Eof(); ds->Next()) {
      try {
        const std::int32_t id = FieldInt(cols[L"ID"]);
        const std::wstring name = FieldText(cols[L"Name"]);
        if (id <= 0 || name.empty()) continue;
        // Joins the two sources by name: an installed game without a downloaded cloud row gets no
        // record.
        const auto local = games.find(name);
        if (local == games.end()) continue;
        auto rec = std::make_unique<TGameRec>();
        rec->ID = static_cast<std::uint32_t>(id);
        rec->Name = name;
        rec->SetOrigin(FieldInt(cols[L"Origin"]));
        rec->SetExeFile(FieldText(cols[L"StartFile"]));
        rec->SetPublishState(static_cast<std::uint32_t>(FieldInt(cols[L"PublishState"])));
        rec->Keyword = BuildKeyword(FieldText(cols[L"KeywordList"]), name);
        // A plain pointer to an object owned by games. Moving the map later moves only the owning
        // pointers, not the objects, so Context stays valid as long as the map's entries live.
        rec->Context = local->second.get();
        const std::wstring category = FieldText(cols[L"Category"]);
        if (!category.empty()) rec->SetCategory(category);
        // Only the exact text "0" means offline; an empty or missing Kind counts as online.
        rec->Kind = FieldText(cols[L"Kind"]) == L"0" ? gkOffline : gkOnline;
        rec->Level = static_cast<std::uint8_t>(FieldInt(cols[L"Priority"]));
        rec->ClickRate = static_cast<std::uint32_t>(FieldInt(cols[L"ClickRate"]));
        rec->DefaultRunPattern = FieldInt(cols[L"DefaultRunParam"]);
        rec->SetGroupRunPatternStr(FieldText(cols[L"GroupRunParam"]));
        rec->IdleUpgrade = false;
        rec->Visual = FieldInt(cols[L"Visual"]) != 0;
        rec->SetLastRunTime(FieldNumberText(cols[L"Reserve1"]));
        records.push_back(std::move(rec));
      } catch (const std::exception& e) {
        Trace2File(L"LoadLocalGameData Read Exception: %s.", base::ExceptionMessage(e));
      }
    }
  } catch (const std::exception& e) {
    Trace2File(L"LoadLocalGameData Next Exception: %s.", base::ExceptionMessage(e));
    return false;
  }
  return true;
}

bool TWorkSpaceModel::RefreshGameEditorData() {
  std::size_t count = 0;
  {
    std::lock_guard lock(FGameEditorDataLock);
    // Built aside: a failed read of the installed games keeps the previous editor rows (and
    // the local game data they point to) instead of emptying the list.
    TLocalGames games;
    std::vector<std::unique_ptr<TGameRec>> records;
    GetDownloadedGamesByCloud(games);
    if (!LoadLocalGameData(games, records)) return false;
    // Both show lists and the name index point into FGameEditorAllData, so they are emptied before
    // its records are destroyed. The records are replaced before FCloudResDownloadedGames, since
    // their Context points into it. The show lists stay empty until their list is refreshed.
    FGameEditorShowData.clear();
    FGeekGameShowData.clear();
    FGameEditorAllDataSortedWithName.clear();
    FGameEditorAllData = std::move(records);
    FCloudResDownloadedGames = std::move(games);
    for (const auto& rec : FGameEditorAllData) FGameEditorAllDataSortedWithName.emplace(rec->Name, rec.get());
    count = FGameEditorAllData.size();
  }
  tree_.SetTreeNodeCount(static_cast<int>(count), TTreeModel::kDownloaded, L"");
  view_.TreeTextsChanged();
  return true;
}

// ---- list views ----

void TWorkSpaceModel::RebuildCloudShowData() {
  FMustRefreshShowData = false;
  FCloudResShowData.clear();
  Trace(L"RefreshCloudResListView: Filter Begin.");
  // A search text containing | matches no row, but the categories below are still counted.
  const bool searchNothing = searchText_.find(L'|') != std::wstring::npos;
  const TDayRange today = LocalToday();
  std::map<std::wstring, int, TNameLess> counts;
  std::int64_t total = 0;
  for (const auto& [key, row] : FCloudResAllData) {
    if (IsHiddenPublishState(row->PublishState) || row->Origin != 0) continue;
    if (FUpdateRecent != 0 && !today.Contains(row->UpdateTime)) continue;
    if (FNewAddRecent != 0 && row->CreateTime <= FNewAddRecent) continue;
    if (FShowNotDownloaded && row->Downloaded) continue;
    // Counted before the search is applied, so the numbers at the category nodes do not shrink
    // while searching. With a category chosen nothing is counted, and the nodes keep their last
    // numbers.
    if (FCloudResCategoryFilter.empty())
      ++counts[row->CatalogName];
    else if (!SameFolded(row->CatalogName, FCloudResCategoryFilter))
      continue;
    if (!searchText_.empty() && (searchNothing || row->Keyword.find(searchText_) == std::wstring::npos)) continue;
    FCloudResShowData.push_back(row.get());
    total += row->ResSize;
  }
  Trace(L"RefreshCloudResListView: Filter End.");
  view_.SetStatusField(0, std::to_wstring(FCloudResShowData.size()));
  view_.SetStatusField(1, SizeText(total));
  if (FCloudResCategoryFilter.empty()) WriteCategoryCounts(counts);
}

void TWorkSpaceModel::ApplyCloudColumns() {
  const TPageList list = TPageList::Cloud;
  if (FRankingShownToBeChanged != FRankingShown) {
    if (FRankingShownToBeChanged) {
      // Index 2 puts Ranking behind Name and Category. The width returned on removal is kept for
      // the next insertion; a negative one is ignored, so the last usable width survives.
      view_.InsertColumn(list, 2, col::Ranking, FRankingWidth, TColumnAlign::Right);
    } else {
      const int width = view_.RemoveColumn(list, col::Ranking);
      if (width >= 0) FRankingWidth = width;
    }
    FRankingShown = FRankingShownToBeChanged;
  }
  const bool downloadedWanted = !FShowNotDownloaded;
  if (downloadedWanted != FDownloadedColumnShown) {
    if (downloadedWanted) {
      // Read after the Ranking change above, which shifts the positions. In the design order
      // CloudUpdateTime is at 4, so Downloaded goes to 5, or to 6 with Ranking present. Without
      // CloudUpdateTime it goes to the end.
      const std::vector<std::wstring> captions = view_.ColumnCaptions(list);
      const auto at = std::find(captions.begin(), captions.end(), col::CloudUpdateTime);
      const int position = static_cast<int>(at == captions.end() ? captions.size() : (at - captions.begin()) + 1);
      view_.InsertColumn(list, position, col::Downloaded, FDownloadedColumnWidth, TColumnAlign::Center);
    } else {
      const int width = view_.RemoveColumn(list, col::Downloaded);
      if (width >= 0) FDownloadedColumnWidth = width;
    }
    FDownloadedColumnShown = downloadedWanted;
  }
}

void TWorkSpaceModel::RefreshCloudResListView(bool rebuild) {
  if (rebuild || FMustRefreshShowData) RebuildCloudShowData();
  // The list is emptied while columns and rows change, so the view has no row number to ask for
  // until the new count is set.
  view_.SetListItemCount(TPageList::Cloud, 0);
  ApplyCloudColumns();
  // After the columns changed: a sort column that went away gives way to the first column.
  FitSortArrow(TPageList::Cloud);
  // Rows that compare equal keep the order they had, which after a rebuild is the name order of
  // the map.
  std::stable_sort(FCloudResShowData.begin(), FCloudResShowData.end(),
                   [this](const TCloudResData* a, const TCloudResData* b) { return CompareCloudRows(*a, *b, sort_) < 0; });
  view_.SetListItemCount(TPageList::Cloud, static_cast<int>(FCloudResShowData.size()));
}

void TWorkSpaceModel::RefreshGameEditorListView(bool reload) {
  // Called before the lock is taken, because RefreshGameEditorData takes the same one. If the
  // reload fails, the list is built again from the records still held.
  if (reload) RefreshGameEditorData();
  std::lock_guard lock(FGameEditorDataLock);
  FGameEditorShowData.clear();
  const bool searchNothing = searchText_.find(L'|') != std::wstring::npos;
  std::map<std::wstring, int, TNameLess> counts;
  std::int64_t total = 0;
  for (const auto& rec : FGameEditorAllData) {
    if (FGamesCategoryFilter.empty())
      ++counts[rec->Category()];
    else if (!base::SameText(rec->Category(), FGamesCategoryFilter))
      continue;
    if (!searchText_.empty() && (searchNothing || rec->Keyword.find(searchText_) == std::wstring::npos)) continue;
    FGameEditorShowData.push_back(rec.get());
    if (rec->Context) total += static_cast<const TLocalGameData*>(rec->Context)->Size;
  }
  if (FGamesCategoryFilter.empty()) WriteCategoryCounts(counts);
  view_.SetStatusField(0, std::to_wstring(FGameEditorShowData.size()));
  view_.SetStatusField(1, SizeText(total));
  FitSortArrow(TPageList::Editor);
  std::stable_sort(FGameEditorShowData.begin(), FGameEditorShowData.end(),
                   [this](const TGameRec* a, const TGameRec* b) { return CompareEditorRows(*a, *b, sort_) < 0; });
  view_.SetListItemCount(TPageList::Editor, static_cast<int>(FGameEditorShowData.size()));
}

void TWorkSpaceModel::RefreshGeekResListView(bool reload) {
  if (reload) RefreshGameEditorData();
  // Asked before locking, so the editor data is not held during the service call. Without an
  // answer the records keep the group names they have.
  const std::unique_ptr<TStringList> groups = services_.GetClientGroupInfo();
  std::lock_guard lock(FGameEditorDataLock);
  FGeekGameShowData.clear();
  const bool searchNothing = searchText_.find(L'|') != std::wstring::npos;
  std::int64_t total = 0;
  for (const auto& rec : FGameEditorAllData) {
    if (!rec->IsGeekGame()) continue;
    if (groups) {
      // Done before the category and search filters, so geek games that are not shown get their
      // group names as well.
      const std::wstring names = RunPatternGroupNames(*groups, *rec);
      rec->SetGeekGroup(names);
      // This text is compared with what RunPatternGroupNames returns, so the two have to be
      // changed together.
      rec->SetNeedClearGroup(names == L"请重新分配");
    }
    if (!FGamesCategoryFilter.empty() && !base::SameText(rec->Category(), FGamesCategoryFilter)) continue;
    if (!searchText_.empty() && (searchNothing || rec->Keyword.find(searchText_) == std::wstring::npos)) continue;
    FGeekGameShowData.push_back(rec.get());
    if (rec->Context) total += static_cast<const TLocalGameData*>(rec->Context)->Size;
  }
  view_.SetStatusField(0, std::to_wstring(FGeekGameShowData.size()));
  view_.SetStatusField(1, SizeText(total));
  FitSortArrow(TPageList::Geek);
  std::stable_sort(FGeekGameShowData.begin(), FGeekGameShowData.end(),
                   [this](const TGameRec* a, const TGameRec* b) { return CompareEditorRows(*a, *b, sort_) < 0; });
  view_.SetListItemCount(TPageList::Geek, static_cast<int>(FGeekGameShowData.size()));
}

void TWorkSpaceModel::RefreshSlaveResListView() {
  // An index without a server, or a server that does not answer the online test, leaves the rows
  // as they were.
  if (FCurrentSlaveIndex < 0 || FCurrentSlaveIndex >= static_cast<int>(FSlaveServerList.size())) return;
  TKAVOSerInfo* server = FSlaveServerList[FCurrentSlaveIndex];
  if (!server || !server->OnlineTest()) return;
  const TJson games = server->GetSrvGamesList();
  // Emptied before FSlaveResAllData, which owns the rows it points to.
  FSlaveResShowData.clear();
  FSlaveResAllData.clear();
  std::int64_t total = 0;
  if (games.is_array()) {
    for (const nlohmann::json& entry : games) {
      // An entry is an array of name, path, size and update time, such as ["A", "D:\\A", 1024, 5].
      // Further elements are ignored, and an entry with a wrong type is logged and left out while
      // the others are still read.
      if (!entry.is_array() || entry.size() < 4 || !entry[0].is_string() || !entry[1].is_string() ||
          !entry[2].is_number_integer() || !entry[3].is_number_integer()) {
        Trace2File(L"RefreshSlaveResListView: a game entry is skipped: %s", base::Utf8ToWide(entry.dump()));
        continue;
      }
      auto row = std::make_unique<TSrvGameData>();
      row->Name = base::Utf8ToWide(entry[0].get<std::string>());
      row->Path = base::Utf8ToWide(entry[1].get<std::string>());
      row->Size = entry[2].get<std::int64_t>();
      row->UpdateTime = entry[3].get<std::int64_t>();
      // The server sends no category, origin, vitality or keyword, so these are copied from the
      // cloud row of the same name; a name unknown there keeps the defaults.
      if (const auto cloud = FCloudResAllData.find(row->Name); cloud != FCloudResAllData.end()) {
        row->CatalogName = cloud->second->CatalogName;
        row->From = cloud->second->ResFrom;
        row->Vitality = cloud->second->Vitality;
        row->Keyword = cloud->second->Keyword;
      }
      const auto rec = FGameEditorAllDataSortedWithName.find(row->Name);
      // Held as text so that "-" can mark a game without an editor record, apart from a real count
      // of 0.
      row->ClickRate = rec != FGameEditorAllDataSortedWithName.end() ? std::to_wstring(rec->second->ClickRate) : L"-";
      FSlaveResAllData.push_back(std::move(row));
    }
  }
  for (const auto& row : FSlaveResAllData) {
    if (!MatchesDownloadSearch(row->Name)) continue;
    FSlaveResShowData.push_back(row.get());
    total += row->Size;
  }
  // The node shows the number of rows left after the search, and it is found by the server's name
  // below the slave root.
  tree_.SetTreeNodeCount(static_cast<int>(FSlaveResShowData.size()), L"从服务器资源", server->Name);
  view_.TreeTextsChanged();
  view_.SetStatusField(0, std::to_wstring(FSlaveResShowData.size()));
  view_.SetStatusField(1, SizeText(total));
  FitSortArrow(TPageList::Slave);
  std::stable_sort(FSlaveResShowData.begin(), FSlaveResShowData.end(),
                   [this](const TSrvGameData* a, const TSrvGameData* b) { return CompareSlaveRows(*a, *b, sort_) < 0; });
  view_.SetListItemCount(TPageList::Slave, static_cast<int>(FSlaveResShowData.size()));
}

// ---- rows ----

namespace {
// The return type keeps the reference that v[0] gives, so DownloadRow can take the address of the
// element itself and not of a copy. There is no range check here; InRange comes first.
template <class V>
auto At(const V& v, int row) -> decltype(v[0]) {
  return v[static_cast<std::size_t>(row)];
}
template <class V>
bool InRange(const V& v, int row) {
  return row >= 0 && static_cast<std::size_t>(row) < v.size();
}
}  // namespace

int TWorkSpaceModel::RowCount(TPageList list) const {
  switch (list) {
    case TPageList::Download: return static_cast<int>(FDownloadingList.size());
    case TPageList::Cloud: return static_cast<int>(FCloudResShowData.size());
    case TPageList::Editor: return static_cast<int>(FGameEditorShowData.size());
    case TPageList::Slave: return static_cast<int>(FSlaveResShowData.size());
    case TPageList::Geek: return static_cast<int>(FGeekGameShowData.size());
  }
  return 0;
}

const TCloudResData* TWorkSpaceModel::CloudRow(int row) {
  // Rows changed since the last build: the request only rebuilds (the list is then repainted).
  if (FMustRefreshShowData) {
    RefreshCloudResListView(true);
    // The row number was meant for the old list, so nothing is returned for it. The rebuild has
    // cleared the flag, and the next request gets its row.
    return nullptr;
  }
  return InRange(FCloudResShowData, row) ? At(FCloudResShowData, row) : nullptr;
}

// Like the accessors below, gives null for a row outside the list. The pointer is good only until
// that list's data is refreshed, so it must not be stored.
const TDownloadTask* TWorkSpaceModel::DownloadRow(int row) const {
  return InRange(FDownloadingList, row) ? &At(FDownloadingList, row) : nullptr;
}
const TGameRec* TWorkSpaceModel::EditorRow(int row) const {
  return InRange(FGameEditorShowData, row) ? At(FGameEditorShowData, row) : nullptr;
}
const TGameRec* TWorkSpaceModel::GeekRow(int row) const {
  return InRange(FGeekGameShowData, row) ? At(FGeekGameShowData, row) : nullptr;
}
const TSrvGameData* TWorkSpaceModel::SlaveRow(int row) const {
  return InRange(FSlaveResShowData, row) ? At(FSlaveResShowData, row) : nullptr;
}

std::wstring TWorkSpaceModel::CellText(TPageList list, int row, std::wstring_view caption) {
  // Exceptions end here and give an empty cell, so one bad row does not stop the painting of the
  // rest.
  try {
    switch (list) {
      case TPageList::Download:
        if (const TDownloadTask* t = DownloadRow(row)) return DownloadCellText(*t, caption, DownloadReadFailing());
        break;
      case TPageList::Cloud:
        if (const TCloudResData* r = CloudRow(row)) {
          // The column may already be gone when its text is requested, so the cell is left empty.
          if (caption == col::Ranking && !FRankingShown) return {};
          if (caption == col::Downloaded && !FDownloadedColumnShown) return {};
          return CloudCellText(*r, caption);
        }
        break;
      case TPageList::Editor:
        if (const TGameRec* g = EditorRow(row)) return EditorCellText(*g, caption);
        break;
      case TPageList::Geek:
        if (const TGameRec* g = GeekRow(row)) return EditorCellText(*g, caption);
        break;
      case TPageList::Slave:
        if (const TSrvGameData* s = SlaveRow(row)) return SlaveCellText(*s, caption);
        break;
    }
  } catch (const std::exception& e) {
    if (list == TPageList::Geek)
      Trace(L"LvGameEdt DataError:" + base::ExceptionMessage(e));
    else
      Trace2File(L"rzlvGameEditorData DataError: " + base::ExceptionMessage(e));
  }
  return {};
}

int TWorkSpaceModel::RowImage(TPageList list, int row) {
  switch (list) {
    case TPageList::Download:
      // The task's state is itself the image index.
      if (const TDownloadTask* t = DownloadRow(row)) return t->State;
      break;
    case TPageList::Cloud:
      // The second argument tells whether the resource is being downloaded now, whatever the
      // search on the download list hides.
      if (const TCloudResData* r = CloudRow(row))
        return CloudRowImage(*r, std::binary_search(FDownloadingNames.begin(), FDownloadingNames.end(), r->ResName,
                                                    TNameLess()));
      break;
    case TPageList::Editor:
      if (const TGameRec* g = EditorRow(row)) return EditorRowImage(*g);
      break;
    case TPageList::Geek:
      if (const TGameRec* g = GeekRow(row)) return EditorRowImage(*g);
      break;
    case TPageList::Slave:
      if (SlaveRow(row)) return 0;
      break;
  }
  // No image, for a row that is not there; this includes the cloud request that only triggers a
  // rebuild.
  return -1;
}
