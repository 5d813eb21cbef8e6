/*
 * Checks the image button's states, pictures and clicks, and the line-height label's pitch, height
 * and alignment. The button is driven by mouse messages sent straight to its window, with the real
 * cursor moved only where enabling depends on it. The label's expected heights are worked out from
 * the measured font, so they hold for whichever font the system supplies.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ui/Form.h"
#include "ui/ImgBtn.h"
#include "ui/Picture.h"
#include "ui/TesselCtrls.h"

namespace {

// Each picture has its own plain colour, so one pixel tells which is painted. No picture is set
// for the over state.
struct ImageButton : ::testing::Test {
  ui::Form form;
  TImageButton button;
  ui::Picture normal{21, 24, RGB(200, 0, 0)};
  ui::Picture down{21, 24, RGB(0, 200, 0)};
  ui::Picture disable{21, 24, RGB(0, 0, 200)};
  int clicks = 0;
  void SetUp() override {
    form.Create({nullptr, L"图片按钮", 200, 100});
    SetWindowPos(form.Handle(), nullptr, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    button.Create({form.Handle(), {10, 10, 31, 34}});
    button.SetImageNormal(&normal);
    button.SetImageDown(&down);
    button.SetImageDisable(&disable);
    button.onClick = [this] { ++clicks; };
  }
  // SendMessageW returns after the button has handled the message, so its state can be checked at
  // once. Coordinates are relative to the button, which is 21 by 24.
  void Mouse(UINT msg, int x, int y) { SendMessageW(button.Handle(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y)); }
};

}  // namespace

TEST_F(ImageButton, AnEmptyOverPictureShowsTheNormalOne) {
  Mouse(WM_MOUSEMOVE, 5, 5);
  EXPECT_EQ(button.ButtonState(), bsOver);
  EXPECT_EQ(button.CurrentPicture(), &button.ImageNormal());
  Mouse(WM_LBUTTONDOWN, 5, 5);
  EXPECT_EQ(button.ButtonState(), bsDown);
  EXPECT_EQ(button.CurrentPicture(), &button.ImageDown());
}

TEST_F(ImageButton, ReleasingOutsideLeavesItNormalWithoutAClick) {
  Mouse(WM_LBUTTONDOWN, 5, 5);
  // x 60 is beyond the 21-pixel width, so the release that follows falls outside.
  Mouse(WM_MOUSEMOVE, 60, 5);
  Mouse(WM_LBUTTONUP, 60, 5);
  EXPECT_EQ(button.ButtonState(), bsNormal);
  EXPECT_EQ(clicks, 0);
  // A full press and release inside proves that the abandoned press left nothing behind; the count
  // is 1, not 2.
  Mouse(WM_LBUTTONDOWN, 5, 5);
  Mouse(WM_LBUTTONUP, 5, 5);
  EXPECT_EQ(button.ButtonState(), bsOver);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ImageButton, DisabledShowsItsPictureAndEnablingUnderThePointerShowsOver) {
  form.Show();
  button.SetEnabled(false);
  EXPECT_EQ(button.ButtonState(), bsDisable);
  EXPECT_EQ(button.CurrentPicture(), &button.ImageDisable());
  // Sent messages reach even a disabled window, so the button itself has to ignore them.
  Mouse(WM_LBUTTONDOWN, 5, 5);
  Mouse(WM_LBUTTONUP, 5, 5);
  EXPECT_EQ(clicks, 0);
  POINT pt{15, 15};
  ClientToScreen(button.Handle(), &pt);
  // Enabling has no mouse message to go by, so the real cursor has to be over the shown button.
  SetCursorPos(pt.x, pt.y);
  button.SetEnabled(true);
  EXPECT_EQ(button.ButtonState(), bsOver);
  // The form was placed at (50, 50), so the screen corner is outside the button.
  SetCursorPos(0, 0);
  button.SetEnabled(false);
  button.SetEnabled(true);
  EXPECT_EQ(button.ButtonState(), bsNormal);
}

TEST_F(ImageButton, PaintsThePictureOfTheState) {
  form.Show();
  SetWindowPos(form.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // (10, 12) is the middle of the picture. The callers poll, as painting may follow the state
  // change later.
  auto shot = [&] { return ui::Picture::CaptureWindow(button.Handle()).Pixel(10, 12); };
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return shot() == RGB(200, 0, 0); }));
  Mouse(WM_LBUTTONDOWN, 5, 5);
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return shot() == RGB(0, 200, 0); }));
}

TEST(TesselLabel, LinePitchAndMeasuredHeight) {
  ui::Form form;
  form.Create({nullptr, L"标签", 300, 200});
  // A font about 12 pixels high; the rule is checked against the height it really has here.
  base::UniqueFont font(CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体"));
  int th = 0;
  {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.get());
    SIZE size{};
    GetTextExtentPoint32W(dc, L"国8Aq", 4, &size);
    // The old font goes back before the DC is released, so the test's font is no longer selected
    // when it is deleted.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    th = size.cy;
  }
  // A height between 11 and 19 puts the two requested line heights, 20 and 10, on either side of
  // it, so each case takes a different branch.
  ASSERT_GT(th, 10);
  ASSERT_LT(th, 20);
  struct Case {
    int lineHeight;
    // The pitch is the larger of the requested height and the font's. The total is two pitches
    // plus the font height of the last line.
    int pitch;
    int height;
  } cases[] = {{20, 20, 2 * 20 + th}, {10, th, 3 * th}};  // 52 and 36 for a 12-pixel font
  for (const Case& c : cases) {
    TTesselLabel label;
    label.Create({form.Handle(), {10, 10, 250, 30}, L"第一行\r\n第二行\r\n第三行", c.lineHeight});
    label.SetFont(font.get());
    EXPECT_EQ(label.Pitch(), c.pitch);
    EXPECT_EQ(label.MeasureHeight(240), c.height);
    EXPECT_EQ(label.Height(), c.height);  // AutoHeight took the measured height
  }
}

TEST(TesselLabel, LongTextWrapsAndARightAlignedLabelKeepsItsRightEdge) {
  ui::Form form;
  form.Create({nullptr, L"标签", 300, 200});
  TTesselLabel label;
  // Forty characters without a space must break between characters. The second line starts at 20,
  // so a height above 20 proves wrapping, and the right edge stays at 110 even if the width
  // shrinks.
  label.Create({form.Handle(), {10, 10, 110, 30}, std::wstring(40, L'字'), 20, true, DT_RIGHT});
  EXPECT_GT(label.Height(), 20);
  EXPECT_LE(label.Width(), 100);
  EXPECT_EQ(label.Bounds().right, 110);
}
