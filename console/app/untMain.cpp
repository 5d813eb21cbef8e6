/*
 * Runs the console's main window: a self-drawn title bar, a ribbon of two buttons and a page area
 * that hosts the windows of plug-in libraries. Showing the form starts a timer whose tick creates
 * the plug-in list and opens the first page. Ribbon clicks and jump commands for pages meet in
 * OpenFrame, which loads a library on first use, gives it a sheet and records the sheet number as
 * its TabIndex; modal windows take a separate path through OpenModal. A permission question keeps
 * messages flowing while it waits, so plug-in pointers must be fetched again afterwards. Libraries
 * have to be released while the sheets holding their windows still exist.
 */
#include "untMain.h"

#include <array>

#include "ConsoleStartup.h"
#include "KSGPJumpCommand.h"
#include "KSGPPluginParamDef.h"
#include "LogDebug.h"
#include "NotifyServer.h"
#include "ServiceMethods.h"
#include "ThreadUtils.h"
#include "VclStyleEx.h"
#include "untabout.h"
#include "base/Text.h"
#include "ui/Application.h"
#include "ui/Canvas.h"
#include "ui/Fonts.h"
#include "ui/Guard.h"
#include "ui/TesselVclStyle.h"
#include "ui/ThemeStyle.h"

namespace {

constexpr int kTitleHeight = 24;
constexpr int kRibbonHeight = 74;
constexpr int kRibbonButton = 74;
constexpr int kRibbonLeft = 12;
constexpr int kCaptionButtonWidth = 21;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr UINT kMoveByCaption = 0xF012;

// Pages whose opening asks the main service for the edit permission, at every opening.
constexpr std::array<const wchar_t*, 6> kEditCheckedCaptions = {L"资源管理", L"插件中心", L"安全中心",
                                                                L"客户机设置", L"虚拟盘设置", L"服务器管理"};

// Raises each channel by the given amount and stops at 255: 240 raised by 40 gives 255. Without
// the cap RGB would keep only the low byte of 280, which is 24, and the colour would turn darker.
COLORREF Lighter(COLORREF c, int by) {
  auto up = [by](int v) { return v + by > 255 ? 255 : v + by; };
  return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

enum class Glyph { Close, Max, Normal, Min };

// Draws one glyph into a picture the size of a caption button, with the background included, so a
// change of button state is a swap of whole pictures. The coordinates are fixed for a cell of 21
// by 24 pixels and have to change along with those constants.
ui::Picture CaptionGlyph(Glyph glyph, COLORREF back) {
  ui::Picture pic(kCaptionButtonWidth, kTitleHeight, back);
  ui::PictureDC dc(pic);
  ui::Canvas canvas(dc.dc());
  canvas.SetPen(kWhite, glyph == Glyph::Close ? 2 : 1);
  switch (glyph) {
    case Glyph::Close:
      canvas.Line(6, 7, 15, 16);
      canvas.Line(15, 7, 6, 16);
      break;
    case Glyph::Max:
      canvas.FrameRect({5, 7, 16, 17}, kWhite);
      canvas.Line(5, 8, 16, 8);
      break;
    case Glyph::Normal:
      canvas.FrameRect({5, 9, 13, 17}, kWhite);
      canvas.FrameRect({8, 6, 16, 14}, kWhite);
      break;
    case Glyph::Min:
      canvas.Line(6, 15, 16, 15);
      break;
  }
  return pic;
}

void SetCaptionImages(TImageButton& button, Glyph glyph) {
  const ui::Picture normal = CaptionGlyph(glyph, TfrmMain::kBackColor);
  const ui::Picture over = CaptionGlyph(glyph, Lighter(TfrmMain::kBackColor, 40));
  // The pressed close button turns red, while the other caption buttons only become lighter.
  const ui::Picture down = CaptionGlyph(glyph, glyph == Glyph::Close ? RGB(0xE8, 0x11, 0x23) : Lighter(TfrmMain::kBackColor, 70));
  button.SetImageNormal(&normal);
  button.SetImageOver(&over);
  button.SetImageDown(&down);
  button.SetImageDisable(&normal);
}

// A ribbon button's picture: a simple emblem above its name.
ui::Picture RibbonPicture(const std::wstring& text, COLORREF back, bool monitor) {
  ui::Picture pic(kRibbonButton, kRibbonButton, back);
  ui::PictureDC dc(pic);
  ui::Canvas canvas(dc.dc());
  canvas.SetPen(kWhite, 2);
  // Both emblems stay above row 46, where the text band begins. The monitor is a framed screen
  // with a stand and a zigzag line; the other is a frame with a header line and two shorter lines.
  if (monitor) {
    canvas.FrameRect({22, 10, 52, 32}, kWhite);
    canvas.Line(30, 38, 44, 38);
    canvas.Line(37, 32, 37, 38);
    canvas.Line(25, 26, 31, 20);
    canvas.Line(31, 20, 38, 25);
    canvas.Line(38, 25, 48, 15);
  } else {
    canvas.FrameRect({22, 12, 52, 36}, kWhite);
    canvas.Line(22, 20, 52, 20);
    canvas.Line(30, 26, 44, 26);
    canvas.Line(30, 31, 40, 31);
  }
  canvas.SetFont(ui::DefaultFont());
  canvas.SetFontColor(kWhite);
  canvas.SetBrushClear(true);
  RECT rc{0, 46, kRibbonButton, 66};
  canvas.DrawText(text, rc, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  return pic;
}

void SetRibbonImages(TImageButton& button, const std::wstring& text, bool monitor) {
  // The three pictures differ only in background brightness. The pressed one has a second use:
  // HighlightButton shows it as the idle picture of the chosen page's button.
  const ui::Picture normal = RibbonPicture(text, TfrmMain::kBackColor, monitor);
  const ui::Picture over = RibbonPicture(text, Lighter(TfrmMain::kBackColor, 25), monitor);
  const ui::Picture down = RibbonPicture(text, Lighter(TfrmMain::kBackColor, 55), monitor);
  button.SetImageNormal(&normal);
  button.SetImageOver(&over);
  button.SetImageDown(&down);
  // The disabled picture keeps the normal one, so that a reset can bring it back.
  button.SetImageDisable(&normal);
}

}  // namespace

// The order matters: Create makes the window whose handle BuildControls needs, and the show and
// resize handlers are attached last, when the controls they work on exist. BuildControls therefore
// calls Layout itself.
TfrmMain::TfrmMain(std::wstring pluginFolder) : pluginFolder_(std::move(pluginFolder)) {
  checkEditPermission = [](std::wstring& reason) {
    return GrobalServiceMethodsModule()->CheckConsoleEditDataFlag(reason);
  };
  Create({nullptr, kCaption, kDesignWidth, kDesignHeight, false, true, true});
  SetConstraints({kDesignWidth, 600, 0, 0});
  SetColor(kBackColor);
  font_ = ui::MakeFont(L"宋体", 9);
  SetFont(font_.get());
  BuildControls();
  TTesselStyleForm::SetTesselStyle(*this);
  // The list points at member buttons and owns none of them. It is dropped together with the
  // plug-ins, so code that walks it checks for null first.
  ButtonList_ = std::make_unique<std::vector<TImageButton*>>(std::vector<TImageButton*>{&BtnMonitorHub_, &BtnResMgr_});
  showAbout = [](HWND owner) { ShowAboutWindow(owner); };
  onShow = [this] { FormShow(); };
  onResize = [this] { Layout(); };
}

TfrmMain::~TfrmMain() {
  // The timers stop before anything is taken apart, so no tick can reach the plug-ins or the
  // report during the teardown.
  tmrstart_.SetEnabled(false);
  tmrRegAliveCallBack_.SetEnabled(false);
  tmrDssp_.SetEnabled(false);
  // One last usage report when the window goes away (it is sent only when a group id is known).
  if (backgroundStarted_) usageReport_.TickAtClose();
  // The libraries' windows live inside our sheets: release the libraries while those still exist.
  FreeButtonsAndPlugins();
}

// Creates each parent before its children, because a child takes the parent's handle. The timers
// get only their interval and handler here; FormShow enables them.
void TfrmMain::BuildControls() {
  const int w = ClientWidth();
  PanelTitle_.Create({Handle(), {0, 0, w, kTitleHeight}, kBackColor});
  lbl_caption_.Create({PanelTitle_.Handle(), {8, 5, 400, 21}, L""});
  lbl_caption_.SetFontColor(kWhite);
  lbl_caption_.SetFont(font_.get());
  BtnClose_.Create({PanelTitle_.Handle(), {}});
  BtnMax_.Create({PanelTitle_.Handle(), {}});
  btnNormal_.Create({PanelTitle_.Handle(), {}});
  BtnMin_.Create({PanelTitle_.Handle(), {}});
  SetCaptionImages(BtnClose_, Glyph::Close);
  SetCaptionImages(BtnMax_, Glyph::Max);
  SetCaptionImages(btnNormal_, Glyph::Normal);
  SetCaptionImages(BtnMin_, Glyph::Min);
  // The visibility of this button doubles as the record of whether the window is maximized: hidden
  // means normal size. Maximized and BtnMaxClick both read it.
  btnNormal_.SetVisible(false);
  BtnClose_.onClick = [this] { BtnCloseClick(); };
  BtnMax_.onClick = [this] { BtnMaxClick(); };
  btnNormal_.onClick = [this] { BtnMaxClick(); };
  BtnMin_.onClick = [] { ui::Application::Instance().Minimize(); };
  PanelTitle_.onDoubleClick = [this](ui::MouseEvent&) { BtnMaxClick(); };
  // The title panel, its label and the ribbon are separate controls with their own mouse events,
  // so each passes its moves on to DragWindow.
  PanelTitle_.onMouseMove = [this](ui::MouseEvent& e) { DragWindow(e); };
  lbl_caption_.onMouseMove = [this](ui::MouseEvent& e) { DragWindow(e); };

  pnlRibbons_.Create({Handle(), {0, kTitleHeight, w, kTitleHeight + kRibbonHeight}, kBackColor});
  pnlRibbons_.SetText(L"");
  pnlRibbons_.onMouseMove = [this](ui::MouseEvent& e) { DragWindow(e); };
  BtnMonitorHub_.Create({pnlRibbons_.Handle(), {kRibbonLeft, 0, kRibbonLeft + kRibbonButton, kRibbonButton}});
  BtnResMgr_.Create(
      {pnlRibbons_.Handle(), {kRibbonLeft + kRibbonButton, 0, kRibbonLeft + 2 * kRibbonButton, kRibbonButton}});
  SetRibbonImages(BtnMonitorHub_, L"监控中心", true);
  SetRibbonImages(BtnResMgr_, L"资源管理", false);
  BtnMonitorHubHint_.Create(BtnMonitorHub_.Handle(), L"监控中心");
  BtnMonitorHub_.onClick = [this] { BtnStartPageClick(BtnMonitorHub_); };
  BtnResMgr_.onClick = [this] { BtnStartPageClick(BtnResMgr_); };

  RzPanelMain_.Create({Handle(), {}, kBackColor});
  PgMain_.Create({RzPanelMain_.Handle(), {}, false});

  tmrstart_.SetInterval(50);
  tmrstart_.onTimer = [this] { TmrStartTimer(); };
  tmrRegAliveCallBack_.SetInterval(TKeepAlive::kFirstIntervalMs);
  tmrRegAliveCallBack_.onTimer = [this] { TmrRegAliveCallBackTimer(); };
  tmrDssp_.SetInterval(TUsageReport::kFirstIntervalMs);
  tmrDssp_.onTimer = [this] { TmrDsspTimer(); };
  Layout();
}

void TfrmMain::Layout() {
  if (!PanelTitle_ || !RzPanelMain_) return;
  const int w = ClientWidth();
  const int h = ClientHeight();
  PanelTitle_.SetBounds(0, 0, w, kTitleHeight);
  // Places the caption buttons from the right edge inwards: at a client width of 1000, close is at
  // 979, maximize and restore at 958 and minimize at 937.
  int x = w - kCaptionButtonWidth;
  BtnClose_.SetBounds(x, 0, kCaptionButtonWidth, kTitleHeight);
  x -= kCaptionButtonWidth;
  BtnMax_.SetBounds(x, 0, kCaptionButtonWidth, kTitleHeight);
  // Shares the place of BtnMax_ and covers it while the window is maximized.
  btnNormal_.SetBounds(x, 0, kCaptionButtonWidth, kTitleHeight);
  x -= kCaptionButtonWidth;
  BtnMin_.SetBounds(x, 0, kCaptionButtonWidth, kTitleHeight);
  pnlRibbons_.SetBounds(0, kTitleHeight, w, kRibbonHeight);
  const int top = kTitleHeight + kRibbonHeight;
  RzPanelMain_.SetBounds(0, top, w, h - top);
  // One pixel of the frame colour left, right and below.
  PgMain_.SetBounds(1, 0, w > 2 ? w - 2 : 0, h - top > 1 ? h - top - 1 : 0);
}

// Each show enables the start timer again, but backgroundStarted_ lets the usage report and the
// two periodic timers start once. The destructor reads the same flag to decide about the closing
// report.
void TfrmMain::FormShow() {
  tmrstart_.SetEnabled(true);
  if (!startBackgroundTimers || backgroundStarted_) return;
  backgroundStarted_ = true;
  usageReport_.Start();
  tmrRegAliveCallBack_.SetEnabled(true);
  tmrDssp_.SetEnabled(true);
}

void TfrmMain::TmrRegAliveCallBackTimer() {
  // The timer is off while Tick runs, so a slow call cannot overlap with the next one. Tick
  // returns the wait until the following call, which becomes the new interval.
  tmrRegAliveCallBack_.SetEnabled(false);
  tmrRegAliveCallBack_.SetInterval(keepAlive_.Tick(MainServerIP));
  tmrRegAliveCallBack_.SetEnabled(true);
}

void TfrmMain::TmrDsspTimer() {
  // Follows the same pattern as the keep-alive timer: stop, run, take over the returned interval,
  // start again.
  tmrDssp_.SetEnabled(false);
  tmrDssp_.SetInterval(usageReport_.Tick());
  tmrDssp_.SetEnabled(true);
}

void TfrmMain::TmrStartTimer() {
  // Switches itself off first, which makes this a single run per show. The plug-in list is created
  // only if there is none, so a later show keeps the libraries already loaded.
  tmrstart_.SetEnabled(false);
  if (!ribbonDM_) ribbonDM_ = std::make_unique<TRibbonDM>(pluginFolder_, modalLibraries);
  ReadProduectVersion();
  if (startNotifyServer) TNotifyServer::Start();
  if (ribbonDM_->Count() > 0) {
    try {
      BtnStartPageClick(BtnMonitorHub_);
    } catch (...) {
      // The first page is a convenience: the console runs on without it.
    }
  }
}

void TfrmMain::ReadProduectVersion() {
  captionText_ = L"Velora资源管理助手 1.1";
  lbl_caption_.SetText(captionText_);
  ui::Application::Instance().SetTitle(kApplicationTitle);
}

// Runs from the destructor and from the system close command, possibly both in turn; resetting an
// empty pointer does nothing, so a second run is harmless. Afterwards OpenFrame, OpenModal and the
// resize handler see a null ribbonDM_ and return.
void TfrmMain::FreeButtonsAndPlugins() noexcept {
  ButtonList_.reset();
  try {
    ribbonDM_.reset();
  } catch (...) {
    // The data module unloads each library under its own guard; nothing is left to do here.
  }
}

void TfrmMain::DragWindow(ui::MouseEvent& e) {
  if ((e.keys & MK_LBUTTON) == 0) return;
  // The control under the mouse may hold the capture, and the system's move loop needs it. The
  // command then moves the window as if a real caption had been pressed, and the call returns when
  // the drag is over.
  ReleaseCapture();
  SendMessageW(Handle(), WM_SYSCOMMAND, kMoveByCaption, 0);
  e.handled = true;
}

// Puts the pressed picture in the normal slot, so the button keeps looking pressed after the mouse
// has left it.
void TfrmMain::HighlightButton(TImageButton& button) {
  button.SetImageNormal(&button.ImageDown());
  button.Repaint();
}

// Takes the original picture back from the disabled slot, which HighlightButton leaves alone. This
// also works for a button that was not highlighted.
void TfrmMain::ResetButton(TImageButton& button) {
  button.SetImageNormal(&button.ImageDisable());
  button.Repaint();
}

void TfrmMain::ResetAllButtons() {
  if (!ButtonList_) return;
  for (TImageButton* b : *ButtonList_) ResetButton(*b);
}

void TfrmMain::BtnStartPageClick(TImageButton& button) {
  if (ButtonList_) {
    for (TImageButton* b : *ButtonList_) {
      if (b == &button)
        HighlightButton(*b);
      else
        ResetButton(*b);
    }
  }
  // The two buttons are tied to plug-ins 0 and 1 by position, not by caption, so the order in
  // which TRibbonDM lists its plug-ins matters here.
  OpenFrame(&button == &BtnMonitorHub_ ? 0 : 1, 0);
}

bool TfrmMain::Maximized() const { return btnNormal_.Visible(); }

// Centres the design size on the screen: one that is 200 pixels wider and 100 taller gives {100,
// 50}. If either side is not larger than the design size, the window goes to the top left corner.
POINT TfrmMain::RestoredPosition(int screenWidth, int screenHeight) noexcept {
  if (screenWidth > kDesignWidth && screenHeight > kDesignHeight)
    return {(screenWidth - kDesignWidth) / 2, (screenHeight - kDesignHeight) / 2};
  return {0, 0};
}

void TfrmMain::BtnMaxClick() {
  if (btnNormal_.Visible()) {
    // Restoring goes back to the design size at a computed position; the bounds from before
    // maximizing are not kept.
    const POINT p = RestoredPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    SetBounds(p.x, p.y, kDesignWidth, kDesignHeight);
    btnNormal_.SetVisible(false);
    return;
  }
  // The work area of the window's monitor leaves the taskbar out on whatever side it is, and is
  // the whole screen when there is no taskbar at all.
  MONITORINFO mi{sizeof(mi)};
  // The full primary screen is the fallback for when the monitor query fails.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &mi)) area = mi.rcWork;
  // SetBounds takes a width and a height, not a right and bottom edge: with a 40 pixel taskbar on
  // top of a 1920 by 1080 screen, the area {0, 40, 1920, 1080} becomes 0, 40, 1920, 1040.
  SetBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
  btnNormal_.SetVisible(true);
  // BtnMax_ stays visible at the same spot, so the restore button is raised above it to be seen
  // and to receive the click.
  SetWindowPos(btnNormal_.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Hides the window and asks the application to end, then hides the plug-in windows. The libraries
// stay loaded here and are released by the destructor, unlike on the system close command.
void TfrmMain::BtnCloseClick() {
  Hide();
  ui::Application::Instance().Terminate();
  if (ribbonDM_) {
    for (auto& plugin : ribbonDM_->Plugins()) {
      if (plugin->HasChildWnd() && plugin->MainHandle()) ShowWindow(plugin->MainHandle(), SW_HIDE);
    }
  }
}

// The question goes to the main service from a worker while this thread keeps the window
// answering. Meanwhile a click may come in: it opens nothing until the answer is there, and the
// caller looks its plug-in up again afterwards (a close may have unloaded them all).
bool TfrmMain::EditAllowed() {
  // A question already under way, or no way to ask at all, counts as a refusal and shows no
  // message.
  if (editCheckRunning_ || !checkEditPermission) return false;
  editCheckRunning_ = true;
  // The worker gets its own copy of the callable and returns the reason by value, so it shares no
  // data of the form while messages are being handled here.
  const auto answer = MakeSyncThread([check = checkEditPermission] {
    std::wstring reason;
    const bool allowed = check(reason);
    return std::make_pair(allowed, reason);
  });
  editCheckRunning_ = false;
  // No answer, or an application that ended during the wait, is a silent refusal. Only a real "no"
  // from the service shows its reason to the user.
  if (!answer || ui::Application::Instance().Terminated()) return false;
  if (answer->first) return true;
  MessageBoxW(Handle(), answer->second.c_str(), L"提示", MB_ICONINFORMATION);
  return false;
}

void TfrmMain::OpenFrame(int index, int param) {
  if (!ribbonDM_) return;
  TPlugin* plugin = ribbonDM_->Plugin(index);
  if (!plugin) return;
  try {
    // A TabIndex below zero means that the plug-in has no sheet yet. The library is loaded at this
    // first opening, not at start-up.
    if (plugin->TabIndex() < 0 && !plugin->GetLoaded()) {
      plugin->Load();
      if (!plugin->GetLoaded()) {
        Trace2File(L"加载DLL:" + plugin->FilePath() + L" 失败！");
        return;
      }
    }
    const std::wstring caption = plugin->GetCaption();
    for (const wchar_t* checked : kEditCheckedCaptions) {
      if (base::SameText(caption, checked)) {
        if (!EditAllowed()) return;
        // The pointer from before the wait may no longer be valid, so it is replaced, and a
        // library that is not loaded any more ends the opening, since the steps below call into
        // it.
        plugin = ribbonDM_ ? ribbonDM_->Plugin(index) : nullptr;
        if (!plugin || !plugin->GetLoaded()) return;
        break;
      }
    }
    if (plugin->TabIndex() < 0) {
      plugin->SetServerIP(MainServerIP, 0);
      ui::Panel& sheet = PgMain_.AddPage(L"");
      // The new sheet is the last one, so the first page gets index 0. The resize handler captures
      // this number, which stays right because pages are added here and not removed.
      const int sheetIndex = PgMain_.PageCount() - 1;
      sheet.onResize = [this, sheetIndex] { DoResizeTableSheet(sheetIndex); };
      TChildWndParams params{};
      params.Length = sizeof(TChildWndParams);
      params.ApplicationHandle = Handle();
      params.MainFormHandle = Handle();
      params.OwnerHandle = sheet.Handle();
      // Pages adopt the console's style only while the optional style library's one is active.
      params.ThemeStyle = TTesselStyle::Applied() ? &ui::ActiveStyle() : nullptr;
      plugin->Initialize(&params, sizeof(TChildWndParams));
      // Initialize has to come first, since it passes the sheet that is to own the window. On
      // failure the method returns before SetTabIndex, so the plug-in still counts as unopened and
      // the next attempt comes through this branch again.
      if (plugin->GetChildWnd(nullptr, 0) == TPlugin::kNoWindow) {
        Trace(L"加载dll窗口失败");
        return;
      }
      plugin->SetChildWndPos(0, 0, sheet.ClientWidth(), sheet.ClientHeight());
      plugin->SetTabIndex(sheetIndex);
      PgMain_.SetActivePage(sheetIndex);
    } else if (plugin->TabIndex() < PgMain_.PageCount()) {
      PgMain_.SetActivePage(plugin->TabIndex());
      ui::Panel& page = PgMain_.Page(PgMain_.ActivePage());
      // While another page was in front, a resize did not reach this window, because
      // DoResizeTableSheet adjusts only the active page's plug-in. The size is therefore set again
      // on every return to the page.
      plugin->SetChildWndPos(0, 0, page.ClientWidth(), page.ClientHeight());
    } else {
      Trace(L"获取目标分页失败");
    }
    // Tells each loaded plug-in whether its page is in front, so the one just left learns that it
    // is inactive.
    for (auto& p : ribbonDM_->Plugins()) {
      if (p->GetLoaded()) p->SetActive(p->TabIndex() == PgMain_.ActivePage());
    }
    // Comes last, so a jump code reaches the page after it has its window, its size and its active
    // state.
    plugin->SetParam(param);
  } catch (...) {
    Trace(L"OpenFrame 异常");
  }
}

void TfrmMain::DoResizeTableSheet(int sheetIndex) {
  // The index was captured when the sheet was made, so it is checked against the present page
  // count. The handler can also run after the plug-ins are gone.
  if (!ribbonDM_ || sheetIndex < 0 || sheetIndex >= PgMain_.PageCount()) return;
  for (auto& p : ribbonDM_->Plugins()) {
    if (p->TabIndex() >= 0 && p->TabIndex() == PgMain_.ActivePage()) {
      ui::Panel& sheet = PgMain_.Page(sheetIndex);
      p->SetChildWndPos(0, 0, sheet.ClientWidth(), sheet.ClientHeight());
      return;
    }
  }
}

// An unknown caption gives a negative index and opens nothing.
void TfrmMain::OpenByCaption(const wchar_t* caption, int param) {
  if (!ribbonDM_) return;
  const int index = ribbonDM_->FindByCaption(caption);
  if (index >= 0) OpenFrame(index, param);
}

// Reaches the page by caption instead of by a ribbon click, so it has to mark the button itself.
void TfrmMain::OpenMonitorHub(int param) {
  HighlightButton(BtnMonitorHub_);
  ResetButton(BtnResMgr_);
  OpenByCaption(L"监控中心", param);
}

void TfrmMain::OpenKnetViewer(int param) {
  ResetAllButtons();
  OpenByCaption(L"资源管理", param);
}

void TfrmMain::OpenClientMgr(int param) {
  // This page's caption is not in kEditCheckedCaptions, so OpenFrame would not ask; the question
  // is put here. A refusal leaves the ribbon marks as they were.
  if (!EditAllowed()) return;
  ResetAllButtons();
  OpenByCaption(L"客户机管理", param);
}

void TfrmMain::OpenVdSrvViewer(int param) {
  // Needs no question of its own, because OpenFrame asks for this caption.
  ResetAllButtons();
  OpenByCaption(L"服务器管理", param);
}

void TfrmMain::OpenSafeCenter(int param) {
  // Modal windows do not pass through OpenFrame and its caption check, so the permission is asked
  // for before OpenModal.
  if (!EditAllowed()) return;
  ResetAllButtons();
  OpenModal(L"安全中心", param);
}

void TfrmMain::OpenVdiskSet(int param) {
  if (!EditAllowed()) return;
  OpenModal(L"虚拟盘设置", param);
}

void TfrmMain::OpenSerBasicSet(int param) { OpenModal(L"基本设置", param); }

// No modal library is registered in this console, so this finds nothing there.
void TfrmMain::OpenModal(const wchar_t* caption, int param) {
  if (!ribbonDM_) return;
  TRibbonPlugin* plugin = ribbonDM_->FindModalByCaption(caption);
  if (!plugin) return;
  int modalResult = 0;
  plugin->ShowModel(Handle(), param, modalResult);
}

void TfrmMain::OpenAbout() {
  if (showAbout) showAbout(Handle());
}

// The jump commands in the order they are compared; the first match runs. A row whose code is
// kCodeFromLParam hands the page the code that came with the message.
const TfrmMain::JumpRow TfrmMain::kJumpTable[] = {
    {L"OpenUrlFilter", &TfrmMain::OpenSafeCenter, JUMP_TO_URL_FILTER},
    {L"OpenArpBd", &TfrmMain::OpenSafeCenter, JUMP_TO_ARP_FILTER},
    {L"OpenPortFilter", &TfrmMain::OpenSafeCenter, JUMP_TO_PORT_FILTER},
    {L"OpenSpeedLimit", &TfrmMain::OpenSafeCenter, JUMP_TO_SPDLIMIT},
    {L"DangerousWindow", &TfrmMain::OpenSafeCenter, JUMP_TO_DANGER_WIN},
    {L"DangerousProcess", &TfrmMain::OpenSafeCenter, JUMP_TO_DANGER_ROCESS},
    {L"OpenDirveFireWall", &TfrmMain::OpenSafeCenter, JUMP_TO_DRIVER_FIREWALL},
    {L"OpenClientMgr", &TfrmMain::OpenClientMgr, kCodeFromLParam},
    {L"OpenTemputerLog", &TfrmMain::OpenMonitorHub, JUMP_TO_CLIENTLOG_TEMPREUTER},
    {L"OpenHardWareLog", &TfrmMain::OpenMonitorHub, JUMP_TO_CLIENTLOG_HARDWARE},
    {L"OpenDangerousWindowLog", &TfrmMain::OpenMonitorHub, JUMP_TO_CLIENTLOG_DANGER_WIN},
    {L"OpenDangerousProcessLog", &TfrmMain::OpenMonitorHub, JUMP_TO_CLIENTLOG_DANGER_ROCESS},
    {L"OpenSecurityLogPanel", &TfrmMain::OpenMonitorHub, JUMP_TO_CLIENTLOG},
    {L"OpenArpBdLog", &TfrmMain::OpenMonitorHub, JUMP_TO_CLIENTLOG_ARP_FILTER},
    {L"OpenDirveFireWallLog", &TfrmMain::OpenMonitorHub, JUMP_TO_CLIENTLOG_DRIVER_FIREWALL},
    {L"OpenRunState", &TfrmMain::OpenMonitorHub, JUMP_TO_MONITORHUB_RUNSTATE},
    {L"OpenRunState_Res", &TfrmMain::OpenMonitorHub, JUMP_TO_MONITORHUB_RUNSTATE_RES},
    {L"OpenResourceCenter", &TfrmMain::OpenKnetViewer, JUMP_TO_KNET_RESOURCECENTER},
    {L"OpenDownLoading", &TfrmMain::OpenKnetViewer, JUMP_TO_KNET_DOWNLOADING},
    {L"OpenCurrentResource", &TfrmMain::OpenKnetViewer, JUMP_TO_KNET_CURRENTGAME},
    {L"OpenWriteBackMonitorSet", &TfrmMain::OpenSerBasicSet, JUMP_TO_WRITEBACK_SET},
    {L"OpenWriteBackLog", &TfrmMain::OpenMonitorHub, JUMP_TO_CLIENTLOG},
    {L"OpenSerBasicSet", &TfrmMain::OpenSerBasicSet, kCodeFromLParam},
    {L"OpenAbout", &TfrmMain::OpenAboutFromJump, kCodeFromLParam},
    {L"OpenResourceMgr", &TfrmMain::OpenKnetViewer, kCodeFromLParam},
    {L"OpenServerPanel", &TfrmMain::OpenVdSrvViewer, kCodeFromLParam},
    {L"OpenVDiskSet", &TfrmMain::OpenVdiskSet, kCodeFromLParam},
};

// Adapts OpenAbout to the table, whose entries are all methods taking an int; the code is ignored.
void TfrmMain::OpenAboutFromJump(int) { OpenAbout(); }

// Handles a jump command: wParam is a local memory block with the command text, lParam an optional
// code. A return of 0 means the block was not taken and not freed; 1 means it was taken, even if
// no command matched.
LRESULT TfrmMain::OnGetTurnToMSG(WPARAM wp, LPARAM lp) {
  // A command from another thread or process carries a wParam that is no block of ours.
  if (InSendMessage()) return 0;
  if (wp == 0) return 0;
  HLOCAL block = reinterpret_cast<HLOCAL>(wp);
  std::wstring text;
  try {
    text = jump_command::Read(block);
  } catch (...) {
    // Text that cannot be read becomes empty and matches no row, but the block is still freed
    // below.
    text.clear();
  }
  // The block is ours from here on, whatever the action does.
  struct FreeBlock {
    HLOCAL b;
    ~FreeBlock() { LocalFree(b); }
  } freeBlock{block};
  for (const JumpRow& row : kJumpTable) {
    // For example, "OpenRunState" calls OpenMonitorHub with JUMP_TO_MONITORHUB_RUNSTATE whatever
    // lParam holds, while "OpenClientMgr" with an lParam of 5 calls OpenClientMgr(5).
    if (base::SameText(text, row.command)) {
      (this->*row.open)(row.code == kCodeFromLParam ? static_cast<int>(lp) : row.code);
      break;
    }
  }
  return 1;
}

void TfrmMain::OnWakeConsole() {
  Trace2File(L"recv wake up message.");
  HWND app = ui::Application::Instance().Handle();
  if (app) ShowWindow(app, SW_SHOWNORMAL);
  // Going topmost and straight back lifts the window above the others without keeping it there.
  // Neither step activates it; that is left to SetForegroundWindow.
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetForegroundWindow(Handle());
}

LRESULT TfrmMain::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TURN_TO_OTHER_FORM) return OnGetTurnToMSG(wp, lp);
  // A value of 0 means that no wake message is registered; without this check WM_NULL, which is
  // also 0, would wake the console. The message still goes on to the base class.
  if (WM_WAKECONSOLE != 0 && msg == WM_WAKECONSOLE) OnWakeConsole();
  // The system uses the low four bits of wParam for itself, so they are masked off: 0xF063 still
  // compares equal to SC_CLOSE, 0xF060.
  if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_CLOSE) {
    // Releases the libraries while their sheets exist, then ends the application. Returning 0 here
    // keeps the default handling from closing the window as well.
    FreeButtonsAndPlugins();
    ui::Application::Instance().Terminate();
    return 0;
  }
  return ui::Form::HandleMessage(msg, wp, lp);
}
