/*
 * Checks the control wrappers against real native windows, mostly as children of a form that each
 * fixture test gets anew. Tests send or post the messages that user input would cause, then
 * compare callbacks and state read back from the control. Where a call blocks in a modal loop, a
 * watch set beforehand supplies the input. Some native controls notify their parent only about
 * user actions, so those tests change the state by message and send the notification themselves.
 * The style record test at the end needs no window.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "TestSupport.h"
#include "ui/Application.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Panel.h"
#include "ui/Splitter.h"
#include "ui/TabControl.h"
#include "ui/ThemeStyle.h"
#include "ui/TreeView.h"

using namespace ui;
using ui::testing::PumpUntil;

namespace {

struct FormFixture : ::testing::Test {
  Form form;
  void SetUp() override { form.Create({nullptr, L"测试窗体", 400, 300}); }
};

}  // namespace

TEST_F(FormFixture, ButtonClickComesBackToItsWrapperAndSetsTheModalResult) {
  Button ok;
  ok.Create({form.Handle(), {10, 10, 90, 35}, L"确定", mrOk});
  int clicks = 0;
  ok.onClick = [&] { ++clicks; };
  // The native button answers by notifying the form, which has to find the wrapper again. The
  // button's mrOk is stored even though no modal loop is running.
  SendMessageW(ok.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form.GetModalResult(), mrOk);
}

TEST_F(FormFixture, ShowModalAnswersTheButtonPressedOrCancelForTheCloseBox) {
  Button yes;
  yes.Create({form.Handle(), {10, 10, 90, 35}, L"是", mrYes});
  // The button exists before the form is shown, so the handle is withheld until the form is
  // visible; a click posted earlier would not be answering the modal loop.
  ui::testing::WhenWindowAppears([&] { return IsWindowVisible(form.Handle()) ? yes.Handle() : nullptr; },
                                 [](HWND b) { PostMessageW(b, BM_CLICK, 0, 0); });
  EXPECT_EQ(form.ShowModal(), mrYes);
  EXPECT_FALSE(IsWindowVisible(form.Handle()));

  // The form was hidden, not destroyed, so it can be shown again; mrYes from the first run must
  // not leak into this answer.
  ui::testing::WhenWindowAppears([&] { return IsWindowVisible(form.Handle()) ? form.Handle() : nullptr; },
                                 [](HWND f) { PostMessageW(f, WM_CLOSE, 0, 0); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST_F(FormFixture, EscAndEnterPressTheCancelAndDefaultButtons) {
  Button ok, cancel;
  ok.Create({form.Handle(), {10, 10, 90, 35}, L"确定", mrOk});
  cancel.Create({form.Handle(), {100, 10, 180, 35}, L"取消", mrCancel});
  form.SetDefaultButton(&ok);
  form.SetCancelButton(&cancel);
  for (auto [key, expected] : {std::pair{VK_ESCAPE, mrCancel}, std::pair{VK_RETURN, mrOk}}) {
    ui::testing::WhenWindowAppears([&] { return IsWindowVisible(form.Handle()) ? form.Handle() : nullptr; },
                                   [&, k = key](HWND) {
                                     // Focus is on the OK button in both rounds, so Esc has to
                                     // reach the cancel button although another button has the
                                     // focus.
                                     ok.SetFocus();
                                     PostMessageW(ok.Handle(), WM_KEYDOWN, k, 0);
                                   });
    EXPECT_EQ(form.ShowModal(), expected) << key;
  }
}

TEST_F(FormFixture, AWrapperIsCutFromItsWindowWhenTheWindowIsDestroyed) {
  auto edit = std::make_unique<Edit>();
  edit->Create({form.Handle(), {10, 10, 200, 32}, L"abc"});
  // Saved now because Handle() turns null once the window is gone, and the lookup by the old
  // handle must fail too.
  HWND hwnd = edit->Handle();
  EXPECT_EQ(Control::FromHandle(hwnd), edit.get());
  DestroyWindow(hwnd);
  EXPECT_EQ(edit->Handle(), nullptr);
  EXPECT_EQ(Control::FromHandle(hwnd), nullptr);
  edit.reset();  // must not touch the destroyed window

  // A form's children are destroyed with it; their wrappers outlive them safely.
  Label label;
  {
    Form owner;
    owner.Create({nullptr, L"x", 100, 100});
    label.Create({owner.Handle(), {0, 0, 50, 20}, L"子"});
  }
  EXPECT_EQ(label.Handle(), nullptr);
}

TEST_F(FormFixture, EditReportsChangesAndKeepsItsLimit) {
  Edit edit;
  edit.Create({form.Handle(), {10, 10, 200, 32}});
  int changes = 0;
  edit.onChange = [&] { ++changes; };
  edit.SetText(L"中文");
  // Setting the text from code counts as a change, and exactly once.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(edit.Text(), L"中文");
  // No limit has been set yet, which reads as 0.
  EXPECT_EQ(edit.MaxLength(), 0);
  edit.SetMaxLength(4);
  EXPECT_EQ(edit.MaxLength(), 4);
}

TEST_F(FormFixture, OwnerDrawnComboKeepsItemsSelectionAndGetsTheFixedHeight) {
  ComboBox combo;
  combo.Create({form.Handle(), {10, 10, 160, 200}, ComboBox::Kind::DropDownList, {L"一", L"二", L"三"}});
  // Selected before the switch to owner drawing, so items, selection and the onChange handler all
  // have to survive it. The handle and id are read again afterwards rather than kept.
  combo.SetItemIndex(1);
  int changes = 0;
  combo.onChange = [&] { ++changes; };
  combo.MakeOwnerDrawn(14);
  EXPECT_TRUE(combo.OwnerDrawn());
  EXPECT_TRUE(GetWindowLongW(combo.Handle(), GWL_STYLE) & CBS_OWNERDRAWFIXED);
  EXPECT_EQ(combo.Count(), 3);
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(combo.Item(2), L"三");
  EXPECT_EQ(combo.ItemHeight(), 14);
  // A combo box sends this only for a user's choice, not for a selection made by code, so it is
  // sent by hand.
  SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(combo.Id(), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo.Handle()));
  EXPECT_EQ(changes, 1);
}

TEST_F(FormFixture, ListViewItemsChecksAndVirtualTexts) {
  ListView list;
  list.Create({form.Handle(), {0, 0, 380, 200}, true});
  list.AddColumn(L"名称", 120);
  list.AddColumn(L"大小", 80, LVCFMT_RIGHT);
  EXPECT_EQ(list.ColumnCount(), 2);
  EXPECT_EQ(list.ColumnCaption(1), L"大小");
  const int a = list.AddItem(L"游戏A", {L"1 GB"});
  list.AddItem(L"游戏B", {L"2 GB"});
  EXPECT_EQ(list.ItemCount(), 2);
  // Column 0 is the item's own text, so the first extra text is column 1.
  EXPECT_EQ(list.ItemText(a, 1), L"1 GB");
  list.SetChecked(1, true);
  EXPECT_FALSE(list.Checked(0));
  EXPECT_TRUE(list.Checked(1));
  int changed = 0;
  list.onItemChanged = [&](ListItemChangedEvent&) { ++changed; };
  list.SetSelected(0, true);
  // One selection can bring several change notifications, for focus and for selection, so the
  // exact number is left open.
  EXPECT_GT(changed, 0);
  // -1 starts the search before the first row, so row 0 itself can be found.
  EXPECT_EQ(list.NextSelected(-1), 0);

  ListView virt;
  virt.Create({form.Handle(), {0, 0, 380, 200}, false, true});
  virt.AddColumn(L"序号", 100);
  // A virtual list stores no texts and asks for each when needed; this answer has 300 characters
  // plus the row number.
  virt.onGetDispInfo = [](ListGetDispInfoEvent& e) { e.text = std::wstring(300, L'长') + std::to_wstring(e.item); };
  virt.SetVirtualCount(1000);
  EXPECT_EQ(virt.ItemCount(), 1000);
  // A text longer than the list's buffer is cut at the buffer, never written past it.
  EXPECT_EQ(virt.ItemText(7, 0).substr(0, 3), L"长长长");
}

TEST_F(FormFixture, TreeViewNodesAndSelection) {
  TreeView tree;
  tree.Create({form.Handle(), {0, 0, 200, 200}});
  HTREEITEM root = tree.AddNode(nullptr, L"全部游戏", 1);
  HTREEITEM child = tree.AddNode(root, L"网络游戏", 2);
  HTREEITEM selected = nullptr;
  tree.onSelect = [&](HTREEITEM n) { selected = n; };
  tree.Expand(root);
  tree.Select(child);
  EXPECT_EQ(selected, child);
  EXPECT_EQ(tree.NodeText(child), L"网络游戏");
  EXPECT_EQ(tree.NodeValue(child), 2);
  EXPECT_EQ(tree.ParentNode(child), root);
  // Nodes at every depth count: one root and one child make 2.
  EXPECT_EQ(tree.Count(), 2);
}

TEST_F(FormFixture, TabPagesShowOnlyTheActivePage) {
  TabControl tabs;
  tabs.Create({form.Handle(), {0, 0, 380, 260}});
  Panel& p0 = tabs.AddPage(L"第一页");
  Panel& p1 = tabs.AddPage(L"第二页");
  int changedTo = -1;
  tabs.onChange = [&](int i) { changedTo = i; };
  EXPECT_TRUE(p0.Visible());
  EXPECT_FALSE(p1.Visible());
  // Setting the tab by message sends no change notification, so the selection is made first and
  // the notification follows by hand; the pages must then swap.
  SendMessageW(tabs.Handle(), TCM_SETCURSEL, 1, 0);
  NMHDR hdr{tabs.Handle(), static_cast<UINT_PTR>(tabs.Id()), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageW(form.Handle(), WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  EXPECT_EQ(changedTo, 1);
  EXPECT_FALSE(p0.Visible());
  EXPECT_TRUE(p1.Visible());
  // A child of a page reports to its own wrapper through the page.
  CheckBox box;
  // The box's parent is the page, not the form, so its click has to be passed back by the page.
  box.Create({p1.Handle(), {5, 5, 100, 25}, L"记住密码"});
  int clicks = 0;
  box.onClick = [&] { ++clicks; };
  SendMessageW(box.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(box.Checked());
}

TEST_F(FormFixture, SplitterDragMovesTheBarAndReportsItsPosition) {
  Splitter split;
  split.Create({form.Handle(), {100, 0, 104, 300}});
  int moved = -1;
  split.onMoved = [&](int pos) { moved = pos; };
  // Coordinates are relative to the bar: pressed at 2 and moved to 32 is 30 to the right, so the
  // left edge goes from 100 to 130.
  SendMessageW(split.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 50));
  SendMessageW(split.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(32, 50));
  SendMessageW(split.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(32, 50));
  EXPECT_EQ(moved, 130);
  EXPECT_EQ(split.Left(), 130);
}

TEST_F(FormFixture, BarsAndToolButtons) {
  StatusBar status;
  // The first part ends at 100; -1 lets the second run to the right edge.
  status.Create({form.Handle(), {100, -1}});
  status.SetPartText(1, L"已连接");
  EXPECT_EQ(status.PartText(1), L"已连接");

  ProgressBar progress;
  progress.Create({form.Handle(), {10, 100, 200, 120}, 10});
  progress.SetPosition(4);
  EXPECT_EQ(progress.Position(), 4);

  ToolBar tools;
  tools.Create({form.Handle(), {0, 0, 400, 30}});
  tools.AddButton({101, L"下载"});
  // A separator takes a place in the toolbar, which makes the count 3 with only two commands.
  tools.AddButton({0, L"", I_IMAGENONE, true});
  tools.AddButton({102, L"刷新"});
  EXPECT_EQ(tools.ButtonCount(), 3);
  int clicked = 0;
  tools.onClick = [&](int c) { clicked = c; };
  SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), reinterpret_cast<LPARAM>(tools.Handle()));
  EXPECT_EQ(clicked, 102);
}

TEST(Timer, TicksWhileEnabledAndStopsWhenDisabledOrDestroyed) {
  int ticks = 0;
  {
    Timer timer;
    timer.SetInterval(10);
    timer.onTimer = [&] {
      // The timer is switched off inside its own callback, at the third tick.
      if (++ticks == 3) timer.SetEnabled(false);
    };
    timer.SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    EXPECT_FALSE(timer.Enabled());
  }
  // The timer object is gone by now; a tick still delivered here would raise the count above 3.
  ui::testing::Pump();
  EXPECT_EQ(ticks, 3);
}

TEST(PopupMenu, ReturnsTheChosenCommandAndZeroWhenCancelled) {
  Form form;
  form.Create({nullptr, L"菜单", 200, 200});
  form.Show();
  PopupMenu menu;
  // The middle entry with command 0 is a separator.
  menu.items = {{11, L"打开"}, {0, L""}, {12, L"删除"}};
  const auto findMenu = &ui::testing::FindShownMenu;
  ui::testing::WhenWindowAppears(findMenu, [](HWND m) { PostMessageW(m, WM_KEYDOWN, VK_ESCAPE, 0); });
  EXPECT_EQ(menu.Show(form.Handle(), {50, 50}), 0);
  // Down moves to the first entry and Return chooses it, so Show returns 11; the Esc run before
  // gave 0.
  ui::testing::WhenWindowAppears(findMenu, [](HWND m) {
    PostMessageW(m, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(m, WM_KEYDOWN, VK_RETURN, 0);
  });
  EXPECT_EQ(menu.Show(form.Handle(), {50, 50}), 11);
}

TEST(ThemeStyleRecord, AdoptsOnlyAWholeRecordOfOurVersion) {
  // A full copy of the house style, so WindowColor is the only colour that tells the two apart.
  ThemeStyle other = HouseStyle();
  other.WindowColor = RGB(1, 2, 3);
  struct Case {
    uint32_t size;
    uint32_t version;
    bool accepted;
  } cases[] = {{sizeof(ThemeStyle), kThemeStyleVersion, true},
               {sizeof(ThemeStyle) - 4, kThemeStyleVersion, false},
               {sizeof(ThemeStyle), kThemeStyleVersion + 1, false}};
  for (const Case& c : cases) {
    // Starts each row from the house style; otherwise the colour accepted in the first row would
    // still be active when the refused rows are checked.
    ResetStyle();
    other.StructSize = c.size;
    other.Version = c.version;
    EXPECT_EQ(AdoptStyle(&other), c.accepted);
    EXPECT_EQ(ActiveStyle().WindowColor, c.accepted ? RGB(1, 2, 3) : HouseStyle().WindowColor);
  }
  EXPECT_FALSE(AdoptStyle(nullptr));
  // The active style is shared by the whole program, so the next test must not inherit this one's.
  ResetStyle();
}
