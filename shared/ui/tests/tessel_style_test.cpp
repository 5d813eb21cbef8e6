/*
 * Checks the house style on real windows: edge hit tests, size limits, window styles, double
 * buffering, menu fonts, replaced window procedures and the progress bar. Most form tests create
 * the form and its controls, apply SetTesselStyle, then send messages or read styles and pixels to
 * see the effect. Painting and menu tests need the form shown first. Menus block while open, so
 * the code that measures or answers one is registered before it is shown. The progress bar tests
 * draw into a picture in memory and need no window.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>

#include "TestSupport.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/ComboBox.h"
#include "ui/Fonts.h"
#include "ui/Gdi.h"
#include "ui/Form.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Panel.h"
#include "ui/Picture.h"
#include "ui/TesselVclStyle.h"
#include "ui/ThemeStyle.h"
#include "ui/TreeView.h"

namespace {

// Each test gets a form at a fixed place, 100,100 to 500,400 on the screen, so the edge points are
// known and well inside positive coordinates.
struct StyledForm : ::testing::Test {
  ui::Form form;
  void SetUp() override {
    form.Create({nullptr, L"样式窗体", 400, 300, true});
    SetWindowPos(form.Handle(), nullptr, 100, 100, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  }
};

}  // namespace

// Points up to 3 pixels in from the left edge answer that edge, and the point 4 pixels in does
// not. Where two edges meet the corner wins: left + 3 with top + 3 is HTTOPLEFT, not HTLEFT.
// WM_NCHITTEST takes screen coordinates, hence the form's bounds.
TEST_F(StyledForm, HitTestsNearEdgesAndCornersAnswerTheEdge) {
  TTesselStyleForm::SetTesselStyle(form, true, true);
  const RECT r = form.Bounds();
  struct Case {
    int x, y;
    LRESULT expected;
  } cases[] = {
      {r.left + 3, r.top + 3, HTTOPLEFT},       {r.left + 3, r.top + 100, HTLEFT},
      {r.right - 3, r.top + 3, HTTOPRIGHT},     {r.left + 3, r.bottom - 3, HTBOTTOMLEFT},
      {r.right - 3, r.bottom - 3, HTBOTTOMRIGHT}, {r.left + 100, r.top + 3, HTTOP},
      {r.right - 3, r.top + 100, HTRIGHT},      {r.left + 100, r.bottom - 3, HTBOTTOM},
      {r.left, r.top + 100, HTLEFT},            {r.right - 1, r.top + 100, HTRIGHT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageW(form.Handle(), WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.expected) << c.x << "," << c.y;
  // Outside the zone the window's own answer stays.
  for (POINT p : {POINT{r.left + 4, r.top + 100}, POINT{r.left + 200, r.top + 150}}) {
    // The expected value is asked of DefWindowProcW, since the system's own answer depends on its
    // frame sizes.
    const LPARAM lp = MAKELPARAM(p.x, p.y);
    EXPECT_EQ(SendMessageW(form.Handle(), WM_NCHITTEST, 0, lp), DefWindowProcW(form.Handle(), WM_NCHITTEST, 0, lp));
  }
}

// The limits are minimum width, minimum height, maximum width and maximum height, and 0 means no
// limit. A proposed width of 900 with a maximum of 800 moves right from 1000 to 900; a height of
// 50 with a minimum of 200 moves bottom from 150 to 300. Left and top stay where they are.
TEST_F(StyledForm, SizingIsClampedToTheConstraintsThatAreSet) {
  TTesselStyleForm::SetTesselStyle(form, true, true);
  struct Case {
    ui::SizeConstraints c;
    RECT proposed;
    RECT expected;
  } cases[] = {
      {{0, 0, 800, 0}, {100, 100, 1000, 400}, {100, 100, 900, 400}},
      {{300, 0, 0, 0}, {100, 100, 300, 400}, {100, 100, 400, 400}},
      {{0, 200, 0, 500}, {100, 100, 500, 700}, {100, 100, 500, 600}},
      {{0, 200, 0, 500}, {100, 100, 500, 150}, {100, 100, 500, 300}},
      {{0, 0, 0, 0}, {100, 100, 2000, 1500}, {100, 100, 2000, 1500}},
  };
  for (const Case& c : cases) {
    form.SetConstraints(c.c);
    RECT rc = c.proposed;
    // WM_SIZING passes a pointer to the proposed rectangle, and the window corrects it in place.
    // The height is limited too, although it is the right edge that is dragged.
    SendMessageW(form.Handle(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&rc));
    EXPECT_TRUE(EqualRect(&rc, &c.expected)) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
  }
}

TEST_F(StyledForm, SizeableStyleHasOnlyTheSystemMenuAndNoIcon) {
  // The form starts out not sizeable, so the thick frame found below comes from the style call.
  form.SetSizeable(false);
  TTesselStyleForm::SetTesselStyle(form, false, true);
  const LONG style = GetWindowLongW(form.Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_HSCROLL | WS_VSCROLL));
  // With this extended style Windows draws no icon in the title bar.
  EXPECT_TRUE(GetWindowLongW(form.Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

// The controls exist before the style is applied, so the call has to find them on the form. Only
// the pure drop-down list becomes owner-drawn, with items 14 high; the combo box with an edit
// field does not.
TEST_F(StyledForm, FormStyleReachesTheControlsOfTheForm) {
  ui::ComboBox list, edit;
  list.Create({form.Handle(), {10, 10, 150, 200}, ui::ComboBox::Kind::DropDownList, {L"甲", L"乙"}});
  edit.Create({form.Handle(), {10, 40, 150, 200}, ui::ComboBox::Kind::DropDown, {L"丙"}});
  ui::GroupBox group;
  group.Create({form.Handle(), {10, 80, 200, 150}, L"分组"});
  ui::ToolBar tools;
  tools.Create({form.Handle(), {0, 0, 400, 30}});
  TTesselStyleForm::SetTesselStyle(form);
  EXPECT_TRUE(list.OwnerDrawn());
  EXPECT_EQ(list.ItemHeight(), 14);
  EXPECT_FALSE(edit.OwnerDrawn());
  EXPECT_EQ(group.Font(), ui::BoldFont());
  EXPECT_TRUE(tools.Gradient());
}

// Double buffering is checked by the kind of DC that drawing code receives: OBJ_DC is the window
// itself, OBJ_MEMDC a bitmap in memory. The list and the toolbar are checked through their native
// double-buffer styles instead.
TEST_F(StyledForm, EveryControlOfTheFormIsDoubleBuffered) {
  ui::ToolBar tools;
  tools.Create({form.Handle(), {0, 0, 400, 30}});
  ui::ListView list;
  list.Create({form.Handle(), {10, 40, 190, 140}});
  ui::TreeView tree;
  tree.Create({form.Handle(), {200, 40, 390, 140}});
  constexpr COLORREF kPanelColor = RGB(0x20, 0x80, 0x40);
  ui::Panel panel;
  panel.Create({form.Handle(), {10, 150, 190, 290}, kPanelColor});
  DWORD paintedOn = 0;
  panel.onPaint = [&](ui::PaintEvent& e) {
    paintedOn = GetObjectType(e.canvas.Handle());
    e.canvas.FillRect({0, 0, 20, 20}, RGB(255, 0, 0));
  };
  // The panel is painted once before styling to prove that it draws directly to the window.
  // Without this, the later OBJ_MEMDC could have been true from the start.
  form.Show();
  panel.Repaint();
  ui::testing::Pump();
  EXPECT_EQ(paintedOn, static_cast<DWORD>(OBJ_DC));

  TTesselStyleForm::SetTesselStyle(form);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&tools, &list, &tree, &panel})
    EXPECT_TRUE(c->DoubleBuffered());
  EXPECT_TRUE(list.ExtendedStyle() & LVS_EX_DOUBLEBUFFER);
  // The tree paints into a memory DC, through its own style or through the wrapper.
  tree.AddNode(nullptr, L"节点");
  DWORD treeDrawnOn = 0;
  // Custom draw hands over the DC the tree is really painting on, which its style bits alone would
  // not prove.
  tree.onCustomDraw = [&](ui::TreeCustomDrawEvent& e) { treeDrawnOn = GetObjectType(e.draw->nmcd.hdc); };
  tree.Repaint();
  ui::testing::Pump();
  EXPECT_EQ(treeDrawnOn, static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_GT(ui::testing::DistinctColors(ui::Picture::CaptureWindow(tree.Handle())), 2);  // the node text shows
  EXPECT_TRUE(SendMessageW(tools.Handle(), TB_GETEXTENDEDSTYLE, 0, 0) & TBSTYLE_EX_DOUBLEBUFFER);
  panel.Repaint();
  ui::testing::Pump();
  EXPECT_EQ(paintedOn, static_cast<DWORD>(OBJ_MEMDC));
  // The buffer holds the panel's background too, not only what the handler drew.
  const ui::Picture shot = ui::Picture::CaptureWindow(panel.Handle());
  // The handler fills only the 20 by 20 corner. The point 5,5 lies inside it and is red; 100,100
  // lies outside and must show the panel colour, not an unfilled buffer.
  EXPECT_EQ(shot.Pixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(shot.Pixel(100, 100), kPanelColor);
}

// The menu font reaches the items of popup menus: a menu drawn with a large font has taller
// items than one drawn with the house font (宋体, 9 pt).
TEST_F(StyledForm, PopupMenusDrawWithTheMenuFont) {
  form.Show();
  ui::PopupMenu menu;
  menu.items = {{11, L"打开游戏"}, {0, L""}, {12, L"删除\tDel"}};
  // Opens the menu, measures its first item and closes it with Esc, which makes Show return 0 for
  // no choice. The height stays 0 if the item could not be measured, which fails the lower limits
  // below.
  auto shownItemHeight = [&] {
    int height = 0;
    ui::testing::WhenWindowAppears(&ui::testing::FindShownMenu, [&](HWND m) {
      auto hmenu = reinterpret_cast<HMENU>(SendMessageW(m, MN_GETHMENU, 0, 0));
      RECT rc{};
      if (GetMenuItemRect(form.Handle(), hmenu, 0, &rc)) height = rc.bottom - rc.top;
      PostMessageW(m, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(menu.Show(form.Handle(), {150, 150}), 0);
    return height;
  };
  ui::SetMenuFont(L"宋体", 28);
  const int large = shownItemHeight();
  // Sets the house font after the large one, so the second measurement shows the change and later
  // menus do not keep the 28 point font.
  TTesselStyleForm::SetTesselMenu();
  const int house = shownItemHeight();
  // Converts points to pixels for this screen: at 96 dpi, 28 points are 37 pixels and 9 points are
  // 12. A house item must then be at least 12 high and less than 37.
  auto fontHeight = [](int points) {
    ui::WindowDC screen(nullptr);
    return MulDiv(points, GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
  };
  EXPECT_GE(large, fontHeight(28));
  EXPECT_GE(house, fontHeight(9));
  EXPECT_LT(house, fontHeight(28));
  // A mnemonic still chooses its item although the items are drawn by the owner.
  menu.items = {{21, L"打开(&O)"}, {22, L"删除(&D)"}};
  ui::testing::WhenWindowAppears(&ui::testing::FindShownMenu, [](HWND m) { PostMessageW(m, WM_CHAR, L'd', 0); });
  EXPECT_EQ(menu.Show(form.Handle(), {150, 150}), 22);
}

TEST(Registry, ReplacesOnceRunsTheHandlerFirstAndRestores) {
  // The registry is declared before the form, so it outlives the window whose procedure it
  // replaces.
  TWncProcReplaceForHelper registry;
  ui::Form form;
  form.Create({nullptr, L"r", 100, 100});
  std::vector<UINT> seen;
  // Returning true ends the message with m.Result; returning false passes it on to the old
  // procedure.
  auto handler = [&](TMessage& m, TWncProcReplaceForHelper::TReplaceData& d) {
    seen.push_back(m.Msg);
    if (m.Msg == WM_APP + 1) {
      m.Result = 42 + d.FObject;
      return true;
    }
    return false;
  };
  auto* entry = registry.ReplaceWndProc(form, 7, handler);
  ASSERT_NE(entry, nullptr);
  // A second replacement for the same window must not stack another handler. The entry keeps
  // FObject 7, so the message below answers 42 + 7 = 49 and not 51.
  EXPECT_EQ(registry.ReplaceWndProc(form, 9, handler), entry);  // the existing entry, unchanged
  EXPECT_EQ(entry->FObject, 7);
  EXPECT_EQ(registry.GetData(form.Handle()), entry);
  EXPECT_EQ(SendMessageW(form.Handle(), WM_APP + 1, 0, 0), 49);
  SetWindowTextW(form.Handle(), L"标题");  // not handled: the old procedure still works
  EXPECT_EQ(form.Text(), L"标题");
  registry.RestoreOldWndProc(form.Handle());
  EXPECT_EQ(registry.GetData(form.Handle()), nullptr);
  // Earlier messages were recorded too, so the list is emptied to show that the handler no longer
  // runs after the restore. The message then gets the default answer, 0.
  seen.clear();
  EXPECT_EQ(SendMessageW(form.Handle(), WM_APP + 1, 0, 0), 0);
  EXPECT_TRUE(seen.empty());
}

// Here the window is destroyed without a restore call, so the registry must drop the entry itself.
// Windows can reuse handle values, and an old entry would then apply to an unrelated window.
TEST(Registry, AnEntryGoesWithItsWindow) {
  TWncProcReplaceForHelper registry;
  int calls = 0;
  HWND handle = nullptr;
  {
    ui::Form form;
    form.Create({nullptr, L"r", 100, 100});
    handle = form.Handle();
    registry.ReplaceWndProc(form, 0, [&](TMessage&, TWncProcReplaceForHelper::TReplaceData&) {
      ++calls;
      return false;
    });
    EXPECT_EQ(registry.Count(), 1u);
  }
  // The window is gone: so is its entry, whatever window gets the handle next.
  EXPECT_EQ(registry.Count(), 0u);
  EXPECT_EQ(registry.GetData(handle), nullptr);
}

// Positions below zero count as zero, those past the maximum count as full, and a maximum of 0
// gives 0.00% instead of a division by zero. In the last case multiplying the position before
// dividing would overflow 64 bits.
TEST(ProgressBar, PercentTexts) {
  struct Case {
    int64_t position, max;
    const wchar_t* text;
  } cases[] = {
      {505, 10000, L"5.05%"}, {3, 0, L"0.00%"},     {12, 10, L"100.00%"}, {10, 10, L"100.00%"},
      {0, 10, L"0.00%"},      {1, 3, L"33.33%"},    {-5, 10, L"0.00%"},
      {INT64_C(4611686018427387904), INT64_MAX, L"50.00%"},  // no overflow on huge sizes
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressBarText(c.position, c.max), c.text) << c.position << "/" << c.max;
}

TEST(ProgressBar, DrawsTroughFillAndKeepsTheBrush) {
  // A COLORREF stores blue in the high byte and red in the low one, so this is red E8, green EF,
  // blue F4.
  const COLORREF trough = 0xF4EFE8;
  const COLORREF fill = 0xF28752;
  struct Case {
    int64_t position, max;
    int probeX;
    COLORREF expected;
  } cases[] = {
      {505, 10000, 7, fill}, {505, 10000, 40, trough}, {3, 0, 7, trough}, {12, 10, 192, fill}, {5, 10, 99, fill},
      {5, 10, 101, trough},
  };
  // The probes sit on both sides of where the fill ends in a bar 200 wide. At 5 of 10 the end is
  // near the middle, so 99 is filled and 101 is not; at 12 of 10 the fill is limited to the bar
  // and still reaches 192.
  for (const Case& c : cases) {
    ui::Picture pic(200, 30);
    ui::PictureDC dc(pic);
    ui::Canvas canvas(dc.dc());
    // An unusual brush colour shows two things: the outer rectangle uses the caller's brush, and
    // the same brush is back after the call.
    canvas.SetBrushColor(RGB(1, 2, 3));
    DrawProgressBar(canvas, {0, 0, 200, 30}, c.position, c.max);
    EXPECT_EQ(canvas.BrushColor(), RGB(1, 2, 3));
    EXPECT_FALSE(canvas.BrushClear());
    // GDI may hold drawing calls in a batch, so they are flushed before the picture's pixels are
    // read.
    GdiFlush();
    EXPECT_EQ(pic.Pixel(2, 2), RGB(1, 2, 3));  // the outer rectangle takes the current brush
    EXPECT_EQ(pic.Pixel(c.probeX, 5), c.expected) << c.position << "/" << c.max << " at " << c.probeX;
  }
}
