/*
 * Tests how actions keep toolbar buttons, menu items and shortcuts in step with page state. The
 * fixture's update callbacks read plain fields such as selected and paused; a test changes a
 * field, triggers a click, popup, key or update pass, then checks the controls and counters.
 * Clicks are sent as the messages a toolbar gives its parent, while keys are posted and need a
 * loop to deliver them. The lifetime tests destroy either the list or the toolbar first and then
 * use what is left.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "TestSupport.h"
#include "ui/Action.h"
#include "ui/Application.h"
#include "ui/Bars.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/TestSeams.h"

using namespace ui;

namespace {

// A page in small: a selection count that the actions' update reads, a toolbar and a menu.
struct Page : ::testing::Test {
  Form form;
  ToolBar bar;
  PopupMenu menu;
  ActionList actions;
  int selected = 0;
  bool paused = false;
  int deletes = 0;
  Action* remove = nullptr;
  Action* pause = nullptr;
  Action* add = nullptr;

  void SetUp() override {
    // The form comes first because the toolbar needs its window handle as parent.
    form.Create({nullptr, L"动作", 400, 200});
    bar.Create({form.Handle(), {0, 0, 400, 30}});
    // These pointers are kept across later Add calls, so the list must not move actions it already
    // holds.
    remove = &actions.Add({L"actDelete",
                           L"删除",
                           L"删除选中的任务",
                           {'D', FCONTROL},
                           [this](Action&) { ++deletes; },
                           [this](Action& a) { a.SetEnabled(selected > 0); }});
    // One update sets three properties: with paused true and one task selected, the button is
    // checked, visible and captioned 继续.
    pause = &actions.Add({L"actPause",
                          L"暂停",
                          L"",
                          {VK_F6, 0},
                          [this](Action&) { paused = !paused; },
                          [this](Action& a) {
                            a.SetChecked(paused);
                            a.SetVisible(selected > 0);
                            a.SetCaption(paused ? L"继续" : L"暂停");
                          }});
    // Has no update callback, so the hidden state set next stays. It shares the deletes counter
    // with the first action, and is put on neither the toolbar nor the menu.
    add = &actions.Add({L"actAdd", L"添加", L"", {}, [this](Action&) { ++deletes; }, {}});
    add->SetVisible(false);
    actions.AddToolButton(bar, *remove);
    actions.AddToolButton(bar, *pause);
    // The order matters: the menu test reads items[0] as delete and items[1] as pause.
    actions.AddMenuItem(menu, *remove);
    actions.AddMenuItem(menu, *pause);
  }

  void ClickTool(int command) {
    // Sent straight to the parent, so the click arrives even when the button is disabled; the
    // refusal then has to come from the action.
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(bar.Handle()));
  }
};

// Runs a loop that knows nothing of our forms, as a plug-in page's host does.
void ForeignLoop(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  MSG msg;
  // Runs for the full time without an early exit. It only translates and dispatches, so a shortcut
  // that works here cannot depend on the application's own loop.
  while (GetTickCount() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void SetControl(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  // Posted key messages do not change the thread's key state, so Ctrl is set by hand; 0x80 is the
  // bit that marks a key as down.
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

}  // namespace

TEST_F(Page, TheUpdatePassSetsEveryBoundToolButton) {
  struct Case {
    int selected;
    bool paused;
    bool removeEnabled;
    bool pauseVisible;
    const wchar_t* pauseCaption;
  } cases[] = {{0, false, false, false, L"暂停"}, {2, false, true, true, L"暂停"}, {1, true, true, true, L"继续"}};
  // One fixture serves all rows, so an update must also undo the previous row: the button hidden
  // with 0 selected has to reappear with 2.
  for (const Case& c : cases) {
    selected = c.selected;
    paused = c.paused;
    actions.Update();
    EXPECT_EQ(bar.ButtonEnabled(remove->Command()), c.removeEnabled) << c.selected;
    EXPECT_EQ(bar.ButtonVisible(pause->Command()), c.pauseVisible) << c.selected;
    EXPECT_EQ(bar.ButtonChecked(pause->Command()), c.paused) << c.selected;
    EXPECT_EQ(bar.ButtonText(pause->Command()), c.pauseCaption) << c.selected;
  }
}

TEST_F(Page, AToolClickRunsAnEnabledActionOnlyAndOtherButtonsKeepTheirHandler) {
  int other = 0;
  ActionList extra;
  Form plain;
  plain.Create({nullptr, L"无动作", 100, 100});
  ToolBar own;
  own.Create({plain.Handle(), {0, 0, 100, 30}});
  // Set before the list adds its button, so binding an action must leave this handler working.
  own.onClick = [&](int c) { other = c; };
  Action& refresh = extra.Add({L"actRefresh", L"刷新", L"", {}, [&](Action&) { ++deletes; }, {}});
  extra.AddToolButton(own, refresh);
  own.AddButton({9002, L"其他"});

  // Update is never called in this test: the click itself has to bring the enabled state up to
  // date, first with 0 selected and then with 1.
  ClickTool(remove->Command());
  EXPECT_EQ(deletes, 0);  // nothing selected: disabled
  selected = 1;
  ClickTool(remove->Command());
  EXPECT_EQ(deletes, 1);
  // 9002 belongs to no action and reaches onClick. The refresh click that follows raises deletes
  // to 2 and must leave other alone.
  SendMessageW(plain.Handle(), WM_COMMAND, MAKEWPARAM(9002, BN_CLICKED), reinterpret_cast<LPARAM>(own.Handle()));
  EXPECT_EQ(other, 9002);
  SendMessageW(plain.Handle(), WM_COMMAND, MAKEWPARAM(refresh.Command(), BN_CLICKED),
               reinterpret_cast<LPARAM>(own.Handle()));
  EXPECT_EQ(deletes, 2);
  EXPECT_EQ(other, 9002);
}

TEST_F(Page, AButtonsTooltipIsItsActionsHintOrElseTheToolbarsOwn) {
  auto tip = [&](int command) {
    // The buffer is filled beforehand, so an untouched text shows that no hint was written.
    wchar_t text[80] = L"原样";
    NMTBGETINFOTIPW nm{};
    nm.hdr = {bar.Handle(), static_cast<UINT_PTR>(bar.Id()), TBN_GETINFOTIPW};
    nm.pszText = text;
    nm.cchTextMax = 80;
    nm.iItem = command;
    SendMessageW(form.Handle(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    return std::wstring(text);
  };
  EXPECT_EQ(tip(remove->Command()), L"删除选中的任务");
  EXPECT_EQ(tip(pause->Command()), L"原样");  // no hint
}

TEST_F(Page, AHiddenActionStillRunsFromCodeAndADisabledOneDoesNot) {
  // Hidden but enabled, so it runs; remove has nothing selected, and its refused call leaves the
  // counter at 1.
  EXPECT_TRUE(add->Execute());
  EXPECT_EQ(deletes, 1);
  EXPECT_FALSE(remove->Execute());
  EXPECT_EQ(deletes, 1);
}

TEST_F(Page, TheMenuUpdatesAtPopupShowsShortcutsAndRunsTheChoice) {
  form.Show();
  selected = 0;
  // Popup blocks in the menu's own loop, so the closing key is arranged beforehand.
  ui::testing::WhenWindowAppears(ui::testing::FindShownMenu, [](HWND m) { PostMessageW(m, WM_KEYDOWN, VK_ESCAPE, 0); });
  menu.Popup(form.Handle(), {50, 50});
  // The items keep the state given to them when the menu opened: delete disabled, pause hidden,
  // and the shortcut after a tab.
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_FALSE(menu.items[0].enabled);
  EXPECT_FALSE(menu.items[1].visible);
  EXPECT_EQ(menu.items[0].text, L"删除\tCtrl+D");

  selected = 3;
  // Down highlights the first item, delete, and Return chooses it, which takes deletes from 0 to
  // 1.
  ui::testing::WhenWindowAppears(ui::testing::FindShownMenu, [](HWND m) {
    PostMessageW(m, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(m, WM_KEYDOWN, VK_RETURN, 0);
  });
  menu.Popup(form.Handle(), {50, 50});
  EXPECT_TRUE(menu.items[0].enabled);
  EXPECT_EQ(deletes, 1);
}

TEST_F(Page, ShortcutsOfTheFormRunInAnyLoopAndDisabledOnesPassTheKeyOn) {
  Edit edit;
  edit.Create({form.Handle(), {10, 40, 200, 64}});
  int editKeys = 0;
  edit.onKeyDown = [&](KeyEvent&) { ++editKeys; };
  actions.AttachShortCuts(form);
  selected = 1;

  // The key is addressed to the edit, yet the action takes it: paused flips and the edit sees
  // nothing.
  PostMessageW(edit.Handle(), WM_KEYDOWN, VK_F6, 0);
  ForeignLoop(100);
  EXPECT_TRUE(paused);
  EXPECT_EQ(editKeys, 0);

  SetControl(true);
  PostMessageW(edit.Handle(), WM_KEYDOWN, 'D', 0);
  ForeignLoop(100);
  EXPECT_EQ(deletes, 1);
  // Ctrl is still down, but a disabled action must not swallow the key, so the edit counts its
  // first one.
  selected = 0;  // disabled now
  PostMessageW(edit.Handle(), WM_KEYDOWN, 'D', 0);
  ForeignLoop(100);
  SetControl(false);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(editKeys, 1);

  PostMessageW(edit.Handle(), WM_KEYDOWN, 'D', 0);  // without Ctrl: not the shortcut
  ForeignLoop(100);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(editKeys, 2);
}

TEST(ActionListLifetime, ABarOrMenuThatOutlivesItsListRunsNothing) {
  Form form;
  form.Create({nullptr, L"寿命", 300, 100});
  ToolBar bar;
  bar.Create({form.Handle(), {0, 0, 300, 30}});
  Edit edit;
  edit.Create({form.Handle(), {10, 40, 200, 64}});
  int editKeys = 0;
  edit.onKeyDown = [&](KeyEvent&) { ++editKeys; };
  PopupMenu menu;
  int runs = 0;
  int command = 0;
  {
    ActionList actions;
    Action& a = actions.Add({L"actRun", L"运行", L"", {VK_F7, 0}, [&](Action&) { ++runs; }, {}});
    // Copied out because the action dies with the list at the end of this block.
    command = a.Command();
    actions.AddToolButton(bar, a);
    actions.AddMenuItem(menu, a);
    actions.AttachShortCuts(form);
  }
  // The old command is tried by toolbar, menu and key. Calling menu.onCommand directly also
  // requires that the handler is not empty, since an empty std::function throws.
  SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(bar.Handle()));
  menu.onCommand(command);
  PostMessageW(edit.Handle(), WM_KEYDOWN, VK_F7, 0);
  ForeignLoop(100);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(editKeys, 1);  // the key hook went with the list
}

TEST(ActionListLifetime, AListThatOutlivesItsToolBarSkipsIt) {
  ActionList actions;
  bool enabled = true;
  Action& a = actions.Add({L"actRun", L"运行", L"", {}, {}, [&](Action& x) { x.SetEnabled(enabled); }});
  {
    Form form;
    form.Create({nullptr, L"寿命", 300, 100});
    ToolBar bar;
    bar.Create({form.Handle(), {0, 0, 300, 30}});
    actions.AddToolButton(bar, a);
  }
  enabled = false;
  actions.Update();  // must not touch the destroyed toolbar
  // The update callback did run and changed the action, so only the lost toolbar was skipped.
  EXPECT_FALSE(a.Enabled());
}

TEST_F(Page, TheIdleUpdateRunsBeforeAModalDialogWaitsForInput) {
  actions.SetUpdateOnIdle(true);
  selected = 1;  // changed without an explicit update
  Form dialog;
  dialog.Create({form.Handle(), L"空闲", 200, 100});
  TestSeams seams;
  bool enabledWhileShown = false;
  // Runs while the dialog is up: it records the button state and then ends the modal loop, which
  // would otherwise keep waiting.
  seams.Answer(L"空闲", [&](Form& f) {
    enabledWhileShown = bar.ButtonEnabled(remove->Command());
    f.SetModalResult(mrOk);
  });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_TRUE(enabledWhileShown);
  actions.SetUpdateOnIdle(false);
}

TEST(ShortCutText, NamesModifiersAndKeys) {
  struct Case {
    ShortCut sc;
    const wchar_t* text;
  } cases[] = {
      {{'A', FCONTROL}, L"Ctrl+A"}, {{VK_F5, 0}, L"F5"}, {{VK_DELETE, FSHIFT | FALT}, L"Shift+Alt+Del"}, {{}, L""}};
  // Modifiers come out in a fixed order, Shift before Alt, and an empty shortcut gives an empty
  // text.
  for (const Case& c : cases) EXPECT_EQ(ShortCutText(c.sc), c.text);
}
