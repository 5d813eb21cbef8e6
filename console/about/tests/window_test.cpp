// The About window as a real window: its texts, the page attempts and their retries through the
// browser seam, the hidden mount actions against the suite stand-in, and the modal entry point.
#include <gtest/gtest.h>

#include <windows.h>

#include <exdisp.h>

#include "LogCapture.h"

#include "StandinControl.h"
#include "TestSupport.h"
#include "ServiceMethods.h"
#include "ConsoleLogin.h"
#include "VDServiceDataSnapConn.h"
#include "untabout.h"
#include "ui/Picture.h"

using nlohmann::json;
using testing_suite::StandinControl;
using ui::testing::PumpUntil;

namespace {

const std::wstring kHost = testing_suite::kStandinHost;
// The three parts of ggdata allow three page attempts, and sid in lower case shows up as AB12 in
// the address checked below.
const std::wstring kInfo =
    L"AppTitle=星海网咖&ver=2.1.0.0&LComments=值班电话&Lemail=a@b.cn&Ltelphone=0571-1234&LQQ=10086&OwerLtd=星海科技&"
    L"ggdata=a|b|c&sid=ab12&uid=U9";
const TAboutSettings kSettings{L"info.example", L"ABCDEFGH"};

// Records every address; fails each navigation (as the browser reports an unreachable server)
// while `fail` holds.
class FakeBrowser : public TInfoBrowser {
 public:
  // The list belongs to the test, so the addresses stay readable after the browser has been moved
  // into the window.
  explicit FakeBrowser(std::vector<std::wstring>& urls, bool fail) : urls_(urls), fail_(fail) {}
  void Navigate(const std::wstring& url) override {
    urls_.push_back(url);
    // Raised before Navigate returns, so NavigateError arms tmr1 while tmr1Timer is still running.
    // That works because tmr1Timer switches the timer off first and does nothing after Navigate.
    if (fail_ && onNavigateError) onNavigateError();
  }

 private:
  std::vector<std::wstring>& urls_;
  bool fail_;
};

class AboutWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { StandinControl::Reset(); }
  void Open(const std::wstring& info, bool fail) {
    box.Create(nullptr, std::make_unique<FakeBrowser>(urls, fail), info, kSettings);
    box.Show();
  }
  TAboutBox box;
  std::vector<std::wstring> urls;
};

// Placed first: the failure is logged once per process.
TEST_F(AboutWindowTest, WithoutTheBrowserControlThePageAreaStaysBlankAndTheFailureIsLoggedOnce) {
  notify_test::LogCapture log("about_browser");
  struct Call {
    CLSID clsid;
    DWORD context;
    IID iid;
  };
  // Outlives both rounds, so it counts the creation calls of two windows.
  std::vector<Call> calls;
  const TComCreator unavailable = [&](REFCLSID clsid, DWORD context, REFIID iid, void** object) {
    calls.push_back({clsid, context, iid});
    *object = nullptr;
    return REGDB_E_CLASSNOTREG;
  };
  // The second window must try to create the control again, yet add no second line to the log.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TAboutBox blank;
    // Has to be set before Create, which uses it while choosing the browser.
    blank.createBrowserControl = unavailable;
    blank.Create(nullptr, nullptr, kInfo, kSettings);
    blank.Show();
    // One attempt per "ggdata" item, each failing, then no more.
    ASSERT_TRUE(PumpUntil([&] { return blank.cul >= 3 && !blank.tmr1.Enabled(); }, 10000));
    const ui::Picture shot = ui::Picture::CaptureWindow(blank.Handle());
    RECT client{};
    GetClientRect(blank.Handle(), &client);
    // The middle of the page area: that area runs from 80 to 363 - 41 = 322, so y is 80 + 242 / 2
    // = 201, and x is 562 / 2 = 281.
    POINT centre{client.right / 2, 80 + (client.bottom - 41 - 80) / 2};
    ClientToScreen(blank.Handle(), &centre);
    const RECT frame = blank.Bounds();
    // The picture starts at the corner of the window frame, hence the screen point less the
    // frame's corner. White is the colour of the page panel itself.
    EXPECT_EQ(shot.Pixel(centre.x - frame.left, centre.y - frame.top), RGB(255, 255, 255));
  }
  // One call per window: the three failing attempts of a window do not create the control anew.
  ASSERT_EQ(calls.size(), 2u);
  for (const Call& c : calls) {
    EXPECT_TRUE(IsEqualCLSID(c.clsid, CLSID_WebBrowser));
    EXPECT_EQ(c.context, static_cast<DWORD>(CLSCTX_INPROC_SERVER));
    EXPECT_TRUE(IsEqualIID(c.iid, IID_IOleObject));
  }
  const std::string file = log.File();
  const std::string line = "the web-browser control cannot be created";
  ASSERT_NE(file.find(line), std::string::npos);
  // The first and the last match coincide only when the line occurs once.
  EXPECT_EQ(file.find(line), file.rfind(line)) << "logged more than once";
}

TEST_F(AboutWindowTest, ShowsTheCafeTexts) {
  Open(kInfo, false);
  EXPECT_EQ(box.Text(), L"关于");
  EXPECT_EQ(box.ClientWidth(), 562);
  EXPECT_EQ(box.ClientHeight(), 363);
  EXPECT_EQ(box.LbTit.Text(), L"星海网咖");
  EXPECT_EQ(box.Version.Text(), L"版本：2.1.0.0 SP2");
  EXPECT_EQ(box.Copyright.Text(), L"星海科技。");
  EXPECT_FALSE(box.Comments.Visible());
  EXPECT_EQ(box.Copyright_UnMount.Left(), box.Copyright.Bounds().right + 1);
  EXPECT_GT(box.Copyright.Width(), 0);
  // Lets pending paint messages run before the window is captured.
  ui::testing::Pump();
  ui::Picture::CaptureWindow(box.Handle()).SaveBmp(ui::testing::OutputPath(L"about_window.bmp"));
}

TEST_F(AboutWindowTest, OnePageAttemptPerItemWhileTheServerIsUnreachable) {
  Open(kInfo, true);
  // The attempts come one timer second apart, so three take about three seconds of the ten
  // allowed.
  ASSERT_TRUE(PumpUntil([&] { return urls.size() == 3; }, 10000));
  // The condition is never true, so this waits the full 1500 ms, longer than the timer's 1000 ms.
  PumpUntil([] { return false; }, 1500);  // no fourth attempt comes
  EXPECT_EQ(urls.size(), 3u);
  // The third failure arms the timer once more; that tick raises cul to 3 and returns with the
  // timer off.
  EXPECT_FALSE(box.tmr1.Enabled());
  // The time value differs between attempts, so the comparison stops just before it.
  const std::wstring prefix = L"http://info.example:9895/about/new_info.php?u=U9&s=AB12&time=";
  // Searching backwards from position 0 can match only at the start, which makes this a "starts
  // with" test.
  for (const auto& url : urls) EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
}

TEST_F(AboutWindowTest, ALoadedPageEndsTheAttempts) {
  Open(kInfo, false);
  ASSERT_TRUE(PumpUntil([&] { return urls.size() == 1; }, 5000));
  PumpUntil([] { return false; }, 1500);
  EXPECT_EQ(urls.size(), 1u);
}

TEST_F(AboutWindowTest, NoItemsOrNoInformationNoAttempt) {
  // An empty ggdata gives no items, so the first tick takes cul from -1 to 0 and returns before
  // navigating.
  Open(L"AppTitle=A&ggdata=", true);
  PumpUntil([] { return false; }, 1500);
  EXPECT_TRUE(urls.empty());
  // Zero rather than -1 proves that the timer did tick.
  EXPECT_EQ(box.cul, 0);
}

// Only the login's server address is set: the mount actions go to that server, never to this
// machine (the stand-in answers only at the login's address).
TEST_F(AboutWindowTest, HiddenMountActionsGoToTheLoggedInServer) {
  VDServiceDataSnapConnUnit::Finalize();
  UseLoggedInServer(kHost);
  for (const char* m : {"TVDSSrvMethods.SetDynamicClientMountPoint", "TVDSSrvMethods.DeleteDynmicClientImageMountPoint"})
    StandinControl::Define("vds", m, json::array(), "boolean", {{"result", true}});
  Open(kInfo, false);
  // Sent straight to the label's window, so the mouse position does not matter, and each handler
  // has finished when the call returns.
  SendMessageW(box.Copyright_Mount.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(box.Copyright_UnMount.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(box.Copyright_UnMount.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  std::vector<std::string> calls;
  for (const auto& e : StandinControl::Record())
    if (e["event"] == "execute") calls.push_back(e["method"]);
  // Compares the whole list, so a wrong order or an additional call fails as well.
  EXPECT_EQ(calls, (std::vector<std::string>{"TVDSSrvMethods.SetDynamicClientMountPoint",
                                             "TVDSSrvMethods.DeleteDynmicClientImageMountPoint"}));
}

TEST_F(AboutWindowTest, ShowAboutWindowReadsTheCafeAndClosesWithOK) {
  ManagerDataSnapDefaultServerIp = kHost;
  StandinControl::Define("main", "TSMMethodsModule.GetNetBarInfo", json::array({json::array({"NeedAgentinfo", "boolean"})}),
                         "text", {{"result", "AppTitle=Cafe1&ver=1.0"}});
  // Copied out of the window, which no longer exists once ShowAboutWindow returns.
  std::wstring title;
  // Must be set up before ShowAboutWindow, which blocks until the OK click in this callback closes
  // the window.
  ui::testing::WhenWindowAppears([] { return ui::testing::FindThreadWindow(L"关于"); },
                                 [&](HWND w) {
                                   auto* form = static_cast<TAboutBox*>(ui::Control::FromHandle(w));
                                   title = form->LbTit.Text();
                                   form->btnOK.Click();
                                 });
  ShowAboutWindow(nullptr);
  EXPECT_EQ(title, L"Cafe1");
}

}  // namespace
