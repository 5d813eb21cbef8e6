// The gallery: a page built only from the shared pieces of the UI layer (a virtual list of ten
// thousand rows with cells coloured by the page, a toolbar bound to actions, a modal dialog
// answered through the test seams), in the house look, captured with its Chinese texts.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/Format.h"
#include "ui/Action.h"
#include "ui/Application.h"
#include "ui/Bars.h"
#include "ui/Canvas.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Picture.h"
#include "ui/TesselListView.h"
#include "ui/TesselVclStyle.h"
#include "ui/TestSeams.h"
#include "ui/ThemeStyle.h"

using namespace ui;

namespace {

constexpr COLORREF kUpdatedText = RGB(0x1A, 0x8F, 0x3C);
constexpr COLORREF kDownloadingText = RGB(0xD9, 0x6A, 0x00);
constexpr COLORREF kFailedRow = RGB(0xFF, 0xE4, 0xE4);

struct GameRow {
  std::wstring name;
  int sizeMb;
  int state;  // 0 updated, 1 downloading, 2 waiting, 3 failed
};

const wchar_t* const kStateText[] = {L"已更新", L"下载中", L"等待", L"失败"};

// The confirmation the page asks before it deletes rows.
class ConfirmDialog : public Dialog {
 public:
  explicit ConfirmDialog(int count) {
    Create({L"确认删除", 300, 110});
    text.Create({Handle(), {20, 20, 280, 44}, base::Format(L"确定删除选中的 %d 个游戏吗？", count)});
    AddOkCancel();
  }
  Label text;
};

class GalleryPage : public Form {
 public:
  enum Column { kName, kSize, kState, kProgress };

  GalleryPage() {
    for (int i = 0; i < 10000; ++i)
      rows_.push_back({base::Format(L"游戏%.4d", i), 120 + (i * 37) % 9000, i % 7 == 3 ? 3 : i % 3});
    Create({nullptr, L"组件演示", 620, 400});
    SetWindowPos(Handle(), nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    tools.Create({Handle(), {0, 0, 620, 30}});
    ListView::CreateArgs args{Handle(), {0, 32, 620, 378}};
    args.ownerData = true;
    list.Create(args);
    list.InsertColumn(0, L"游戏名称", 200, LVCFMT_LEFT, kName);
    list.InsertColumn(1, L"大小", 110, LVCFMT_RIGHT, kSize);
    list.InsertColumn(2, L"状态", 110, LVCFMT_CENTER, kState);
    list.InsertColumn(3, L"进度", 150, LVCFMT_RIGHT, kProgress);
    list.onGetDispInfo = [this](ListGetDispInfoEvent& e) { OnGetDispInfo(e); };
    list.onGetCellStyle = [this](ListCellStyleEvent& e) { OnGetCellStyle(e); };
    list.onItemChanged = [this](ListItemChangedEvent&) { ShowCounts(); };
    status.Create({Handle(), {300, -1}});

    refresh = &actions.Add({L"actRefresh", L"刷新", L"重新读取游戏列表", {VK_F5, 0}, [this](Action&) { Refill(); }, {}});
    selectAll = &actions.Add({L"actSelectAll", L"全选", L"选中全部游戏", {'A', FCONTROL},
                              [this](Action&) { list.SelectAll(); },
                              [this](Action& a) { a.SetEnabled(!rows_.empty()); }});
    remove = &actions.Add({L"actDelete", L"删除", L"删除选中的游戏", {VK_DELETE, 0},
                           [this](Action&) { DeleteSelected(); },
                           [this](Action& a) { a.SetEnabled(list.SelectedCount() > 0); }});
    for (Action* a : {refresh, selectAll, remove}) {
      actions.AddToolButton(tools, *a);
      actions.AddMenuItem(rowMenu, *a);
    }
    list.onMouseUp = [this](MouseEvent& e) { OnListMouseUp(e); };
    actions.SetUpdateOnIdle(true);

    TTesselStyleForm::SetTesselStyle(*this);
    Refill();
  }

  ListView list;
  ToolBar tools;
  StatusBar status;
  ActionList actions;
  PopupMenu rowMenu;  // the same actions on a right click
  Action* refresh = nullptr;
  Action* selectAll = nullptr;
  Action* remove = nullptr;

  const std::vector<GameRow>& Rows() const { return rows_; }

 private:
  void OnListMouseUp(MouseEvent& e) {
    if (e.button != MouseButton::Right) return;
    POINT at{e.x, e.y};
    ClientToScreen(list.Handle(), &at);
    rowMenu.Popup(Handle(), at);
  }
  void OnGetDispInfo(ListGetDispInfoEvent& e) {
    if (e.item < 0 || e.item >= static_cast<int>(rows_.size())) return;
    const GameRow& row = rows_[static_cast<size_t>(e.item)];
    switch (e.columnId) {
      case kName: e.text = row.name; break;
      case kSize: e.text = base::Format(L"%d.%d GB", row.sizeMb / 1000, row.sizeMb % 1000 / 100); break;
      case kState: e.text = kStateText[row.state]; break;
      case kProgress: e.text = row.state == 1 ? base::Format(L"%d%%", row.sizeMb % 100) : L"-"; break;
      default: break;
    }
  }
  void OnGetCellStyle(ListCellStyleEvent& e) {
    const GameRow& row = rows_[static_cast<size_t>(e.item)];
    if (row.state == 3 && !e.selected) e.backColor = kFailedRow;
    if (e.columnId != kState) return;
    if (row.state == 0) e.textColor = kUpdatedText;
    if (row.state == 1) {
      e.textColor = kDownloadingText;
      e.font = BoldFont();
    }
  }
  void Refill() {
    TTesselListView::SetVirtualItemCount(list, static_cast<int>(rows_.size()));
    list.Invalidate();
    ShowCounts();
  }
  void ShowCounts() {
    status.SetPartText(0, base::Format(L"共 %d 个游戏，已选 %d 个", static_cast<int>(rows_.size()), list.SelectedCount()));
  }
  void DeleteSelected() {
    std::vector<int> selected;
    for (int i = list.NextSelected(-1); i >= 0; i = list.NextSelected(i)) selected.push_back(i);
    if (selected.empty()) return;
    ConfirmDialog confirm(static_cast<int>(selected.size()));
    if (confirm.Execute() != mrOk) return;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) rows_.erase(rows_.begin() + *it);
    TTesselListView::DeselectAll(list);
    Refill();
  }

  std::vector<GameRow> rows_;
};

// What the module's loop does between messages: handle them, then run the idle pass (the
// actions' update).
void Settle() {
  ui::testing::Pump();
  Application::Instance().Idle();
}

void ClickToolButton(ToolBar& bar, int command) {
  RECT rc{};
  SendMessageW(bar.Handle(), TB_GETRECT, command, reinterpret_cast<LPARAM>(&rc));
  const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  SendMessageW(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(bar.Handle(), WM_LBUTTONUP, 0, at);
  Settle();
}

// The text a list cell shows, drawn the way the house draws it, on its background.
Picture ReferenceCell(const std::wstring& text, HFONT font, SIZE size, COLORREF back, COLORREF color, UINT align) {
  Picture pic(size.cx, size.cy, back);
  PictureDC dc(pic);
  Canvas canvas(dc.dc());
  canvas.SetFont(font);
  canvas.SetFontColor(color);
  canvas.SetBrushClear(true);
  RECT rc{0, 0, size.cx, size.cy};
  canvas.DrawText(text, rc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
  return pic;
}

int Differing(const Picture& a, int ax, int ay, const Picture& b, int w, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (a.Pixel(ax + x, ay + y) != b.Pixel(x, y)) ++n;
  return n;
}

}  // namespace

TEST(Gallery, ADemonstrationPageFromTheSharedPieces) {
  GalleryPage page;
  page.Show();
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return IsWindowVisible(page.list.Handle()) != FALSE; }));
  ListView& list = page.list;

  // The virtual list: ten thousand rows in the house look, texts from the page.
  EXPECT_EQ(list.ItemCount(), 10000);
  EXPECT_EQ(list.ItemRect(0).bottom - list.ItemRect(0).top, TTesselListView::kRowHeight);
  EXPECT_EQ(list.ItemText(9999, 0), L"游戏9999");
  EXPECT_TRUE(list.DoubleBuffered());

  // The toolbar follows the actions: nothing selected, so "删除" is off until a row is.
  ASSERT_EQ(page.tools.ButtonCount(), 3);
  EXPECT_EQ(page.tools.ButtonText(page.remove->Command()), L"删除");
  Settle();
  EXPECT_FALSE(page.tools.ButtonEnabled(page.remove->Command()));
  ClickToolButton(page.tools, page.selectAll->Command());
  EXPECT_EQ(list.SelectedCount(), 10000);
  EXPECT_TRUE(page.tools.ButtonEnabled(page.remove->Command()));

  // The same actions on the list's menu, drawn with the house menu font; "全选" chosen by keys.
  list.SetSelected(-1, false);
  Settle();
  Picture menuShot;
  // A menu can be found before its items are drawn on a busy machine: it counts as shown once
  // its picture has its colours, or after two seconds (so the keys below always close it).
  int menuTicks = 0;
  const auto paintedMenu = [&]() -> HWND {
    const HWND m = ui::testing::FindShownMenu();
    if (!m) return nullptr;
    menuShot = Picture::CaptureWindow(m);
    return ui::testing::DistinctColors(menuShot) > 3 || ++menuTicks > 200 ? m : nullptr;
  };
  ui::testing::WhenWindowAppears(paintedMenu, [&](HWND m) {
    PostMessageW(m, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(m, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(m, WM_KEYDOWN, VK_RETURN, 0);
  });
  const RECT firstRow = list.ItemRect(0);
  SendMessageW(list.Handle(), WM_RBUTTONUP, 0, MAKELPARAM(40, (firstRow.top + firstRow.bottom) / 2));
  EXPECT_EQ(list.SelectedCount(), 10000);
  ASSERT_FALSE(menuShot.Empty());
  menuShot.SaveBmp(ui::testing::OutputPath(L"gallery_menu.bmp"));
  EXPECT_GT(ui::testing::DistinctColors(menuShot), 3);

  // Deleting asks through a modal dialog; the seam answers it as a user would, first "取消".
  list.SetSelected(-1, false);
  for (int i : {1, 2, 3}) list.SetSelected(i, true);
  Settle();
  {
    TestSeams seams;
    seams.Answer(L"确认删除", mrCancel);
    ClickToolButton(page.tools, page.remove->Command());
    ASSERT_EQ(seams.Shown().size(), 1u);
    EXPECT_EQ(list.ItemCount(), 10000);
  }
  Picture dialogShot;
  {
    TestSeams seams;
    seams.Answer(L"ConfirmDialog", [&](Form& f) {
      dialogShot = Picture::CaptureWindow(f.Handle());
      f.DefaultButton()->Click();
    });
    ClickToolButton(page.tools, page.remove->Command());
    ASSERT_EQ(seams.Shown().size(), 1u);
    EXPECT_EQ(seams.Shown()[0].caption, L"确认删除");
    EXPECT_NE(seams.Shown()[0].text.find(L"确定删除选中的 3 个游戏吗？"), std::wstring::npos);
    EXPECT_EQ(seams.Shown()[0].result, mrOk);
  }
  EXPECT_EQ(list.ItemCount(), 9997);
  EXPECT_EQ(list.ItemText(1, 0), L"游戏0004");
  EXPECT_FALSE(dialogShot.Empty());
  dialogShot.SaveBmp(ui::testing::OutputPath(L"gallery_dialog.bmp"));
  EXPECT_GT(ui::testing::DistinctColors(dialogShot), 4);

  // The capture: a selected row, a failed row in its own colour, coloured state cells.
  list.SetSelected(0, true);
  Settle();
  list.Repaint();
  ui::testing::Pump();
  EXPECT_TRUE(page.tools.ButtonEnabled(page.remove->Command()));
  const Picture shot = Picture::CaptureWindow(page.Handle());
  shot.SaveBmp(ui::testing::OutputPath(L"gallery.bmp"));
  POINT origin{0, 0};  // the page's client area within the capture
  ClientToScreen(page.Handle(), &origin);
  RECT window;
  GetWindowRect(page.Handle(), &window);
  auto inList = [&](int x, int y) {  // list client coordinates to capture coordinates
    POINT p{x, y};
    ClientToScreen(list.Handle(), &p);
    return POINT{p.x - window.left, p.y - window.top};
  };
  auto pixel = [&](int item, int column, int dx, int dy) {
    const RECT cell = list.SubItemRect(item, column);
    const POINT p = inList(cell.left + dx, cell.top + dy);
    return shot.Pixel(p.x, p.y);
  };
  auto countIn = [&](int item, int column, COLORREF color) {
    const RECT cell = list.SubItemRect(item, column);
    int n = 0;
    for (int y = cell.top; y < cell.bottom - 1; ++y)
      for (int x = cell.left; x < cell.right - 1; ++x) {
        const POINT p = inList(x, y);
        if (shot.Pixel(p.x, p.y) == color) ++n;
      }
    return n;
  };
  const ThemeStyle& style = ActiveStyle();
  EXPECT_EQ(pixel(0, 3, 5, 3), style.ListSelectedColor);
  const auto& rows = page.Rows();
  const int failed = static_cast<int>(std::find_if(rows.begin() + 1, rows.end(), [](const GameRow& r) { return r.state == 3; }) - rows.begin());
  ASSERT_LT(failed, list.VisibleRowCount());
  EXPECT_EQ(pixel(failed, 3, 5, 3), kFailedRow);
  auto firstWith = [&](int state) {
    return static_cast<int>(std::find_if(rows.begin() + 1, rows.end(), [&](const GameRow& r) { return r.state == state; }) - rows.begin());
  };
  EXPECT_GT(countIn(firstWith(0), 2, kUpdatedText), 5);
  EXPECT_GT(countIn(firstWith(1), 2, kDownloadingText), 5);
  EXPECT_EQ(countIn(firstWith(2), 2, kUpdatedText), 0);

  // Legible Chinese: the font has distinct glyphs for "游" and "戏" (no boxes in their place), and
  // the name cell of row 2 shows exactly the text "游戏0005" drawn with that font.
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(list.Handle(), WM_GETFONT, 0, 0));
  const Picture you = ReferenceCell(L"游", font, {20, 20}, RGB(255, 255, 255), RGB(0, 0, 0), DT_LEFT);
  const Picture xi = ReferenceCell(L"戏", font, {20, 20}, RGB(255, 255, 255), RGB(0, 0, 0), DT_LEFT);
  EXPECT_GT(Differing(you, 0, 0, xi, 20, 20), 10);
  EXPECT_GT(ui::testing::DistinctColors(you), 1);
  const RECT row2 = list.ItemRect(2);
  const int rowHeight = row2.bottom - row2.top;
  const Picture expected = ReferenceCell(list.ItemText(2, 0), font, {140, rowHeight}, TTesselListView::kRowColor,
                                         style.WindowTextColor, DT_LEFT);
  const POINT at = inList(row2.left, row2.top);
  int best = 140 * rowHeight;
  for (int dx = 0; dx <= 8; ++dx)
    best = std::min(best, Differing(shot, at.x + dx, at.y, expected, 130, rowHeight - 1));
  EXPECT_LT(best, 8) << "the name cell does not show the page's text";
}
