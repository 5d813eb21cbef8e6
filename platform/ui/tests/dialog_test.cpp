/*
 * Exercises where a modal dialog is placed, which window owns it and how it closes, on real
 * windows and a real message loop. One test feeds fixed rectangles to the placement function,
 * while the rest open dialogs and read the outcome back from the system. Execute holds the test
 * until the dialog has closed, so a test that drives an open dialog registers its
 * WhenWindowAppears action first. That action waits for the dialog to be visible, then posts the
 * message that ends it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "TestSupport.h"
#include "ui/Application.h"
#include "ui/Dialog.h"

using namespace ui;
using ui::testing::WhenWindowAppears;

TEST(CenteredInside, CentresOnTheOwnerAndStaysInsideTheWorkArea) {
  // The fourth case shows the order of the sums: the owner's middle is y = 850, less half the
  // height gives 800, and the limit 738 - 100 brings it to 638.
  const RECT work{0, 0, 1024, 738};
  struct Case {
    SIZE size;
    RECT owner;
    POINT at;
  } cases[] = {
      {{200, 100}, {100, 100, 500, 400}, {200, 200}},   // centred on the owner
      {{200, 100}, {900, 100, 1300, 400}, {824, 200}},  // owner past the right edge
      {{200, 100}, {-400, -300, 0, 0}, {0, 0}},         // owner above and left of the screen
      {{200, 100}, {0, 700, 400, 1000}, {100, 638}},    // owner below the work area's bottom
      {{1200, 900}, {100, 100, 500, 400}, {0, 0}},      // larger than the work area: its top left
  };
  for (const Case& c : cases) {
    const POINT at = CenteredInside(c.size, c.owner, work);
    EXPECT_EQ(at.x, c.at.x) << c.owner.left;
    EXPECT_EQ(at.y, c.at.y) << c.owner.top;
  }
}

TEST(Dialog, BelongsToTheModuleOwnerThatAPageReplacesAndRestores) {
  Form host;
  host.Create({nullptr, L"宿主", 300, 200});
  Application& app = Application::Instance();
  const HWND own = app.Handle();

  // ReplaceHandle hands back the handle it displaced; the caller keeps it, as RestoreHandle needs
  // it later.
  const HWND saved = app.ReplaceHandle(host.Handle());
  EXPECT_EQ(saved, own);
  Dialog underHost;
  // No owner is given here, so the dialog must take the application's current handle.
  underHost.Create({L"对话框"});
  EXPECT_EQ(GetWindow(underHost.Handle(), GW_OWNER), host.Handle());

  // Release restores only a handle that Initialize really saw.
  for (HWND none : {static_cast<HWND>(nullptr), reinterpret_cast<HWND>(-1)}) {
    app.RestoreHandle(none);
    EXPECT_EQ(app.Handle(), host.Handle());
  }
  app.RestoreHandle(saved);
  EXPECT_EQ(app.Handle(), own);
  EXPECT_TRUE(IsWindow(own));  // the module's own window lived on meanwhile
  Dialog afterRelease;
  afterRelease.Create({L"对话框"});
  EXPECT_EQ(GetWindow(afterRelease.Handle(), GW_OWNER), own);
}

TEST(Dialog, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  struct Case {
    WPARAM key;
    int result;
  } cases[] = {{VK_RETURN, mrOk}, {VK_ESCAPE, mrCancel}};
  for (const Case& c : cases) {
    Dialog dialog;
    dialog.Create({L"按键", 300, 120});
    dialog.AddOkCancel();
    int cancelClicks = 0;
    dialog.CancelButton()->onClick = [&] { ++cancelClicks; };
    // The key is posted to the focused control, not sent, so it passes through the dialog's own
    // message loop, where Enter and Esc are turned into button presses.
    WhenWindowAppears([&] { return IsWindowVisible(dialog.Handle()) ? dialog.Handle() : nullptr; },
                      [&](HWND) { PostMessageW(GetFocus(), WM_KEYDOWN, c.key, 0); });
    EXPECT_EQ(dialog.Execute(), c.result) << c.key;
    EXPECT_EQ(cancelClicks, c.result == mrCancel ? 1 : 0);
  }
}

TEST(Dialog, ExecuteCentresOnTheOwnerInsideItsMonitorsWorkArea) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  Form owner;
  owner.Create({nullptr, L"靠右的主窗口", 400, 300, false, false, false});
  // With nominal widths of 400 and 300, centring alone would put the dialog's right edge 200
  // pixels past the work area.
  SetWindowPos(owner.Handle(), nullptr, work.right - 150, work.top + 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  owner.Show();
  Dialog dialog;
  dialog.Create({L"居中", 300, 150, false, owner.Handle()});
  dialog.AddOkCancel();
  RECT shown{};
  WhenWindowAppears([&] { return IsWindowVisible(dialog.Handle()) ? dialog.Handle() : nullptr; },
                    [&](HWND d) {
                      // The rectangle has to be read while the dialog is still open; the posted
                      // WM_CLOSE then ends it as a cancel.
                      GetWindowRect(d, &shown);
                      PostMessageW(d, WM_CLOSE, 0, 0);
                    });
  EXPECT_EQ(dialog.Execute(), mrCancel);
  EXPECT_EQ(shown.right, work.right);  // pushed back inside at the right
  RECT ownerRect{};
  GetWindowRect(owner.Handle(), &ownerRect);
  EXPECT_EQ((shown.top + shown.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2);
}
