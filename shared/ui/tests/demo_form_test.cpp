// A demonstration form built only from the UI layer and the house look, shown on the display and
// captured as a screenshot.
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/ImgBtn.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Panel.h"
#include "ui/Splitter.h"
#include "ui/TabControl.h"
#include "ui/TesselCtrls.h"
#include "ui/TesselPasswordEdit.h"
#include "ui/TesselVclStyle.h"
#include "ui/TreeView.h"

namespace {

// Form with one sample of many control kinds, laid out in fixed client coordinates. Build creates
// each parent before its children, because a child needs the parent's window handle, and applies
// the house look at the end. The controls are members, so they live as long as the form object.
class DemoForm : public ui::Form {
 public:
  void Build() {
    Create({nullptr, L"Velora资源管理助手 - 演示", 640, 440, true});
    SetConstraints({500, 400, 900, 700});
    // The colour is a COLORREF, stored as blue, green, red: 0x8C4513 is red 0x13, green 0x45 and
    // blue 0x8C, a dark blue.
    title_.Create({Handle(), {0, 0, 640, 24}, 0x8C4513});
    // The parent is the title panel, so these coordinates count from its corner and not from the
    // form's.
    caption_.Create({title_.Handle(), {7, 4, 300, 20}, L"服务控制台"});
    caption_.SetFontColor(RGB(255, 255, 255));
    ui::Picture close(21, 24, 0x8C4513);
    {
      // The block ends the canvas and its device context before the picture goes to the button;
      // GDI lets a bitmap be selected into only one device context at a time.
      ui::PictureDC dc(close);
      ui::Canvas canvas(dc.dc());
      canvas.SetPen(RGB(255, 255, 255), 2);
      canvas.Line(6, 7, 15, 16);
      canvas.Line(15, 7, 6, 16);
    }
    // 619 to 640 is 21 pixels wide and 24 high, the size of the picture drawn above.
    closeButton_.Create({title_.Handle(), {619, 0, 640, 24}});
    closeButton_.SetImageNormal(&close);

    tools_.Create({Handle(), {0, 26, 640, 52}});
    tools_.AddButton({101, L"下载"});
    tools_.AddButton({102, L"刷新"});

    serverLabel_.Create({Handle(), {10, 62, 100, 80}, L"主服务器IP："});
    server_.Create({Handle(), {100, 58, 240, 80}, L"127.0.0.1"});
    passwordLabel_.Create({Handle(), {250, 62, 330, 80}, L"登录密码："});
    password_.Create({Handle(), {330, 58, 470, 80}, L"secret"});
    remember_.Create({Handle(), {480, 58, 600, 80}, L"记住密码", true});

    group_.Create({Handle(), {10, 88, 300, 150}, L"同步选项"});
    // A Win32 drop-down combo box counts its opened list in its height, which is why the rectangle
    // reaches down to 300, over the controls below.
    mode_.Create({Handle(), {20, 110, 200, 300}, ui::ComboBox::Kind::DropDownList, {L"全部同步", L"只同步更新"}});
    mode_.SetItemIndex(0);
    note_.Create({Handle(), {310, 92, 630, 150}, L"说明：游戏更新后会自动同步到所有节点服务器，同步过程中请不要关闭控制台。"});

    tree_.Create({Handle(), {10, 160, 150, 380}});
    HTREEITEM root = tree_.AddNode(nullptr, L"全部游戏");
    tree_.AddNode(root, L"网络游戏");
    tree_.AddNode(root, L"单机游戏");
    // Expanding comes after the children are added, because a tree node without children cannot
    // expand.
    tree_.Expand(root);
    split_.Create({Handle(), {150, 160, 154, 380}, true, RGB(0xBB, 0xBB, 0xBB)});

    tabs_.Create({Handle(), {156, 160, 630, 380}});
    ui::Panel& games = tabs_.AddPage(L"已安装游戏");
    tabs_.AddPage(L"下载队列");
    // The list and the progress panel are children of the first page, so they show and hide with
    // it.
    list_.Create({games.Handle(), {0, 0, 466, 150}, true});
    list_.AddColumn(L"游戏名称", 160);
    list_.AddColumn(L"大小", 90, LVCFMT_RIGHT);
    list_.AddColumn(L"状态", 120);
    list_.AddItem(L"英雄联盟", {L"28.5 GB", L"已更新"});
    list_.AddItem(L"穿越火线", {L"16.2 GB", L"等待下载"});
    list_.AddItem(L"地下城与勇士", {L"42.0 GB", L"下载中"});
    list_.SetChecked(0, true);
    progress_.Create({games.Handle(), {0, 152, 466, 180}});
    progress_.onPaint = [](ui::PaintEvent& e) {
      RECT rc;
      GetClientRect(WindowFromDC(e.canvas.Handle()), &rc);
      e.canvas.SetBrushColor(RGB(255, 255, 255));
      // 505 of 10000 is 5.05%, a value that shows both decimals of the percentage text.
      DrawProgressBar(e.canvas, rc, 505, 10000);
    };

    bar_.Create({Handle(), {10, 388, 300, 404}, 100});
    bar_.SetPosition(60);
    ok_.Create({Handle(), {450, 386, 530, 410}, L"确定", ui::mrOk});
    cancel_.Create({Handle(), {540, 386, 620, 410}, L"取消", ui::mrCancel});
    SetDefaultButton(&ok_);
    SetCancelButton(&cancel_);
    status_.Create({Handle(), {200, 200, -1}});
    status_.SetPartText(0, L"已连接");
    status_.SetPartText(1, L"服务器 127.0.0.2");

    // Runs once the controls exist: nothing else in Build makes the combo box owner-drawn, which
    // the test expects.
    TTesselStyleForm::SetTesselStyle(*this, true, true);
  }

  ui::ListView& List() { return list_; }
  ui::ComboBox& Mode() { return mode_; }

 private:
  // Members are destroyed in reverse order, so keep parents declared before their children:
  // caption_ and closeButton_ go before title_, list_ and progress_ before tabs_.
  ui::Panel title_;
  ui::Label caption_;
  TImageButton closeButton_;
  ui::ToolBar tools_;
  ui::Label serverLabel_, passwordLabel_;
  ui::Edit server_;
  TTesselPasswordEdit password_;
  ui::CheckBox remember_;
  ui::GroupBox group_;
  ui::ComboBox mode_;
  TTesselLabel note_;
  ui::TreeView tree_;
  ui::Splitter split_;
  ui::TabControl tabs_;
  ui::ListView list_;
  ui::Panel progress_;
  ui::ProgressBar bar_;
  ui::Button ok_, cancel_;
  ui::StatusBar status_;
};

}  // namespace

TEST(DemoForm, ShowsTheStyledFormWithChineseTextAndIsNotBlank) {
  DemoForm form;
  form.Build();
  form.Show();
  // Topmost keeps other windows from covering the form while it is captured.
  SetWindowPos(form.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(form.Mode().OwnerDrawn());
  EXPECT_EQ(form.List().ItemCount(), 3);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return IsWindowVisible(form.Handle()) != 0; }));
  // RDW_UPDATENOW with RDW_ALLCHILDREN paints the form and its children before the call returns,
  // so the capture does not meet half-drawn controls.
  RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ui::testing::Pump();
  ui::Picture shot = ui::Picture::CaptureWindow(form.Handle());
  shot.SaveBmp(ui::testing::OutputPath(L"demo_form.bmp"));
  // A blank window would have only a few colours.
  EXPECT_GE(ui::testing::DistinctColors(shot), 16);
  // The title panel carries the house blue.
  POINT pt{100, 2};
  // The point lies above the caption label, which starts at y 4, so it meets bare panel. The
  // capture includes the window frame, hence the way through screen coordinates: with the window
  // at (100, 100) and its client area at (108, 131), the pixel read is (108, 33).
  ClientToScreen(form.Handle(), &pt);
  RECT wr = form.Bounds();
  EXPECT_EQ(shot.Pixel(pt.x - wr.left, pt.y - wr.top), static_cast<COLORREF>(0x8C4513));
}
