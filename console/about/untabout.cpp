/*
 * Builds the About window from the cafe's information string and lets a timer drive the attempts
 * to load the information page. Create lays out the panels, fills in the texts, picks a browser
 * and starts tmr1. Each tick advances cul and navigates at most once; a failure reported through
 * NavigateError arms the timer for the next attempt. The attempts end when no failure is reported
 * or when cul reaches the number of items in fuStr. The two hidden footer actions call the
 * virtual-disk server and leave their outcome only in the log.
 */
#include "untabout.h"

#include "KSGlobalRoutines.h"
#include "LogDebug.h"
#include "ui/TesselVclStyle.h"
#include "VDServiceDataSnapConn.h"
#include "WebBrowserHost.h"
#include "base/DateTime.h"
#include "ui/Fonts.h"
#include "ui/Guard.h"

namespace {

constexpr COLORREF kBackground = 15527405;  // BGR value, as stored by the form
// 16744448 is 0xFF8000, in COLORREF order blue 255, green 128, red 0.
constexpr COLORREF kLinkColor = 16744448;
constexpr int kWidth = 562;
constexpr int kHeight = 363;

// No browser control: nothing is shown and every navigation fails, after the caller returns.
class TBlankInfoBrowser : public TInfoBrowser {
 public:
  TBlankInfoBrowser() {
    // The shortest delay: it only moves the failure out of Navigate and into the message loop.
    timer_.SetInterval(1);
    timer_.onTimer = [this] { OnFailed(); };
  }
  void Navigate(const std::wstring&) override { timer_.SetEnabled(true); }

 private:
  void OnFailed() {
    // The timer repeats, so it is stopped first; otherwise one navigation would be reported as
    // failed again and again.
    timer_.SetEnabled(false);
    if (onNavigateError) onNavigateError();
  }
  ui::Timer timer_;
};

}  // namespace

void TActionLabel::Create(const CreateArgs& args, bool handCursor) {
  ui::Label::Create(args);
  hand_ = handCursor;
  SetWindowLongPtrW(Handle(), GWL_STYLE, GetWindowLongPtrW(Handle(), GWL_STYLE) | SS_NOTIFY);
}

// Keeps the left edge, top and height and changes only the width. Call it after the font and text
// are set, as it measures both as they are now.
void TActionLabel::FitWidth() {
  HDC dc = GetDC(Handle());
  // A fresh device context carries the system font, so the label's own is selected for measuring
  // and the old one put back before release.
  HGDIOBJ old = SelectObject(dc, Font());
  const std::wstring text = Text();
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  const RECT b = Bounds();
  SetBounds(b.left, b.top, size.cx, b.bottom - b.top);
}

LRESULT TActionLabel::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETCURSOR && hand_) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    // TRUE ends the handling here; the default handling would set the arrow again.
    return TRUE;
  }
  return ui::Label::HandleMessage(msg, wp, lp);
}

void TAboutBox::Create(HWND owner, std::unique_ptr<TInfoBrowser> browser, const std::wstring& netbarInfo,
                       const TAboutSettings& settings) {
  settings_ = settings;
  ui::Form::Create({.owner = owner, .caption = L"关于", .clientWidth = kWidth, .clientHeight = kHeight});
  TTesselStyleForm::SetTesselStyle(*this);
  SetColor(kBackground);
  font_ = ui::MakeFont(L"宋体", 9);
  boldFont_ = ui::MakeFont(L"宋体", 9, true);

  header_.Create({.parent = Handle(), .bounds = {0, 0, kWidth, 50}, .color = RGB(255, 255, 255)});
  Version.Create({.parent = header_.Handle(), .bounds = {12, 18, 300, 34}, .text = L"版本：1.0.7.18"});
  Label1.Create({.parent = header_.Handle(), .bounds = {kWidth - 100, 18, kWidth - 12, 34}, .text = L"查看用户协议"},
                true);
  Label1.SetFontColor(kLinkColor);

  titlePanel_.Create({.parent = Handle(), .bounds = {0, 50, kWidth, 80}, .color = kBackground});
  LbTit.Create({.parent = titlePanel_.Handle(), .bounds = {12, 8, 250, 24}, .text = L"Velora网娱平台"});
  ProductName.Create({.parent = titlePanel_.Handle(), .bounds = {260, 8, kWidth - 12, 24}, .text = L"管理及自动更新系统"});
  Comments.Create({.parent = titlePanel_.Handle(), .bounds = {12, 8, kWidth - 12, 24}, .wordWrap = true});
  Comments.SetVisible(false);

  browserArea_.Create({.parent = Handle(), .bounds = {0, 80, kWidth, kHeight - 41}, .color = RGB(255, 255, 255)});

  footer_.Create({.parent = Handle(), .bounds = {0, kHeight - 41, kWidth, kHeight}, .color = kBackground});
  // The three footer labels start with no width; they are sized and placed below, once their fonts
  // and texts are known.
  Copyright_Mount.Create({.parent = footer_.Handle(), .bounds = {12, 13, 12, 29}, .text = L"版权所有 ©"}, false);
  Copyright.Create({.parent = footer_.Handle(), .bounds = {0, 13, 0, 29}}, false);
  Copyright_UnMount.Create({.parent = footer_.Handle(), .bounds = {0, 13, 0, 29}, .text = L"保留所有权利。"}, false);
  btnOK.Create({.parent = footer_.Handle(), .bounds = {kWidth - 92, 8, kWidth - 12, 33}, .text = L"确  定",
                .modalResult = ui::mrOk});
  SetDefaultButton(&btnOK);

  // Fonts come before the FitWidth calls below, which measure with them. The labels get plain
  // handles; font_ and boldFont_ keep the ownership.
  for (ui::Control* c : std::initializer_list<ui::Control*>{&Version, &Label1, &Comments, &Copyright_Mount, &Copyright,
                                                            &Copyright_UnMount, &btnOK})
    c->SetFont(font_.get());
  LbTit.SetFont(boldFont_.get());
  ProductName.SetFont(boldFont_.get());

  // The cafe's texts.
  const TAboutTexts texts = MakeAboutTexts(netbarInfo);
  LbTit.SetText(texts.title);
  Version.SetText(texts.version);
  Comments.SetText(texts.comments);
  Copyright.SetText(texts.copyright);
  // Each footer text as wide as it is; the rights-reserved text 1 pixel right of the holder.
  Copyright_Mount.FitWidth();
  // Each text is placed from the right edge of the one before, so the order matters. If the first
  // ends at 72, the holder starts at 76; if that is 100 wide it ends at 176, and the last text
  // starts at 177.
  Copyright.SetBounds(Copyright_Mount.Bounds().right + 4, 13, 0, 16);
  Copyright.FitWidth();
  Copyright_UnMount.FitWidth();
  Copyright_UnMount.SetBounds(Copyright.Bounds().right + 1, 13, Copyright_UnMount.Width(), 16);
  fuStr = texts.fuStr;
  ServiceId = texts.ServiceId;
  UserID = texts.UserID;
  HelpUrl = texts.HelpUrl;
  // One before the first item, as tmr1Timer increments before it compares.
  cul = -1;

  // A browser passed in wins; otherwise the platform's control is tried, and a null result leads
  // to the blank one, so browser_ is never null after this.
  if (!browser) browser = TWebBrowserHost::TryCreate(browserArea_.Handle(), createBrowserControl);
  browser_ = browser ? std::move(browser) : std::make_unique<TBlankInfoBrowser>();
  // Connected before the timer starts, so that the first failure already finds its handler.
  browser_->onNavigateError = [this] { NavigateError(); };
  Copyright_Mount.onDoubleClick = [this](ui::MouseEvent&) { Copyright_MountDblClick(); };
  Copyright_UnMount.onMouseUp = [this](ui::MouseEvent& e) {
    if (e.button == ui::MouseButton::Left) Copyright_UnMountClick();
  };

  // Centred on the main window (on the screen when there is none).
  if (owner && IsWindowVisible(owner)) {
    RECT o{};
    GetWindowRect(owner, &o);
    const RECT self = Bounds();
    const int w = self.right - self.left, h = self.bottom - self.top;
    // Half of the difference in size goes on each side: an owner at 100 and 1000 wide puts a box
    // 600 wide at 100 + 400 / 2 = 300.
    SetBounds(o.left + (o.right - o.left - w) / 2, o.top + (o.bottom - o.top - h) / 2, w, h);
  }

  tmr1.SetInterval(1000);
  tmr1.onTimer = [this] { tmr1Timer(); };
  // Started last, when the browser, the items and cul are all in place.
  tmr1.SetEnabled(true);
}

// The timer acts as a one-shot: it stays off unless NavigateError arms it again. With three items,
// the ticks with cul at 0, 1 and 2 navigate, and the one that reaches 3 gives up.
void TAboutBox::tmr1Timer() {
  tmr1.SetEnabled(false);
  ++cul;
  // Only the number of items matters here; their contents do not enter the address.
  if (cul >= static_cast<int>(fuStr.size())) return;
  // A new time and signature for every attempt.
  const std::wstring time = TGlobalRoutines::DateTimeToInt64Str(Now());
  browser_->Navigate(BuildInfoPageUrl(settings_, UserID, ServiceId, time));
}

// Also arms after the last item's failure; that extra tick only moves cul to the end. From then on
// a late failure report changes nothing.
void TAboutBox::NavigateError() {
  if (cul < static_cast<int>(fuStr.size())) tmr1.SetEnabled(true);
}

void TAboutBox::Copyright_MountDblClick() {
  Trace2File(VDSvrDataSnapConn()->SetDynamicClientMountPoint() ? L"挂载动态客户端成功" : L"挂载动态客户端失败");
}

// Runs inside the mouse handler, so the window does not respond until the server call has
// returned.
void TAboutBox::Copyright_UnMountClick() {
  Trace2File(VDSvrDataSnapConn()->DeleteDynmicClientImageMountPoint() ? L"停止挂载动态客户端成功"
                                                                        : L"停止挂载动态客户端失败");
}

void ShowAboutWindow(HWND owner) {
  TAboutBox box;
  // The information and settings are fetched before the window appears. The null browser selects
  // the platform's control.
  box.Create(owner, nullptr, GetNetbarInfo(), TAboutSettings::Load());
  box.ShowModal();
}
