// Owner-data (virtual) list views on real windows: texts and images from the page by column id,
// Ctrl+A, selection and top row kept across a count change, per-row and per-cell colours and
// fonts in the native and the house drawing, sort marks, and the house look.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ui/ControlInListView.h"
#include "ui/Fonts.h"
#include "ui/Form.h"
#include "ui/ListView.h"
#include "ui/Picture.h"
#include "ui/TesselListView.h"
#include "ui/ThemeStyle.h"

using namespace TTesselListView;

namespace {

enum ColumnId { kName = 0, kSize = 1, kState = 2, kVersion = 7 };

std::wstring CellText(int item, int columnId) {
  switch (columnId) {
    case kName:
      return L"游戏" + std::to_wstring(item);
    case kSize:
      return std::to_wstring(item * 3) + L" MB";
    case kState:
      return item % 2 ? L"已更新" : L"等待";
    default:
      return L"v" + std::to_wstring(columnId) + L"." + std::to_wstring(item);
  }
}

// A page with a virtual list of ten thousand rows whose texts it makes up on request.
struct VirtualListPage {
  static constexpr int kRows = 10000;
  ui::Form form;
  ui::ListView list;
  std::vector<int> asked;  // column ids the list asked for

  void Make(bool multiSelect) {
    form.Create({nullptr, L"虚拟列表", 520, 320});
    SetWindowPos(form.Handle(), nullptr, 30, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ui::ListView::CreateArgs args{form.Handle(), {10, 10, 510, 310}};
    args.ownerData = true;
    args.multiSelect = multiSelect;
    list.Create(args);
    list.InsertColumn(0, L"游戏名称", 160, LVCFMT_LEFT, kName);
    list.InsertColumn(1, L"大小", 100, LVCFMT_RIGHT, kSize);
    list.InsertColumn(2, L"状态", 100, LVCFMT_CENTER, kState);
    list.onGetDispInfo = [this](ui::ListGetDispInfoEvent& e) {
      asked.push_back(e.columnId);
      e.text = CellText(e.item, e.columnId);
      e.image = e.item % 3;
    };
    list.SetVirtualCount(kRows);
  }
  int ItemImage(int item) {
    LVITEMW lvi{};
    lvi.mask = LVIF_IMAGE;
    lvi.iItem = item;
    SendMessageW(list.Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lvi));
    return lvi.iImage;
  }
  std::vector<int> SelectedRows() {
    std::vector<int> v;
    for (int i = list.NextSelected(-1); i >= 0; i = list.NextSelected(i)) v.push_back(i);
    return v;
  }
  void ShowAndPaint() {
    form.Show();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return IsWindowVisible(list.Handle()) != FALSE; }));
    list.Repaint();
    ui::testing::Pump();
  }
  // Ctrl+A as the keyboard delivers it: Ctrl down in the thread's key state, the key through the loop.
  void PressCtrlA() {
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE saved = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PostMessageW(list.Handle(), WM_KEYDOWN, 'A', 1);
    ui::testing::Pump();
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
  }
};

struct VirtualList : ::testing::Test, VirtualListPage {
  void SetUp() override { Make(true); }
};

}  // namespace

TEST_F(VirtualList, TextsAndImagesComeFromThePageByColumnId) {
  EXPECT_EQ(list.ItemCount(), kRows);
  EXPECT_EQ(list.ItemText(9999, 1), L"29997 MB");
  EXPECT_EQ(list.ItemText(4, 2), L"等待");
  EXPECT_EQ(ItemImage(4), 1);
  // A column inserted before the others: each column keeps asking for its own data.
  ASSERT_EQ(list.InsertColumn(1, L"版本", 80, LVCFMT_LEFT, kVersion), 1);
  EXPECT_EQ(list.ColumnId(1), kVersion);
  EXPECT_EQ(list.ItemText(5, 1), L"v7.5");
  EXPECT_EQ(list.ItemText(5, 2), L"15 MB");
  EXPECT_EQ(list.ColumnOfId(kState), 3);
  list.DeleteColumn(2);
  EXPECT_EQ(list.ItemText(5, 2), L"已更新");
  EXPECT_EQ(list.ColumnOfId(kSize), -1);
  // A column without an id takes its index.
  EXPECT_EQ(list.AddColumn(L"备注", 60), 3);
  EXPECT_EQ(list.ColumnId(3), 3);
}

TEST_F(VirtualList, CtrlASelectsEveryRowOfAMultiSelectList) {
  list.SetFocus();
  PressCtrlA();
  EXPECT_EQ(list.SelectedCount(), kRows);
  EXPECT_TRUE(list.Selected(kRows - 1));

  // A page that takes Ctrl+A itself keeps it.
  list.SetSelected(-1, false);
  list.onKeyDown = [](ui::KeyEvent& e) { e.handled = e.key == 'A'; };
  PressCtrlA();
  EXPECT_EQ(list.SelectedCount(), 0);
}

TEST(VirtualListSingle, CtrlALeavesASingleSelectListAlone) {
  VirtualListPage page;
  page.Make(false);
  page.list.SetSelected(3, true);
  page.list.SetFocus();
  page.PressCtrlA();
  EXPECT_EQ(page.SelectedRows(), std::vector<int>{3});
}

TEST_F(VirtualList, ACountChangeKeepsSelectionFocusAndTopRow) {
  form.Show();
  const int perPage = list.VisibleRowCount();
  ASSERT_GT(perPage, 2);
  struct Case {
    int count;
    std::vector<int> selected;
    bool focusKept;
  } cases[] = {
      {20000, {5, 7, 600}, true},  // grows
      {650, {5, 7, 600}, true},    // shrinks below the top page's end
      {595, {5, 7}, false},        // the focused and a selected row are gone
      {kRows, {5, 7, 600}, true},  // same count
  };
  for (const Case& c : cases) {
    list.SetVirtualCount(kRows);
    list.SetSelected(-1, false);
    for (int i : {5, 7, 600}) list.SetSelected(i, true);
    list.SetFocusedItem(600);
    ScrollItemToTop(list, 590);
    ASSERT_EQ(list.TopIndex(), 590);
    list.SetVirtualCount(c.count);
    EXPECT_EQ(list.ItemCount(), c.count);
    EXPECT_EQ(SelectedRows(), c.selected) << c.count;
    if (c.focusKept) EXPECT_EQ(list.FocusedItem(), 600) << c.count;
    // The top row stays, moving up only as far as a shorter list needs to fill the page.
    EXPECT_EQ(list.TopIndex(), std::min(590, c.count - perPage)) << c.count;
  }
  // The house operation keeps them as well.
  SetVirtualItemCount(list, 700);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{5, 7, 600}));
  SetVirtualItemCount(list, 0);
  EXPECT_EQ(list.ItemCount(), 0);
  EXPECT_EQ(list.SelectedCount(), 0);
}

namespace {

constexpr COLORREF kRowBack = RGB(0xFF, 0xF0, 0xC8);
constexpr COLORREF kCellBack = RGB(0xC8, 0xFF, 0xC8);
constexpr COLORREF kCellText = RGB(0xD0, 0x00, 0x00);

// Row 1 gets a row colour; in row 2 the size cell gets its own background and text colour, and
// the state column a bold font.
void StyleCells(ui::ListCellStyleEvent& e) {
  if (e.item == 1) e.backColor = kRowBack;
  if (e.item == 2 && e.columnId == kSize) {
    e.backColor = kCellBack;
    e.textColor = kCellText;
  }
  if (e.columnId == kState) e.font = ui::BoldFont();
}

}  // namespace

TEST_F(VirtualList, RowAndCellStylesReachTheNativeAndTheHouseDrawing) {
  list.onGetCellStyle = [](ui::ListCellStyleEvent& e) { StyleCells(e); };
  for (bool house : {false, true}) {
    if (house) SetTesselStyle(list);
    ShowAndPaint();
    const ui::Picture shot = ui::Picture::CaptureWindow(list.Handle());
    shot.SaveBmp(ui::testing::OutputPath(house ? L"virtual_list_house.bmp" : L"virtual_list_native.bmp"));
    auto inCell = [&](int item, int column, int dx) {
      const RECT rc = list.SubItemRect(item, column);
      return POINT{rc.left + dx + 1, rc.top + 3 + 1};  // window coordinates: a 1-pixel border
    };
    auto count = [&](int item, int column, COLORREF color) {
      const RECT rc = list.SubItemRect(item, column);
      int n = 0;
      for (int y = rc.top + 1; y < rc.bottom; ++y)
        for (int x = rc.left + 1; x < rc.right; ++x)
          if (shot.Pixel(x, y) == color) ++n;
      return n;
    };
    EXPECT_GT(count(1, 2, kRowBack), 20) << house;
    EXPECT_EQ(count(0, 2, kRowBack), 0) << house;
    EXPECT_GT(count(2, 1, kCellBack), 20) << house;
    EXPECT_GT(count(2, 1, kCellText), 3) << house;
    EXPECT_EQ(count(3, 1, kCellText), 0) << house;
    const POINT p = inCell(2, 1, 3);
    EXPECT_EQ(shot.Pixel(p.x, p.y), kCellBack) << house;
  }
}

TEST_F(VirtualList, SortMarksFollowHeaderClicksWhileThePageSortsItsRows) {
  SetTesselStyle(list);
  std::vector<int> pageSorts;
  list.onColumnClick = [&](int column) { pageSorts.push_back(column); };
  TSortWithColumn sorter(&list, 0, true);
  EXPECT_EQ(GetSortArrow(list, 0), csSortUp);
  auto clickHeader = [&](int column) {
    RECT rc;
    SendMessageW(list.Header(), HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&rc));
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    SendMessageW(list.Header(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list.Header(), WM_LBUTTONUP, 0, at);
  };
  clickHeader(1);
  clickHeader(1);
  EXPECT_EQ(pageSorts, (std::vector<int>{1, 1}));
  EXPECT_EQ(GetSortArrow(list, 0), csNone);
  EXPECT_EQ(GetSortArrow(list, 1), csSortDown);
  EXPECT_EQ(list.ItemCount(), kRows);  // the rows stay the page's
}

TEST_F(VirtualList, HouseLookGivesRowsOf25PixelsAndDrawsThePageTexts) {
  SetTesselStyle(list);
  list.SetSelected(1, true);
  ShowAndPaint();
  EXPECT_EQ(list.ItemRect(0).bottom - list.ItemRect(0).top, kRowHeight);
  RECT header;
  GetWindowRect(list.Header(), &header);
  EXPECT_EQ(header.bottom - header.top, kHeaderHeight);
  asked.clear();
  list.Repaint();
  ui::testing::Pump();
  // Only the rows on screen are asked for, not all ten thousand.
  EXPECT_FALSE(asked.empty());
  EXPECT_LT(asked.size(), 3u * 4u * static_cast<size_t>(list.VisibleRowCount() + 2));
  const ui::Picture shot = ui::Picture::CaptureWindow(list.Handle());
  const RECT row1 = list.ItemRect(1);
  EXPECT_EQ(shot.Pixel(row1.right - 10, row1.top + 4), ui::ActiveStyle().ListSelectedColor);
  // The page's text "游戏1" is drawn in the row: dark pixels on the selection colour.
  int dark = 0;
  for (int y = row1.top + 1; y < row1.bottom; ++y)
    for (int x = 4; x < 150; ++x) {
      const COLORREF c = shot.Pixel(x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 384) ++dark;
    }
  EXPECT_GT(dark, 20);
}
