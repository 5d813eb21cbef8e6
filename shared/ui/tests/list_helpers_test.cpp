// The list and tree helpers on real windows: typed column sorting, selection and tree-node
// restore across a rebuild, the column chooser with its "Options.ini", embedded cell controls.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/DateTime.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "ui/Button.h"
#include "ui/ColumnManager.h"
#include "ui/ControlInListView.h"
#include "ui/Form.h"
#include "ui/ListSortKeys.h"
#include "ui/ListView.h"
#include "ui/TesselListView.h"
#include "ui/TreeView.h"
#include "ui/TreeViewHelper.h"

namespace {

// Four 100-pixel columns on a list that is already styled but has no rows, so a test decides what
// to add and when a sorter first sees it. The list is declared after the form, so it is destroyed
// before its parent.
struct ListFixture : ::testing::Test {
  ui::Form form;
  ui::ListView list;
  void SetUp() override {
    form.Create({nullptr, L"列表助手", 500, 300});
    list.Create({form.Handle(), {10, 10, 490, 290}});
    for (const wchar_t* c : {L"名称", L"大小", L"版本", L"更新时间"}) list.AddColumn(c, 100);
    TTesselListView::SetTesselStyle(list);
  }
  std::vector<std::wstring> Captions() {
    std::vector<std::wstring> v;
    for (int i = 0; i < list.ItemCount(); ++i) v.push_back(list.ItemText(i, 0));
    return v;
  }
  // Passing -1 starts the search ahead of row 0, and a found row becomes the start of the next
  // search until a negative index ends it. With rows 0 and 2 selected the calls return 0, 2 and
  // -1.
  std::vector<int> SelectedRows() {
    std::vector<int> v;
    for (int i = list.NextSelected(-1); i >= 0; i = list.NextSelected(i)) v.push_back(i);
    return v;
  }
  // The point is the middle of the header section in the header's own client coordinates. The
  // header reports a click on button release, so both messages are needed. SendMessageW returns
  // only after the handlers have run, which lets a test check the new row order on its next line.
  void ClickHeader(int column) {
    RECT rc;
    SendMessageW(list.Header(), HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&rc));
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    SendMessageW(list.Header(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list.Header(), WM_LBUTTONUP, 0, at);
  }
};

using V = std::vector<std::wstring>;

}  // namespace

TEST(SortKeys, TextsCompareByColumnType) {
  using T = TSortWithColumn;
  // FormatSettings hands out a shared object by reference, so changes made here would leak into
  // later tests; the copy in saved is written back on the last line. The checks in between are
  // EXPECTs, which carry on after a failure and so still reach that line.
  TFormatSettings& fs = FormatSettings();
  const TFormatSettings saved = fs;
  fs.ShortDateFormat = L"yyyy-MM-dd";
  fs.DateSeparator = L'-';
  fs.TimeSeparator = L':';
  // A fixed current time goes into the comparisons. It makes an unparsed date against "2026-06-01
  // 12:00:00" come out as exactly 0, which a running clock could not promise.
  const TDateTime now = EncodeDateTime(2026, 6, 1, 12, 0, 0, 0);
  // As versions 1.9.5 and 1.10.0 differ in the second part, 9 < 10, which gives -1; as texts '9' >
  // '1' gives 1. The largest signed 64-bit number against 1 guards the sign: their difference cut
  // to 32 bits would be -2 and would reverse the order. 2.0 against 1.65535 shows that a large
  // later part cannot outweigh the first one.
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    T::TDataType type;
    int sign;
  } cases[] = {
      {L"10", L"9", T::dtNumber, 1},
      {L"10", L"9", T::dtString, -1},
      {L"-3", L"abc", T::dtNumber, -1},  // text that is no number counts as 0
      {L"1048576", L"1048576", T::dtNumber, 0},
      {L"9223372036854775807", L"1", T::dtNumber, 1},
      {L"1.9.5", L"1.10.0", T::dtVersion, -1},
      {L"1.9.5", L"1.10.0", T::dtString, 1},
      {L"2.0", L"1.65535", T::dtVersion, 1},
      {L"2.0", L"1.9.5", T::dtVersion, 1},  // fewer parts, still the later version
      {L"1.2", L"1.2.0", T::dtVersion, 0},
      {L"1.x.3", L"1.0.3", T::dtVersion, 0},
      {L"2024-01-05 10:00:00", L"2023-12-31 23:59:59", T::dtDateTime, 1},
      {L"2024-01-05", L"2024-01-05 00:00:01", T::dtDateTime, -1},
      {L"坏日期", L"2026-06-01 12:00:00", T::dtDateTime, 0},  // unparsed dates count as now
      {L"坏日期", L"2030-01-01", T::dtDateTime, -1},
      {L"alpha", L"ALPHA", T::dtString, 0},
      {L"alpha", L"Bravo", T::dtString, -1},
  };
  for (const Case& c : cases) {
    const int r = T::CompareTexts(c.a, c.b, c.type, now);
    // Only the sign of the result counts, so it is folded to -1, 0 or 1 before the comparison; a
    // result of 5 passes where 1 is expected.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << std::string(c.a, c.a + wcslen(c.a)).size() << " type " << c.type;
  }
  // February 2024 ends on the 29th and hours end at 23, so these texts must be refused, not rolled
  // over into the next day. A time without a date is accepted.
  EXPECT_FALSE(listsort::TryParseDateTime(L"2024-02-30", fs));
  EXPECT_FALSE(listsort::TryParseDateTime(L"2024-01-05 25:00", fs));
  EXPECT_TRUE(listsort::TryParseDateTime(L"12:30:05", fs));
  fs = saved;
}

TEST_F(ListFixture, SortsByTypedColumnsAndTogglesOnHeaderClicks) {
  TFormatSettings& fs = FormatSettings();
  const TFormatSettings saved = fs;
  // The third column holds dates in this form. Under another date format they might not parse, and
  // would then count as now, like the deliberately bad one.
  fs.ShortDateFormat = L"yyyy-MM-dd";
  fs.DateSeparator = L'-';
  list.AddItem(L"charlie", {L"2097152", L"2.0", L"坏日期"});
  list.AddItem(L"alpha", {L"1048576", L"1.10.0", L"2024-01-05 10:00:00"});
  list.AddItem(L"Bravo", {L"524288", L"1.9.5", L"2023-12-31 23:59:59"});
  // The constructor sorts at once, before the types below are known, so this first order is a
  // plain text sort of the captions in which case does not matter.
  TSortWithColumn sorter(&list, 0, true);
  sorter.BatchSetDataType({TSortWithColumn::dtString, TSortWithColumn::dtNumber, TSortWithColumn::dtVersion,
                           TSortWithColumn::dtDateTime});
  EXPECT_EQ(Captions(), (V{L"alpha", L"Bravo", L"charlie"}));  // sorted once at creation
  // By size 524288 < 1048576 < 2097152 gives Bravo, alpha, charlie, where a text sort would give
  // alpha, charlie, Bravo. By version 1.9.5 < 1.10.0 < 2.0 gives the same row order. In the date
  // column charlie's unreadable date counts as now, so it comes after both real dates when
  // ascending.
  struct Case {
    int column;
    bool ascending;
    V order;
  } cases[] = {
      {1, true, {L"Bravo", L"alpha", L"charlie"}},  {1, false, {L"charlie", L"alpha", L"Bravo"}},
      {2, true, {L"Bravo", L"alpha", L"charlie"}},  {3, true, {L"Bravo", L"alpha", L"charlie"}},
      {3, false, {L"charlie", L"alpha", L"Bravo"}}, {0, false, {L"charlie", L"Bravo", L"alpha"}},
  };
  for (const Case& c : cases) {
    sorter.Sort(c.column, c.ascending);
    EXPECT_EQ(Captions(), c.order) << c.column << c.ascending;
    // The mark in the header must agree with the order of the rows, so the direction is read back
    // after the sort.
    EXPECT_EQ(sorter.GetColumnSort(c.column), c.ascending ? TTesselListView::csSortUp : TTesselListView::csSortDown);
  }
  // Rows keep their own texts and data through the sort.
  EXPECT_EQ(list.ItemText(0, 1), L"2097152");
  // The last case sorted the captions in descending order, so row 0 is charlie and must still show
  // charlie's own size and version.
  EXPECT_EQ(list.ItemText(0, 2), L"2.0");

  // The outer sorter is still alive. Emptying the handler takes it out of the click path, so a
  // header click reaches only the sorter made below, and that one finds an empty handler to give
  // back at the end.
  list.onColumnClick = nullptr;
  {
    TSortWithColumn clicks(&list, 1, false);
    clicks.SetDataType(1, TSortWithColumn::dtNumber);
    // The constructor sorted column 1 as text, since no type was set yet: descending, that is
    // 524288, 2097152, 1048576. Sorting again after SetDataType gives the numeric order 2097152,
    // 1048576, 524288.
    clicks.Sort();
    EXPECT_EQ(Captions(), (V{L"charlie", L"alpha", L"Bravo"}));
    ClickHeader(1);  // the same column flips
    EXPECT_EQ(Captions(), (V{L"Bravo", L"alpha", L"charlie"}));
    ClickHeader(1);  // and back to the first direction
    EXPECT_EQ(Captions(), (V{L"charlie", L"alpha", L"Bravo"}));
    ClickHeader(0);  // another column starts with the default direction (descending)
    EXPECT_EQ(Captions(), (V{L"charlie", L"Bravo", L"alpha"}));
    EXPECT_EQ(clicks.GetColumnSort(0), TTesselListView::csSortDown);
    // The mark moves with the sorted column; a mark left on column 1 would show two sort columns
    // at once.
    EXPECT_EQ(clicks.GetColumnSort(1), TTesselListView::csNone);
  }
  EXPECT_FALSE(list.onColumnClick);  // the sorter gave the old (empty) handler back
  fs = saved;
}

TEST_F(ListFixture, SorterCallsTheOldClickHandlerAndRefusesANullList) {
  std::vector<int> old;
  // The page's handler is installed before the sorter, so the sorter has to take it over and pass
  // clicks on to it as well as sorting.
  list.onColumnClick = [&](int column) { old.push_back(column); };
  TSortWithColumn sorter(&list, 0, true);
  ClickHeader(2);
  ClickHeader(2);
  EXPECT_EQ(old, (std::vector<int>{2, 2}));
  // The first click on column 2 makes it the sort column in the default ascending direction, and
  // the second flips it, so the index stays 2 and the direction ends as descending.
  EXPECT_EQ(sorter.CurrentIndex(), 2);
  EXPECT_FALSE(sorter.CurrentAscending());
  // FAIL returns from the test if the constructor does not throw. The text is compared as well, so
  // an exception from some other cause would not pass.
  try {
    TSortWithColumn bad(nullptr, 0, true);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "ListView is null.");
  }
}

// A page rebuilds its list: the old wrapper and window go, and a new list may take the very same
// memory. Helpers made for the old list must leave the new one alone instead of acting on it.
TEST_F(ListFixture, HelpersOfADestroyedListLeaveTheListInItsPlaceAlone) {
  // Placement new into one aligned buffer makes the second list take exactly the address of the
  // first, which heap allocation would only do by chance. A helper that merely compared pointers
  // would take the new list for the old. The buffer runs no destructors, so the test calls them
  // itself.
  alignas(ui::ListView) unsigned char storage[sizeof(ui::ListView)];
  auto make = [&] {
    auto* l = new (storage) ui::ListView;
    l->Create({form.Handle(), {10, 10, 490, 290}});
    l->AddColumn(L"名称", 100);
    l->AddColumn(L"状态", 100);
    for (const wchar_t* t : {L"甲", L"乙", L"丙"}) l->AddItem(t, {L"在线"});
    return l;
  };
  ui::ListView* old = make();
  old->SetSelected(1, true);
  // The factory makes the button a child of the list window it is given. AttachControl calls it
  // for row 0 below, so this helper really holds a control when the old list goes.
  auto cells = std::make_unique<TControlInListView>(*old, 1, [](ui::ListView& parent, int) {
    auto button = std::make_unique<ui::Button>();
    button->Create({parent.Handle(), {0, 0, 10, 10}, L"选择"});
    return std::unique_ptr<ui::Control>(std::move(button));
  });
  ASSERT_NE(cells->AttachControl(0), nullptr);
  TRestoreSelectItem keeper;
  // Row 1 is selected at this moment, so its caption and first sub-item become the saved key. The
  // rebuilt list has a row with the same texts, which a restore into the wrong list would select.
  keeper.Save(*old, MakeSubItemSet({0}));
  auto sorter = std::make_unique<TSortWithColumn>(old, 0, true);
  // The list is destroyed while three helpers still refer to it: the cell controls, the saved
  // selection and the sorter that hooked its click handler.
  old->~ListView();

  ui::ListView* list2 = make();
  std::vector<int> clicks;
  // The new page's handler is in place before the old helpers are used, so one that wrote to this
  // address would replace it and be noticed by the last check.
  list2->onColumnClick = [&](int column) { clicks.push_back(column); };
  EXPECT_EQ(cells->Parent(), nullptr);
  EXPECT_EQ(cells->AttachControl(1), nullptr);
  cells->SetControlPosition();
  cells->SetControlVisible();
  cells->ClearItemControls();
  // ClearItemControls also empties the rows of a list it is attached to, as the cell-control test
  // shows, so three remaining rows prove that it left this one alone.
  EXPECT_EQ(list2->ItemCount(), 3);
  keeper.Restore();
  EXPECT_EQ(list2->SelectedCount(), 0);
  sorter->Sort(1, false);
  EXPECT_EQ(TTesselListView::GetSortArrow(*list2, 1), TTesselListView::csNone);
  sorter.reset();  // must not hand the new list the old list's click handler
  cells.reset();
  // The handler is called directly, not through a header click. A single entry in clicks means the
  // page's lambda is still the one installed after both helpers are gone.
  list2->onColumnClick(1);
  EXPECT_EQ(clicks, (std::vector<int>{1}));
  list2->~ListView();
}

// Two sorters on one list, the first destroyed first: the second still sorts and the page's own
// handler still hears the clicks.
TEST_F(ListFixture, ASorterDestroyedBeneathALaterOneKeepsTheChain) {
  std::vector<int> page;
  list.onColumnClick = [&](int column) { page.push_back(column); };
  // The first sorter wraps the page's handler and the second wraps what the first installed, so a
  // click passes second, first, page.
  auto first = std::make_unique<TSortWithColumn>(&list, 0, true);
  {
    TSortWithColumn second(&list, 0, true);
    // The first sorter goes while the second is still installed on top of it. Simply putting the
    // page's handler back would cut the second one off, and leaving its own would let a click run
    // into a destroyed object.
    first.reset();
    ClickHeader(2);
    EXPECT_EQ(second.CurrentIndex(), 2);
    EXPECT_EQ(page, (std::vector<int>{2}));
  }
  ClickHeader(1);
  // With both sorters gone the page hears column 1 exactly once more; a lost handler would leave
  // {2} and a doubled one would add a further entry.
  EXPECT_EQ(page, (std::vector<int>{2, 1}));
}

TEST_F(ListFixture, DataTypesBeyondTheArrayAreTextAndTheArrayGrowsInSteps) {
  TSortWithColumn sorter(&list, 0, true);
  EXPECT_EQ(sorter.GetDataType(3), TSortWithColumn::dtString);
  // The cases run on one sorter, so the array carries over from one to the next. Index 4 fits the
  // 5 slots index 0 made. The other sizes are the count needed plus a reserve: 0+1+4 = 5, 7+1+4 =
  // 12, 20+1+16 = 37 and 99+1+25 = 125.
  struct Case {
    int index;
    size_t capacity;
  } cases[] = {{0, 5}, {4, 5}, {7, 12}, {20, 37}, {99, 125}};
  for (const Case& c : cases) {
    sorter.SetDataType(c.index, TSortWithColumn::dtNumber);
    EXPECT_EQ(sorter.DataTypeCapacity(), c.capacity) << c.index;
    EXPECT_EQ(sorter.GetDataType(c.index), TSortWithColumn::dtNumber);
  }
  // Index 1000 lies far beyond the 125 slots; reading it yields the text type instead of failing.
  EXPECT_EQ(sorter.GetDataType(1000), TSortWithColumn::dtString);
}

TEST_F(ListFixture, EmptyUntypedColumnsSortByCaption) {
  // The rows go in as b, a and their sort column is equal throughout, so the order a, b can only
  // come from falling back to the caption.
  list.AddItem(L"b", {L"", L"", L""});
  list.AddItem(L"a", {L"", L"", L""});
  TSortWithColumn sorter(&list, 3, true);  // no type set for column 3
  EXPECT_EQ(Captions(), (V{L"a", L"b"}));
}

TEST_F(ListFixture, SelectionIsRestoredByKeyAfterTheRowsAreRebuilt) {
  // Refilling deletes the rows, so selection state and row numbers are lost and only the texts can
  // identify a row again. Each entry must hold four texts: the caption and three sub-items.
  auto fill = [&](const std::vector<std::vector<std::wstring>>& rows) {
    list.Clear();
    for (const auto& r : rows) list.AddItem(r[0], {r[1], r[2], r[3]});
  };
  fill({{L"甲", L"1", L"a", L"x"}, {L"乙", L"2", L"b", L"y"}, {L"丙", L"3", L"c", L"z"}, {L"丁", L"4", L"d", L"w"}});
  list.SetSelected(1, true);
  list.SetSelected(2, true);
  TRestoreSelectItem keeper;
  // The set holds sub-item indexes counted from 0 after the caption: 0 is list column 1 and 2 is
  // list column 3. The caption belongs to the key in any case.
  keeper.Save(list, MakeSubItemSet({0, 2}));
  // Selection is cleared by hand first, so the rows found selected later must come from Restore.
  TRestoreSelectItem::CancelSelected(list);
  EXPECT_TRUE(SelectedRows().empty());
  // Reordered rows; the second sub-item (index 1) changed everywhere, which is not part of the key.
  fill({{L"丙", L"3", L"changed", L"z"}, {L"丁", L"4", L"d", L"w"}, {L"乙", L"2", L"changed", L"y"}, {L"甲", L"1", L"a", L"x"}});
  keeper.Restore();
  // The two saved rows were 1 and 2; after the reordering their keys sit in rows 2 and 0, and it
  // is those that get selected.
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 2}));

  // A row whose keyed sub-item 2 changed is not reselected.
  list.SetSelected(0, false);
  // Only row 2 is still selected, so this save replaces the earlier pair of keys with a single
  // one.
  keeper.Save(list, MakeSubItemSet({0, 2}));
  fill({{L"甲", L"1", L"a", L"x"}, {L"乙", L"2", L"changed", L"CHANGED-Y"}});
  keeper.Restore();
  EXPECT_TRUE(SelectedRows().empty());

  // Two rows with the same key: only the first is reselected.
  fill({{L"戊", L"5", L"e", L"v"}});
  list.SetSelected(0, true);
  // An empty set leaves the caption alone as the key, so the differing sizes 5 and 9 below do not
  // tell the two rows apart.
  keeper.Save(list, MakeSubItemSet({}));
  fill({{L"己", L"6", L"f", L"u"}, {L"戊", L"5", L"e", L"v"}, {L"戊", L"9", L"g", L"t"}});
  keeper.Restore();
  EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));

  // A key of the page's own making.
  list.SetSelected(1, false);
  list.SetSelected(2, true);
  // The function returns the text of column 1, which is "9" for the selected row 2. After the
  // refill that text is in row 0 under a different caption, so row 0 is chosen.
  keeper.Save(list, [](ui::ListView& l, int item) { return l.ItemText(item, 1); });
  fill({{L"x", L"9", L"", L""}, {L"y", L"5", L"", L""}});
  keeper.Restore();
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0}));
}

TEST_F(ListFixture, ControlsInCellsFollowTheirCellAndHideUnderTheHeader) {
  // Forty rows are more than the 280-pixel-high list can show at once, so there is something to
  // scroll.
  for (int i = 0; i < 40; ++i) list.AddItem(L"行" + std::to_wstring(i), {L"", L"", L""});
  int created = 0, afterCreate = 0;
  TControlInListView cells(list, 1, [&](ui::ListView& parent, int item) {
    ++created;
    auto button = std::make_unique<ui::Button>();
    button->Create({parent.Handle(), {0, 0, 10, 10}, L"选择" + std::to_wstring(item)});
    return std::unique_ptr<ui::Control>(std::move(button));
  });
  cells.OnAfterCreate = [&](TControlInListView&, int, ui::Control&) { ++afterCreate; };
  // The handler may change the cell rectangle before the control is placed. Taking one pixel off
  // the top and bottom gives the checks a visible trace that it ran.
  cells.OnPosition = [](TControlInListView&, int, ui::Control&, RECT& rc) { InflateRect(&rc, 0, -1); };
  for (int i = 0; i < 3; ++i) ASSERT_NE(cells.AttachControl(i), nullptr);
  ui::Control* first = cells.AttachControl(0);  // reused, not made again
  EXPECT_EQ(created, 3);
  EXPECT_EQ(afterCreate, 3);
  EXPECT_EQ(cells.Count(), 3);
  EXPECT_EQ(cells.IndexOf(first), 0);
  RECT cell = list.SubItemRect(0, 1);
  InflateRect(&cell, 0, -1);
  RECT bounds = first->Bounds();
  EXPECT_TRUE(EqualRect(&bounds, &cell));
  EXPECT_TRUE(first->Visible());

  // Scrolled under the header: hidden, and a visibility handler may keep a control hidden.
  bool keepHidden = false;
  cells.OnVisible = [&](TControlInListView&, int item, ui::Control&, bool& visible) {
    if (keepHidden && item == 2) visible = false;
  };
  // LVM_SCROLL takes pixels, so two row heights move exactly rows 0 and 1 under the header and
  // leave row 2 as the first one showing.
  SendMessageW(list.Handle(), LVM_SCROLL, 0, 2 * TTesselListView::kRowHeight);
  EXPECT_FALSE(cells.GetControl(0)->Visible());
  EXPECT_FALSE(cells.GetControl(1)->Visible());
  EXPECT_TRUE(cells.GetControl(2)->Visible());
  bounds = cells.GetControl(2)->Bounds();
  cell = list.SubItemRect(2, 1);
  EXPECT_EQ(bounds.top, cell.top + 1);  // re-placed after the scroll
  SendMessageW(list.Handle(), LVM_SCROLL, 0, -2 * TTesselListView::kRowHeight);
  EXPECT_TRUE(cells.GetControl(0)->Visible());
  // The flag acts only when visibility is worked out again, so the list is scrolled three rows
  // away and back. Row 2 is then in view and would be shown if the handler had not said no.
  keepHidden = true;
  SendMessageW(list.Handle(), LVM_SCROLL, 0, 3 * TTesselListView::kRowHeight);
  SendMessageW(list.Handle(), LVM_SCROLL, 0, -3 * TTesselListView::kRowHeight);
  EXPECT_FALSE(cells.GetControl(2)->Visible());

  // Setting a null control takes the control out of the cell, and GetControl then answers null for
  // that row.
  cells.SetControl(1, nullptr);
  EXPECT_EQ(cells.GetControl(1), nullptr);
  // This removes the rows together with their controls, which is why the list is empty afterwards
  // too.
  cells.ClearItemControls();
  EXPECT_EQ(cells.Count(), 0);
  EXPECT_EQ(list.ItemCount(), 0);
}

namespace {

struct ColumnFixture : ::testing::Test {
  std::wstring dir, ini;
  // The fields are caption, shown by default, width, alignment and key in the ini file. One column
  // is hidden by default, so the tests can tell a default from a column that is simply shown.
  std::vector<TColumnInfo> columns{{L"所属类别", true, 68, LVCFMT_CENTER, L"Category"},
                                   {L"大小", true, 88, LVCFMT_RIGHT, L"ResSize"},
                                   {L"云端更新时间", false, 120, LVCFMT_CENTER, L"CloudUpdateTime"},
                                   {L"服务器路径", true, 142, LVCFMT_LEFT, L"LocalPath"}};
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test runs at the same time out of each other's folder. GetTempPathW
    // returns a path that ends in a backslash, so the name is appended directly.
    dir = std::wstring(temp) + L"columns_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    base::ForceDirectories(dir);
    ini = dir + L"Options.ini";
    // A run that was broken off could have left a file behind; without this the tests of the
    // defaults would read it.
    DeleteFileW(ini.c_str());
  }
  void TearDown() override {
    DeleteFileW(ini.c_str());
    // RemoveDirectoryW removes only an empty folder, so the ini file has to be deleted first.
    RemoveDirectoryW(dir.c_str());
  }
  // Runs the chooser, unticking the given entries (and pressing "恢复默认" first when asked).
  bool RunDialog(TColumnManager& manager, const ui::Form& owner, std::vector<int> untick, bool restoreDefault,
                 const wchar_t* button) {
    // The steps are registered before ShowSetupDlg is called, because that call returns only when
    // the user has answered the dialog.
    ui::testing::WhenWindowAppears(
        [] { return ui::testing::FindThreadWindow(L"选择需要显示的列"); },
        [=](HWND dlg) {
          HWND list = FindWindowExW(dlg, nullptr, WC_LISTVIEWW, nullptr);
          // Restoring the defaults comes before the unticking, because it would otherwise
          // overwrite the ticks just changed.
          if (restoreDefault) SendMessageW(FindWindowExW(dlg, nullptr, L"Button", L"恢复默认"), BM_CLICK, 0, 0);
          for (int i : untick) ListView_SetCheckState(list, i, FALSE);
          // The closing click is posted, not sent, so this callback finishes before the dialog
          // starts to close.
          PostMessageW(FindWindowExW(dlg, nullptr, L"Button", button), BM_CLICK, 0, 0);
        });
    SetForegroundWindow(owner.Handle());
    return manager.ShowSetupDlg();
  }
  std::vector<std::wstring> ListColumns(ui::ListView& list) {
    std::vector<std::wstring> v;
    for (int i = 0; i < list.ColumnCount(); ++i) v.push_back(list.ColumnCaption(i));
    return v;
  }
};

}  // namespace

TEST_F(ColumnFixture, DefaultsWithoutAFileAndBadIndexes) {
  TColumnManager manager(columns, L"RMGameColumn", ini);
  manager.ReadFromIni();
  EXPECT_TRUE(manager.GetShown(L"大小"));
  EXPECT_FALSE(manager.GetShown(L"云端更新时间"));
  // A caption the manager does not know counts as shown.
  EXPECT_TRUE(manager.GetShown(L"无此列"));
  EXPECT_EQ(manager.DlgHint(), L"请选择将显示在列表上的列：");
  try {
    // The index check must throw, and the message must name the bad index. FAIL leaves the test if
    // nothing is thrown.
    manager.GetData(7);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (7)");
  }
  EXPECT_THROW(manager.GetData(-1), std::exception);
  manager.GetData(2).SetDefault(true);  // a new default also shows the column
  EXPECT_TRUE(manager.GetData(2).Shown());
}

TEST_F(ColumnFixture, ChooserWritesEveryKeyAndTheColumnsSurviveARestartOfTheForm) {
  // The page adds its name column itself, and RefreshListView puts the managed columns after it.
  // ReadFromIni has to come first, since the refresh shows what was read.
  const auto build = [&](ui::Form& form, ui::ListView& list, TColumnManager& manager) {
    form.Create({nullptr, L"资源列表", 600, 300});
    list.Create({form.Handle(), {0, 0, 600, 300}});
    list.AddColumn(L"名称", 150);
    manager.ReadFromIni();
    manager.RefreshListView(list);
  };
  {
    // The form, list and manager live only in this block, so the block that opens the page again
    // has nothing but the ini file to go by.
    ui::Form form;
    ui::ListView list;
    TColumnManager manager(columns, L"RMGameColumn", ini);
    build(form, list, manager);
    EXPECT_EQ(ListColumns(list), (V{L"名称", L"所属类别", L"大小", L"服务器路径"}));
    form.Show();
    EXPECT_TRUE(RunDialog(manager, form, {1}, false, L"确定"));  // hide 大小
    manager.RefreshListView(list);
    EXPECT_EQ(ListColumns(list), (V{L"名称", L"所属类别", L"服务器路径"}));
    // With the size column hidden, index 2 is the path column. Its left alignment shows that the
    // alignment moved with the column; the size column that was there before is right-aligned.
    EXPECT_EQ(list.ColumnAlign(2), LVCFMT_LEFT);
  }
  TMemIniFile file(ini);
  // Columns nobody touched are written too. The fallback "missing" tells an absent key from a
  // stored 0.
  const std::pair<const wchar_t*, int> keys[] = {{L"Category", 1}, {L"ResSize", 0}, {L"CloudUpdateTime", 0}, {L"LocalPath", 1}};
  for (auto [key, value] : keys) EXPECT_EQ(file.ReadString(L"RMGameColumn", key, L"missing"), std::to_wstring(value)) << key;
  {
    ui::Form form;  // the page opened again
    ui::ListView list;
    TColumnManager manager(columns, L"RMGameColumn", ini);
    build(form, list, manager);
    EXPECT_EQ(ListColumns(list), (V{L"名称", L"所属类别", L"服务器路径"}));
    form.Show();
    // Cancel changes nothing; "恢复默认" then OK brings the defaults back.
    EXPECT_FALSE(RunDialog(manager, form, {0}, false, L"取消"));
    // Entry 0 was unticked before Cancel was pressed, so a manager that took over ticks at once
    // would now report it hidden.
    EXPECT_TRUE(manager.GetShown(L"所属类别"));
    EXPECT_TRUE(RunDialog(manager, form, {}, true, L"确定"));
    // The file still had 0 for this column, so only the restored default can show it again.
    EXPECT_TRUE(manager.GetShown(L"大小"));
    EXPECT_FALSE(manager.GetShown(L"云端更新时间"));
  }
}

TEST_F(ColumnFixture, SavedWidthsSkipHiddenColumns) {
  ui::Form form;
  form.Create({nullptr, L"宽度", 600, 300});
  ui::ListView list;
  list.Create({form.Handle(), {0, 0, 600, 300}});
  list.AddColumn(L"名称", 150);
  TColumnManager manager(columns, L"RMGameColumn", ini);
  manager.GetData(1).SetShown(false);  // hide column 2 of 4
  manager.GetData(2).SetShown(true);
  // Of the managed columns 0, 2 and 3 are shown, at list positions 1, 2 and 3 behind the name
  // column. Saving without skipping the hidden one would give 73 to column 1 and 74 to column 2.
  manager.RefreshListView(list);
  list.SetColumnWidth(1, 71);
  list.SetColumnWidth(2, 73);
  list.SetColumnWidth(3, 74);
  manager.SaveColumnsWidth(list);
  EXPECT_EQ(manager.GetData(0).Width(), 71);
  EXPECT_EQ(manager.GetData(1).Width(), 88);  // hidden: unchanged
  EXPECT_EQ(manager.GetData(2).Width(), 73);
  EXPECT_EQ(manager.GetData(3).Width(), 74);
}

namespace {

struct TreeFixture : ::testing::Test {
  ui::Form form;
  ui::TreeView tree;
  void SetUp() override {
    form.Create({nullptr, L"树", 300, 300});
    tree.Create({form.Handle(), {0, 0, 300, 300}});
  }
  // Clearing the tree invalidates old node handles, so a rebuilt tree can only be searched by
  // text. The returned node lies on the third level and has a child, so it can be expanded; the
  // caller chooses the text of its parent.
  HTREEITEM Build(const wchar_t* parentText) {
    tree.Clear();
    HTREEITEM all = tree.AddNode(nullptr, L"全部游戏");
    tree.AddNode(all, L"单机游戏(3)");
    HTREEITEM net = tree.AddNode(all, parentText);
    HTREEITEM leaf = tree.AddNode(net, L"MOBA(12)");
    tree.AddNode(leaf, L"子类");
    tree.AddNode(nullptr, L"下载队列");
    return leaf;
  }
  std::vector<std::wstring> SelectedPath() {
    std::vector<std::wstring> v;
    // Walks from the selected node up to its root and inserts in front, so the path reads from the
    // root down. It is empty when nothing is selected.
    for (HTREEITEM n = tree.Selected(); n; n = tree.ParentNode(n)) v.insert(v.begin(), tree.NodeText(n));
    return v;
  }
};

}  // namespace

TEST_F(TreeFixture, ASavedNodeOfADestroyedTreeIsNotSelectedInTheTreeInItsPlace) {
  // As with the lists above, one buffer forces the second tree to the address of the first.
  alignas(ui::TreeView) unsigned char storage[sizeof(ui::TreeView)];
  auto make = [&] {
    auto* t = new (storage) ui::TreeView;
    t->Create({form.Handle(), {0, 0, 300, 300}});
    t->AddNode(nullptr, L"全部游戏");
    return t;
  };
  ui::TreeView* old = make();
  old->Select(old->FirstChild(nullptr));
  TRestoreSelectNode keeper;
  keeper.Save(old, false);
  ASSERT_TRUE(keeper.Saved());
  old->~TreeView();
  ui::TreeView* tree2 = make();
  // The new tree has the old one's address and even a root of the same text, yet the saved state
  // must end with the old tree.
  EXPECT_FALSE(keeper.Saved());
  keeper.Restore();
  EXPECT_EQ(tree2->Selected(), nullptr);
  tree2->~TreeView();
}

TEST_F(TreeFixture, SelectedNodeIsFoundAgainLevelByLevel) {
  TRestoreSelectNode keeper;
  keeper.Save(&tree, true);  // nothing selected: nothing saved
  EXPECT_FALSE(keeper.Saved());
  // A null tree is accepted and leaves nothing saved.
  keeper.Save(nullptr, true);
  EXPECT_FALSE(keeper.Saved());

  HTREEITEM leaf = Build(L"网络游戏(7)");
  tree.Expand(tree.ParentNode(leaf));
  tree.Select(leaf);
  tree.Expand(leaf);
  keeper.Save(&tree, true);
  ASSERT_TRUE(keeper.Saved());

  Build(L"网络游戏(7)");
  keeper.Restore();
  EXPECT_EQ(SelectedPath(), (V{L"全部游戏", L"网络游戏(7)", L"MOBA(12)"}));
  EXPECT_TRUE(tree.Expanded(tree.Selected()));  // the saved expanded state

  // Counts in the texts changed: only a proc that ignores them finds the node.
  auto withoutCount = [](const std::wstring& saved, const std::wstring& text) {
    return saved.substr(0, saved.find(L'(')) == text.substr(0, text.find(L'('));
  };
  Build(L"网络游戏(8)");
  keeper.Restore();
  EXPECT_EQ(tree.Selected(), nullptr);  // no partial selection of the parent
  // The same saved path is used again, so a restore that found nothing must not have discarded it.
  keeper.Restore(withoutCount);
  EXPECT_EQ(SelectedPath(), (V{L"全部游戏", L"网络游戏(8)", L"MOBA(12)"}));

  // The parent now carries another text: nothing is selected.
  Build(L"网游");
  keeper.Restore(withoutCount);
  // Even without counts "网游" differs from "网络游戏", so the search stops at the second level.
  EXPECT_EQ(tree.Selected(), nullptr);
}
