// The house look of list and tree views on real windows: row and header heights, sort marks, the
// check-box column and its handler, extra data, tree tooltips, and screenshots of both.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ui/Form.h"
#include "ui/ListView.h"
#include "ui/Picture.h"
#include "ui/TesselListView.h"
#include "ui/TesselTreeView.h"
#include "ui/TesselVclStyle.h"
#include "ui/ThemeStyle.h"
#include "ui/TreeView.h"

using namespace TTesselListView;

namespace {

// A style handed over by the console, in force for one test.
struct AdoptedStyle {
  // The style is handed over by address. Tests declare it before this guard, so it is destroyed
  // later than the guard, and the reset in the destructor also happens when an ASSERT leaves the
  // test early.
  explicit AdoptedStyle(const ui::ThemeStyle& style) { EXPECT_TRUE(ui::AdoptStyle(&style)); }
  ~AdoptedStyle() { ui::ResetStyle(); }
};

// Starts from the house style and changes five colours. The selection, grid, tree row and
// underline values differ from those the screenshot tests expect, so finding them on screen shows
// that the adopted style was used.
ui::ThemeStyle ForeignStyle() {
  ui::ThemeStyle s = ui::HouseStyle();
  s.ListSelectedColor = RGB(0x30, 0xC0, 0x60);
  s.ListGridColor = RGB(0xC0, 0x30, 0x90);
  s.WindowTextColor = RGB(0x00, 0x00, 0xF0);
  s.TreeRowColor = RGB(0xF0, 0xE0, 0x40);
  s.TreeUnderlineColor = RGB(0x10, 0x90, 0x90);
  return s;
}

// The right and bottom edges are excluded, as is usual for a RECT. Only exact matches count, so
// the blended edge pixels of smoothed text are left out, which is why callers ask for just a few
// hits.
int CountColor(const ui::Picture& shot, const RECT& area, COLORREF color) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (shot.Pixel(x, y) == color) ++n;
  return n;
}

struct ListFixture : ::testing::Test {
  ui::Form form;
  ui::ListView list;
  void SetUp() override {
    form.Create({nullptr, L"列表样式", 520, 300});
    // A fixed place near the screen corner; SWP_NOSIZE makes the two zero sizes be ignored.
    SetWindowPos(form.Handle(), nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The first flag after the rectangle gives the list its check boxes. The columns below are
    // 160, 90 and 120 pixels wide, 370 together, and the pixel positions in the tests rest on
    // these widths.
    list.Create({form.Handle(), {10, 10, 510, 290}, true});
    list.AddColumn(L"游戏名称", 160);
    list.AddColumn(L"大小", 90, LVCFMT_RIGHT);
    list.AddColumn(L"状态", 120, LVCFMT_CENTER);
  }
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) list.AddItem(L"游戏" + std::to_wstring(i), {std::to_wstring(i * 10), L"已更新"});
  }
  // Aims at the middle of the drawn box, or at x = 120, which is still in the 160-pixel first
  // column but on the text beside the box. Press and release are both sent, so the handlers have
  // finished on return.
  void Click(int item, bool inBox = true) {
    RECT box = GetItemCheckBoxRect(list, item);
    const int x = inBox ? (box.left + box.right) / 2 : 120;
    const int y = (box.top + box.bottom) / 2;
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  std::vector<bool> Checks() {
    std::vector<bool> v;
    for (int i = 0; i < list.ItemCount(); ++i) v.push_back(list.Checked(i));
    return v;
  }
  // The window rectangle is in screen coordinates, but the difference of its edges gives the
  // height wherever the form stands.
  int HeaderHeight() {
    RECT rc;
    GetWindowRect(list.Header(), &rc);
    return rc.bottom - rc.top;
  }
};

}  // namespace

TEST_F(ListFixture, StyledListHas25PixelRowsAndA25PixelHeader) {
  AddRows(3);
  SetTesselStyle(list);
  EXPECT_EQ(list.ItemRect(0).bottom - list.ItemRect(0).top, kRowHeight);
  EXPECT_EQ(HeaderHeight(), kHeaderHeight);
  // The upper bound of two pixels leaves room for a border line but not for a gap or a hidden
  // first row.
  EXPECT_GE(list.ItemRect(0).top, kHeaderHeight);  // the rows start under the taller header
  EXPECT_LE(list.ItemRect(0).top, kHeaderHeight + 2);
  EXPECT_TRUE(list.ExtendedStyle() & LVS_EX_GRIDLINES);
  EXPECT_FALSE(list.ExtendedStyle() & LVS_EX_INFOTIP);
  EXPECT_TRUE(list.onCustomDraw);
  // The row-height images are shared: a list that goes must not free them for the others.
  EXPECT_TRUE(GetWindowLongW(list.Handle(), GWL_STYLE) & LVS_SHAREIMAGELISTS);
  // After the window is gone the image list must still answer and must still give the next list
  // its row height.
  list.Destroy();
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(RowHeightImages(), &cx, &cy));
  ui::ListView next;
  next.Create({form.Handle(), {10, 10, 300, 200}});
  next.AddColumn(L"名称", 100);
  next.AddItem(L"行");
  SetTesselStyle(next);
  EXPECT_EQ(next.ItemRect(0).bottom - next.ItemRect(0).top, kRowHeight);
}

TEST_F(ListFixture, SecondStyleKeepsTheRowHeightAndDrawsRowsOnlyWhenAsked) {
  AddRows(2);
  SetTesselStyle2(list, false);
  // The row height of the first style comes from its small images. This style sets none, so the
  // rows stay lower than kRowHeight while the header still gets its full height.
  EXPECT_LT(list.ItemRect(0).bottom - list.ItemRect(0).top, kRowHeight);
  EXPECT_EQ(list.SmallImages(), nullptr);
  EXPECT_FALSE(list.onCustomDraw);
  EXPECT_EQ(HeaderHeight(), kHeaderHeight);
  ui::ListView drawn;
  drawn.Create({form.Handle(), {10, 10, 300, 200}});
  SetTesselStyle2(drawn, true);
  EXPECT_TRUE(drawn.onCustomDraw);
}

TEST_F(ListFixture, SortMarksAreSetClearedAndFoundByCaption) {
  SetTesselStyle(list);
  SetSortArrow(list, 1, csSortUp);
  EXPECT_EQ(GetSortArrow(list, 1), csSortUp);
  SetSortArrow(list, 1, csSortDown);
  EXPECT_EQ(GetSortArrow(list, 1), csSortDown);
  SetSortArrow(list, 1, csNone);
  EXPECT_EQ(GetSortArrow(list, 1), csNone);
  // Reads the header's own format word, where the sort flags and the alignment share one field.
  // Clearing the mark must take out just the sort flags and leave HDF_RIGHT of column 1 in place.
  HDITEMW item{};
  item.mask = HDI_FORMAT;
  SendMessageW(list.Header(), HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_FALSE(item.fmt & (HDF_SORTUP | HDF_SORTDOWN));
  EXPECT_EQ(item.fmt & HDF_JUSTIFYMASK, HDF_RIGHT);  // the alignment stays

  EXPECT_EQ(IndexOfColumnCaption(list, L"状态"), 2);
  EXPECT_EQ(IndexOfColumnCaption(list, L"无此列"), -1);
  list.AddColumn(L"Version", 60);
  // Captions are matched without regard to case, so "VERSION" finds the column added as "Version".
  // An unknown caption gives -1.
  EXPECT_EQ(IndexOfColumnCaption(list, L"VERSION"), 3);
  SetSortArrowByCaption(list, L"version", csSortDown);
  EXPECT_EQ(GetSortArrow(list, 3), csSortDown);
  SetSortArrowByCaption(list, L"无此列", csSortUp);  // nothing happens
  SetSortArrow(list, 0, csSortUp);
  ClearSortArrows(list);
  // The loop includes column 3, which was added during the test.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(GetSortArrow(list, c), csNone) << c;
}

TEST_F(ListFixture, CheckStateOfTheWholeList) {
  SetTesselStyle(list);
  EXPECT_EQ(GetCheckState(list), 0);  // empty
  AddRows(2);
  // The answer is 0 for no box checked, 1 for every box checked and 2 for a mixture, so {true,
  // false} gives 2. A list without rows counts as 0.
  struct Case {
    bool first, second;
    int state;
  } cases[] = {{false, false, 0}, {true, false, 2}, {false, true, 2}, {true, true, 1}};
  for (const Case& c : cases) {
    list.SetChecked(0, c.first);
    list.SetChecked(1, c.second);
    EXPECT_EQ(GetCheckState(list), c.state) << c.first << c.second;
  }
  SetAllChecked(list, false);
  EXPECT_EQ(GetCheckState(list), 0);
  SetAllChecked(list, true);
  EXPECT_EQ(GetCheckState(list), 1);
}

TEST_F(ListFixture, CheckBoxClickSpreadsOverTheSelectionNamingEachItem) {
  SetTesselStyle(list);
  AddRows(4);
  // Rows 0 to 2 are selected before the click and row 3 is not, so row 3 shows that the spread
  // stops at the selection.
  for (int i = 0; i < 3; ++i) list.SetSelected(i, true);
  std::vector<std::pair<int, bool>> calls;
  SetOnCheckStateChanged(list, [&](ui::ListView&, int item, bool& checked) {
    calls.emplace_back(item, checked);
    // Answering false leaves the toggled state alone, so the handler only records.
    return false;
  });
  Click(1);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, true, true, false}));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], std::make_pair(1, true));  // the clicked item first
  // The order of the two remaining calls is left open, so they are compared as a set.
  std::set<int> named{calls[1].first, calls[2].first};
  EXPECT_EQ(named, (std::set<int>{0, 2}));  // then each item that changes, by its own index

  // An item that already has the clicked state is not called again.
  calls.clear();
  // Rows 0 and 1 stay checked and row 2 does not. Clicking row 0 unchecks it and carries that
  // state to row 1, while row 2 already has it: two calls. SetChecked itself comes after the
  // clear, so the count also shows that it calls no handler.
  list.SetChecked(2, false);
  for (int i = 0; i < 3; ++i) list.SetSelected(i, true);
  Click(0);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ListFixture, CheckHandlerResultDecidesWhetherItsStateApplies) {
  SetTesselStyle(list);
  AddRows(2);
  // Reading of the rule: the click toggles; a handler that answers true applies the state it
  // leaves (a veto sets it back); one that answers false leaves the toggled state as it is.
  struct Case {
    bool answer;
    bool leave;  // the state the handler leaves
    bool expected;
  } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
  // In the first case the click sets true, the handler leaves false and answers true, so the box
  // ends unchecked. In the last it also leaves false but answers false, so the toggled true stays.
  for (const Case& c : cases) {
    // The box starts unchecked for each case, which is what makes the state passed to the handler
    // true.
    list.SetChecked(0, false);
    int calls = 0;
    SetOnCheckStateChanged(list, [&](ui::ListView&, int, bool& checked) {
      ++calls;
      EXPECT_TRUE(checked);  // the new state
      checked = c.leave;
      return c.answer;
    });
    Click(0);
    EXPECT_EQ(list.Checked(0), c.expected) << c.answer << c.leave;
    // Putting the handler's own state into effect must not call the handler a second time.
    EXPECT_EQ(calls, 1);
  }
  EXPECT_TRUE(GetOnCheckStateChanged(list));
}

TEST_F(ListFixture, OnlyTheDrawnBoxTogglesAndEachPressTogglesOnce) {
  SetTesselStyle(list);
  AddRows(3);
  list.SetSelected(0, true);
  list.SetSelected(1, true);
  Click(2, false);  // on the text: selection only
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false}));
  Click(2);  // item 2 was not in the selection before the press: only it changes
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
  Click(2);
  EXPECT_FALSE(list.Checked(2));
  // The second press of a double click toggles once more, not twice.
  const RECT box = GetItemCheckBoxRect(list, 2);
  const LPARAM at = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  // Windows sends WM_LBUTTONDBLCLK in place of the second button-down message, so it has to count
  // as a press. The box is unchecked before it: one toggle leaves it checked, two would leave it
  // unchecked again.
  SendMessageW(list.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(list.Handle(), WM_LBUTTONUP, 0, at);
  EXPECT_TRUE(list.Checked(2));
}

TEST_F(ListFixture, ExtraDataAndItemDataAreReleasedWithTheWindow) {
  SetTesselStyle(list);
  AddRows(3);
  // The weak pointer watches without owning. Once the local pointers are reset below, the list
  // holds the last reference, so expiry shows the moment it lets go.
  auto data = std::make_shared<int>(7);
  std::weak_ptr<int> watch = data;
  list.SetItemData(1, data);
  auto second = std::make_shared<int>(8);
  std::weak_ptr<int> watchSecond = second;
  list.SetItemData(2, second);
  data.reset();
  second.reset();
  EXPECT_EQ(*list.ItemDataAs<int>(1), 7);
  list.DeleteItem(1);
  EXPECT_TRUE(watch.expired());
  // Deleting row 1 moves the old row 2 up to index 1, so the value there must now be 8.
  EXPECT_EQ(*list.ItemDataAs<int>(1), 8);  // the data moved with its row

  GetExtraData(list).FOnChangeFontColor = [](ui::ListView&, int, int, COLORREF&) {};
  // The handle is kept in a local, because the registry is asked about this window again after the
  // list object has destroyed it.
  const HWND hwnd = list.Handle();
  EXPECT_NE(FindExtraData(hwnd), nullptr);
  list.Destroy();
  EXPECT_EQ(FindExtraData(hwnd), nullptr);
  EXPECT_TRUE(watchSecond.expired());
}

TEST_F(ListFixture, ScrollItemToTopAndVirtualCount) {
  SetTesselStyle(list);
  // Sixty rows leave enough of them below row 20 for it to reach the top; near the end of a list
  // the scroll range would stop it short.
  AddRows(60);
  ScrollItemToTop(list, 20);
  EXPECT_EQ(list.TopIndex(), 20);
  // Going from 20 back to 3 covers scrolling upwards as well.
  ScrollItemToTop(list, 3);
  EXPECT_EQ(list.TopIndex(), 3);
  ScrollItemToTop(list, -1);  // nothing
  EXPECT_EQ(list.TopIndex(), 3);

  ui::ListView virt;
  // The two flags mean no check boxes and a virtual list. Such a list stores no rows: it knows
  // only a count and asks onGetDispInfo for the texts.
  virt.Create({form.Handle(), {10, 10, 300, 200}, false, true});
  virt.AddColumn(L"时间", 130);
  virt.onGetDispInfo = [](ui::ListGetDispInfoEvent& e) { e.text = L"行" + std::to_wstring(e.item); };
  SetTesselStyle(virt);
  SetVirtualItemCount(virt, 40);
  EXPECT_EQ(virt.ItemCount(), 40);
  SetVirtualItemCount(virt, 0);
  EXPECT_EQ(virt.ItemCount(), 0);
}

TEST_F(ListFixture, HeaderMouseMoveReachesTheListWithYMinusOne) {
  SetTesselStyle(list);
  std::vector<POINT> moves;
  list.onMouseMove = [&](ui::MouseEvent& e) { moves.push_back({e.x, e.y}); };
  // The point is in the header's client coordinates. The list receives the same x, while y becomes
  // -1, just above its first client line, so a handler can tell that the pointer is over no row.
  SendMessageW(list.Header(), WM_MOUSEMOVE, 0, MAKELPARAM(37, 5));
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].x, 37);
  EXPECT_EQ(moves[0].y, -1);
}

TEST_F(ListFixture, AStyleHandedOverReachesTheRowsAndTheGrid) {
  const ui::ThemeStyle style = ForeignStyle();
  // The style is adopted before the list is styled and painted, so both steps already see it.
  AdoptedStyle adopted(style);
  AddRows(3);
  SetTesselStyle(list);
  list.SetSelected(1, true);
  form.Show();
  // A capture taken before the window is shown would hold none of the drawing. The repaint and the
  // pump after it bring the picture up to date.
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return IsWindowVisible(list.Handle()) != FALSE; }));
  list.Repaint();
  ui::testing::Pump();
  const ui::Picture shot = ui::Picture::CaptureWindow(list.Handle());
  // Item rectangles are client coordinates, while the capture includes the one-pixel window
  // border, hence the added 1.
  auto rowTop = [&](int item) { return list.ItemRect(item).top + 1; };
  EXPECT_EQ(shot.Pixel(300, rowTop(1) + 3), style.ListSelectedColor);
  // The fill of an unselected row is a fixed constant and does not follow the adopted style.
  EXPECT_EQ(shot.Pixel(300, rowTop(0) + 3), kRowColor);
  EXPECT_EQ(shot.Pixel(300, rowTop(0) + kRowHeight - 1), style.ListGridColor);
  // The first column is 160 pixels wide, so its last client pixel is 159, or 160 in the capture.
  EXPECT_EQ(shot.Pixel(160, rowTop(0) + 3), style.ListGridColor);
  // From x = 20 to 150 the area holds the caption but neither the check box nor the divider, and
  // its height leaves out the grid line.
  EXPECT_GT(CountColor(shot, RECT{20, rowTop(0), 150, rowTop(0) + kRowHeight - 1}, style.WindowTextColor), 5);
}

TEST_F(ListFixture, ScreenshotOfAStyledListWithChineseRows) {
  const wchar_t* rows[][3] = {{L"英雄联盟", L"28.5 GB", L"已更新"},
                              {L"穿越火线", L"16.2 GB", L"等待下载"},
                              {L"地下城与勇士", L"42.0 GB", L"下载中"},
                              {L"魔兽世界", L"61.3 GB", L"已更新"}};
  for (auto& r : rows) list.AddItem(r[0], {r[1], r[2]});
  SetTesselStyle(list);
  SetSortArrow(list, 1, csSortUp);
  list.SetChecked(0, true);
  list.SetSelected(1, true);
  std::set<int> colouredColumns;
  // The handler is asked cell by cell while the rows are painted. Collecting the columns shows
  // that sub-items are asked for as well as captions; turning row 2 red gives the pixel count
  // below something to find.
  SetOnChangeFontColor(list, [&](ui::ListView&, int item, int column, COLORREF& color) {
    colouredColumns.insert(column);
    if (item == 2) color = RGB(255, 0, 0);
  });
  form.Show();
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return IsWindowVisible(list.Handle()) != FALSE; }));
  list.Repaint();
  ui::testing::Pump();
  const ui::Picture shot = ui::Picture::CaptureWindow(list.Handle());
  shot.SaveBmp(ui::testing::OutputPath(L"styled_list.bmp"));
  EXPECT_EQ(colouredColumns, (std::set<int>{0, 1, 2}));

  // Positions inside the window (a 1-pixel border).
  auto rowTop = [&](int item) { return list.ItemRect(item).top + 1; };
  // A COLORREF keeps blue in the high byte, so 0xFFDBB7 is red B7, green DB and blue FF, a light
  // blue.
  EXPECT_EQ(shot.Pixel(300, rowTop(1) + 3), 0xFFDBB7u);
  EXPECT_EQ(shot.Pixel(300, rowTop(0) + 3), kRowColor);
  EXPECT_EQ(shot.Pixel(300, rowTop(0) + kRowHeight - 1), 0xBBBBBBu);  // the row's bottom grid line
  EXPECT_EQ(shot.Pixel(160, rowTop(0) + 3), 0xBBBBBBu);               // the column divider
  // The checked picture of row 0 differs from the unchecked one of row 1.
  const RECT box0 = GetItemCheckBoxRect(list, 0), box1 = GetItemCheckBoxRect(list, 1);
  int differing = 0;
  // Compares the insides of both boxes at the same offsets, leaving out the outermost pixel on
  // every side. The extra 1 is the window border again.
  for (int y = 1; y < kCheckBoxSize - 1; ++y)
    for (int x = 1; x < kCheckBoxSize - 1; ++x)
      if (shot.Pixel(box0.left + 1 + x, box0.top + 1 + y) != shot.Pixel(box1.left + 1 + x, box1.top + 1 + y)) ++differing;
  EXPECT_GT(differing, 5);
  // Red text in row 2, none in row 3.
  auto redPixels = [&](int item) {
    int n = 0;
    // The scan covers the full 370 pixels of the three columns. Row 3 acts as the control: red
    // there would mean that the colour set for row 2 had carried over into the next row.
    for (int y = rowTop(item); y < rowTop(item) + kRowHeight; ++y)
      for (int x = 1; x < 370; ++x)
        if (shot.Pixel(x, y) == RGB(255, 0, 0)) ++n;
    return n;
  };
  EXPECT_GT(redPixels(2), 10);
  EXPECT_EQ(redPixels(3), 0);
  // The up mark of column 1: three black rows of 3, 5 and 7 pixels at the section's centre.
  RECT section;
  SendMessageW(list.Header(), HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&section));
  // Column 1 runs from 160 to 250, so its centre is 205, or 206 in the capture. In mark row 1 the
  // pixels 205 and 207 must be black and 208 must not; in row 3 the black reaches from 203 to 209.
  const int cx = (section.left + section.right) / 2 + 1, top = section.top + 1;
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(shot.Pixel(cx - row, top + row), RGB(0, 0, 0)) << row;
    EXPECT_EQ(shot.Pixel(cx + row, top + row), RGB(0, 0, 0)) << row;
    EXPECT_NE(shot.Pixel(cx + row + 1, top + row), RGB(0, 0, 0)) << row;
  }
}

namespace {

struct TreeFixture : ::testing::Test {
  ui::Form form;
  ui::TreeView tree;
  HTREEITEM root = nullptr, shortLeaf = nullptr, longLeaf = nullptr;
  void SetUp() override {
    form.Create({nullptr, L"树样式", 220, 200});
    SetWindowPos(form.Handle(), nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    tree.Create({form.Handle(), {10, 10, 210, 190}});
    root = tree.AddNode(nullptr, L"全部游戏");
    shortLeaf = tree.AddNode(root, L"网络游戏");
    // A hundred wide characters cannot fit a tree 200 pixels wide, so this node's text is certain
    // to be cut off, while its sibling's four characters fit.
    longLeaf = tree.AddNode(root, std::wstring(100, L'长'));
    tree.AddNode(nullptr, L"单机游戏");
    tree.Expand(root);
    TTesselTreeView::SetTesselStyle(tree);
    // The height is set after the house style, so it is the value in force when the tests paint.
    tree.SetItemHeight(24);
    form.Show();
    ui::testing::PumpUntil([&] { return IsWindowVisible(tree.Handle()) != FALSE; });
  }
  // Asks the tree for the tooltip text with the pointer over a node.
  bool RequestTip(HTREEITEM node, NMTTDISPINFOW& info, LRESULT& result) {
    // With true the rectangle covers just the text; the pixel tests pass false to get the whole
    // row.
    RECT rc = tree.NodeRect(node, true);
    POINT pt{rc.left + 3, (rc.top + rc.bottom) / 2};
    ClientToScreen(tree.Handle(), &pt);
    // The tooltip request carries no position, so the real pointer is put on the node first. Where
    // the display does not allow that, the position read back differs and the caller gets false.
    SetCursorPos(pt.x, pt.y);
    POINT now;
    GetCursorPos(&now);
    if (now.x != pt.x || now.y != pt.y) return false;
    // Clearing the structure leaves lpszText null, so a text found there afterwards was put in by
    // the handling of this request.
    info = NMTTDISPINFOW{};
    HWND tip = reinterpret_cast<HWND>(SendMessageW(tree.Handle(), TVM_GETTOOLTIPS, 0, 0));
    info.hdr.hwndFrom = tip ? tip : tree.Handle();
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(tree.Handle());
    info.hdr.code = TTN_GETDISPINFOW;
    info.uFlags = TTF_IDISHWND;
    // Sends the request as the tooltip window would, naming the tree itself as the tool. It is
    // handled before the call returns, so info already holds the answer.
    result = SendMessageW(tree.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return true;
  }
};

}  // namespace

TEST_F(TreeFixture, StyleAndArrowChoice) {
  const LONG style = GetWindowLongW(tree.Handle(), GWL_STYLE);
  EXPECT_FALSE(style & (TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_EDITLABELS));
  EXPECT_TRUE(style & TVS_TRACKSELECT);
  EXPECT_NE(TreeViewRegistry().GetData(tree.Handle()), nullptr);
  // With the last argument false, an expanded parent gives 1, the same node collapsed gives 0, and
  // a node without children gives -1, for no arrow. With it true, nodes without children get an
  // index too: 3 for the first child and 2 for the second root.
  EXPECT_EQ(TTesselTreeView::GetIconIndex(tree, root, false), 1);
  tree.Expand(root, false);
  EXPECT_EQ(TTesselTreeView::GetIconIndex(tree, root, false), 0);
  EXPECT_EQ(TTesselTreeView::GetIconIndex(tree, shortLeaf, false), -1);
  EXPECT_EQ(TTesselTreeView::GetIconIndex(tree, shortLeaf, true), 3);
  EXPECT_EQ(TTesselTreeView::GetIconIndex(tree, tree.NextSibling(root), true), 2);
}

TEST_F(TreeFixture, TooltipOnlyForCutOffTextsAndAtMost79Characters) {
  NMTTDISPINFOW info;
  LRESULT result = 0;
  if (!RequestTip(longLeaf, info, result)) GTEST_SKIP() << "the pointer cannot be placed on this display";
  // An ASSERT, because building a std::wstring from a null pointer on the next line would crash
  // the test program.
  ASSERT_NE(info.lpszText, nullptr);
  // The text buffer inside NMTTDISPINFOW has 80 characters including the terminator, so 79 of the
  // 100 remain.
  EXPECT_EQ(std::wstring(info.lpszText), std::wstring(79, L'长'));
  ASSERT_TRUE(RequestTip(shortLeaf, info, result));
  // A text that fits goes on to the tree's own handling, which leaves the house text unset.
  EXPECT_TRUE(info.lpszText == nullptr || std::wstring(info.lpszText) != L"网络游戏");
}

TEST_F(TreeFixture, AStyleHandedOverReachesTheTree) {
  const ui::ThemeStyle style = ForeignStyle();
  AdoptedStyle adopted(style);
  tree.Select(shortLeaf);
  tree.Repaint();
  ui::testing::Pump();
  const ui::Picture shot = ui::Picture::CaptureWindow(tree.Handle());
  const RECT sel = tree.NodeRect(shortLeaf, false), other = tree.NodeRect(root, false);
  // The fill of the selected row is a fixed constant; the other rows and both kinds of line take
  // their colours from the adopted style.
  EXPECT_EQ(shot.Pixel(sel.right - 5, sel.top + 3), TTesselTreeView::kSelectedRowColor);
  EXPECT_EQ(shot.Pixel(other.right - 5, other.top + 3), style.TreeRowColor);
  // The last client line of a row is bottom - 1, which the border shifts to bottom in the capture.
  EXPECT_EQ(shot.Pixel(100, sel.bottom), style.TreeUnderlineColor);
  EXPECT_EQ(shot.Pixel(other.right - 5, other.bottom), style.ListGridColor);
  const RECT text = tree.NodeRect(root, true);
  EXPECT_GT(CountColor(shot, RECT{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1}, style.WindowTextColor),
            5);
}

TEST_F(TreeFixture, ScreenshotShowsRowFillsUnderlinesAndArrows) {
  tree.Select(shortLeaf);
  tree.Repaint();
  ui::testing::Pump();
  const ui::Picture shot = ui::Picture::CaptureWindow(tree.Handle());
  shot.SaveBmp(ui::testing::OutputPath(L"styled_tree.bmp"));
  const RECT sel = tree.NodeRect(shortLeaf, false), other = tree.NodeRect(root, false);
  // Window coordinates are client + 1 for the border.
  EXPECT_EQ(shot.Pixel(sel.right - 5, sel.top + 3), TTesselTreeView::kSelectedRowColor);
  EXPECT_EQ(shot.Pixel(other.right - 5, other.top + 3), 0xE8E3DFu);
  EXPECT_EQ(shot.Pixel(100, sel.bottom), 0x8C4513u);
  // Together with the line above, this shows that the selected row's underline is two pixels
  // thick.
  EXPECT_EQ(shot.Pixel(100, sel.bottom - 1), 0x8C4513u);
  EXPECT_EQ(shot.Pixel(other.right - 5, other.bottom), 0xBBBBBBu);
  // The expanded arrow of the root lies 15 pixels left of its text.
  const RECT text = tree.NodeRect(root, true);
  int arrow = 0;
  for (int y = other.top; y < other.bottom; ++y)
    for (int x = text.left - 15; x < text.left - 5; ++x)
      if (shot.Pixel(x + 1, y + 1) == RGB(0x13, 0x45, 0x8C)) ++arrow;
  EXPECT_GT(arrow, 5);
}

TEST(FormStyle, ListsAndTreesOfAFormGetTheHouseLook) {
  ui::Form form;
  form.Create({nullptr, L"窗体样式", 400, 300});
  ui::ListView drawn, plain;
  drawn.Create({form.Handle(), {0, 0, 200, 150}});
  drawn.AddColumn(L"名称", 100);
  plain.Create({form.Handle(), {200, 0, 400, 150}});
  plain.AddColumn(L"名称", 100);
  ui::TreeView tree;
  tree.Create({form.Handle(), {0, 150, 200, 300}});
  // One call on the form must find its child lists and trees by itself; none of them is styled
  // directly here. The registry entries are looked up by window handle, with the list's header
  // kept in a registry of its own.
  TTesselStyleForm::SetTesselStyle(form);
  EXPECT_NE(ListViewRegistry().GetData(drawn.Handle()), nullptr);
  EXPECT_NE(ListHeaderRegistry().GetData(drawn.Header()), nullptr);
  EXPECT_NE(TreeViewRegistry().GetData(tree.Handle()), nullptr);
  EXPECT_TRUE(drawn.onCustomDraw);
  EXPECT_TRUE(tree.onCustomDraw);
  EXPECT_NE(drawn.SmallImages(), nullptr);

  ui::Form second;
  second.Create({nullptr, L"窗体样式2", 400, 300});
  ui::ListView list;
  list.Create({second.Handle(), {0, 0, 200, 150}});
  TTesselStyleForm::SetTesselStyle2(second, false);
  EXPECT_NE(ListViewRegistry().GetData(list.Handle()), nullptr);
  // The second style with false still registers the list, but leaves its rows to the standard
  // drawing and sets no row-height images.
  EXPECT_FALSE(list.onCustomDraw);
  EXPECT_EQ(list.SmallImages(), nullptr);
}
