// The plug-in host and the main window in this process, with the stand-in page libraries: the
// order and arguments of the host's calls, missing exports, the jump-command table, closing,
// and maximising.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "ConsoleStartup.h"
#include "ConsoleTestSupport.h"
#include "KSGPPluginParamDef.h"
#include "TestSupport.h"
#include "LogDebug.h"
#include "base/StringList.h"
#include "base/Utf.h"
#include "untRibbonDM.h"
#include "ui/Application.h"
#include "untMain.h"

#include <commctrl.h>

using console_test::CallRecord;
using console_test::PluginFolder;
using Calls = std::vector<std::wstring>;

namespace {

constexpr const wchar_t* kHub = L"MonitorHub.dll";
constexpr const wchar_t* kRes = L"GameResPanel.dll";

// Only the calls, without their arguments.
Calls Names(const Calls& calls) {
  // A call without arguments has no space; find then gives npos and substr keeps the whole word.
  Calls out;
  for (const auto& c : calls) out.push_back(c.substr(0, c.find(L' ')));
  return out;
}

// "<library> <call>", with the arguments kept for the activation and page-code calls.
Calls Heads(const Calls& lines) {
  Calls out;
  for (const auto& line : lines) {
    const size_t a = line.find(L' ');
    // The call's name lies between a and b, and b is npos when no arguments follow. In
    // "MonitorHub.dll SetParam 0" a is 14 and b is 23, so the name is the 8 characters from 15.
    const size_t b = a == std::wstring::npos ? a : line.find(L' ', a + 1);
    const std::wstring call = line.substr(a + 1, b == std::wstring::npos ? std::wstring::npos : b - a - 1);
    out.push_back(call == L"SetActive" || call == L"SetParam" ? line : line.substr(0, b));
  }
  return out;
}

// Reads the words after the call's name as numbers. A word that stoll rejects becomes 0, so the
// later arguments keep their positions: "SetChildWndPos 0 0 640 480" gives {0, 0, 640, 480}.
std::vector<long long> Args(const std::wstring& call) {
  std::vector<long long> out;
  size_t pos = call.find(L' ');
  while (pos != std::wstring::npos) {
    const size_t next = call.find(L' ', pos + 1);
    const std::wstring part = call.substr(pos + 1, next == std::wstring::npos ? std::wstring::npos : next - pos - 1);
    try {
      out.push_back(std::stoll(part));
    } catch (...) {
      out.push_back(0);
    }
    pos = next;
  }
  return out;
}

// A main window over one plug-in folder, with its permission and about hooks replaced by counters.
// The hooks capture this, so the object must not be moved while the form lives.
struct Console {
  explicit Console(const PluginFolder& folder) : form(std::make_unique<TfrmMain>(folder.Path())) {
    form->startNotifyServer = false;
    form->startBackgroundTimers = false;
    form->checkEditPermission = [this](std::wstring& reason) {
      ++editChecks;
      // An empty refusal grants editing; any other text refuses it and becomes the reason shown.
      reason = refusal;
      return refusal.empty();
    };
    form->showAbout = [this](HWND owner) {
      ++aboutShown;
      aboutOwner = owner;
    };
  }
  // Shows the window and waits for the start timer to have made the plug-in module.
  void Start() {
    form->Show();
    // A failed ASSERT returns from Start only, not from the test that called it.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return form->RibbonDM() != nullptr; }));
    ui::testing::Pump();
  }
  // Sends a command block as WM_TURN_TO_OTHER_FORM with the code in lParam. An answer of 1 means
  // the receiver has taken the block, so it is freed here only for other answers; freeing it after
  // a 1 would free it twice.
  LRESULT Jump(const std::wstring& text, int code) {
    HLOCAL block = jump_command::New(text);
    const LRESULT r = SendMessageW(form->Handle(), WM_TURN_TO_OTHER_FORM, reinterpret_cast<WPARAM>(block), code);
    if (r != 1) LocalFree(block);
    return r;
  }
  std::unique_ptr<TfrmMain> form;
  int editChecks = 0;
  int aboutShown = 0;
  HWND aboutOwner = nullptr;
  std::wstring refusal;
};

class HostTest : public ::testing::Test {
 protected:
  // The address is a global, so it is set before each test builds its form and cleared afterwards
  // to keep it out of the next test.
  void SetUp() override { MainServerIP = L"127.0.0.2"; }
  void TearDown() override { MainServerIP.clear(); }
  // A member of the fixture, so the record file is named before a test loads its first library and
  // outlives the test's form and folder.
  CallRecord record;
};

}  // namespace

TEST_F(HostTest, FirstOpeningCallsInOrderWithTheHostsArguments) {
  PluginFolder folder({{L"MonitorHub.dll", kHub}, {L"PageStub.dll", kRes}});
  Console c(folder);
  c.Start();
  // Page 0 is opened by the start timer through the monitor button's route.
  EXPECT_EQ(Names(record.Calls(kHub)),
            (Calls{L"GetCaptionW", L"SetServerIpAddress", L"Initialize", L"GetChildWnd", L"SetChildWndPos",
                   L"SetActive", L"SetParam"}));
  const Calls hub = record.Calls(kHub);
  // 256 is TPlugin::kCaptionBufferSize; the library is not told of the extra unit behind it.
  EXPECT_EQ(hub[0], L"GetCaptionW 256 zeroed");
  EXPECT_EQ(hub[1], L"SetServerIpAddress 127.0.0.2 0");
  const auto init = Args(hub[2]);
  // Fatal, because the lines below index up to init[5].
  ASSERT_EQ(init.size(), 6u);
  const auto mainHandle = reinterpret_cast<INT_PTR>(c.form->Handle());
  EXPECT_EQ(init[0], 20);
  EXPECT_EQ(init[1], mainHandle);
  EXPECT_EQ(init[2], mainHandle);
  // The record holds the handle as a decimal number. It must be the sheet of page 0, not the main
  // window.
  HWND owner = reinterpret_cast<HWND>(static_cast<INT_PTR>(init[3]));
  EXPECT_EQ(owner, c.form->PgMain().Page(0).Handle());
  EXPECT_EQ(init[4], 0);
  EXPECT_EQ(init[5], 20);
  EXPECT_EQ(hub[3], L"GetChildWnd 0 0");
  const auto pos = Args(hub[4]);
  EXPECT_EQ(pos, (std::vector<long long>{0, 0, c.form->PgMain().Page(0).ClientWidth(),
                                         c.form->PgMain().Page(0).ClientHeight()}));
  EXPECT_EQ(hub[5], L"SetActive -1");
  EXPECT_EQ(hub[6], L"SetParam 0");
  // The resource page was never opened: not loaded, asked nothing.
  EXPECT_TRUE(record.Calls(kRes).empty());
  EXPECT_EQ(c.editChecks, 0);

  // Opening the resource page: its own first opening with the edit check, then the activation
  // of every loaded page in list order.
  record.Clear();
  c.form->BtnStartPageClick(c.form->BtnResMgr());
  EXPECT_EQ(c.editChecks, 1);
  // Compares the lines of both libraries together, which a list per library could not show: the
  // hub is deactivated after the new page is placed and before that page is activated.
  EXPECT_EQ(Heads(record.Lines()),
            (Calls{L"GameResPanel.dll GetCaptionW", L"GameResPanel.dll SetServerIpAddress", L"GameResPanel.dll Initialize",
                   L"GameResPanel.dll GetChildWnd", L"GameResPanel.dll SetChildWndPos", L"MonitorHub.dll SetActive 0",
                   L"GameResPanel.dll SetActive -1", L"GameResPanel.dll SetParam 0"}));
  EXPECT_EQ(c.form->PgMain().ActivePage(), 1);

  // A later opening: no loading, no initialising; the page is placed, activated, given its code.
  record.Clear();
  c.form->BtnStartPageClick(c.form->BtnMonitorHub());
  // The hub comes first in the list, so this time the activation precedes the other page's
  // deactivation. SetParam goes only to the page being opened, after both.
  EXPECT_EQ(Heads(record.Lines()), (Calls{L"MonitorHub.dll SetChildWndPos", L"MonitorHub.dll SetActive -1",
                                         L"GameResPanel.dll SetActive 0", L"MonitorHub.dll SetParam 0"}));
  EXPECT_EQ(Names(record.Calls(kHub)).front(), L"SetChildWndPos");
  EXPECT_EQ(c.form->PgMain().ActivePage(), 0);
  // Still 1: going back to the monitor page asks for no edit permission.
  EXPECT_EQ(c.editChecks, 1);
}

TEST_F(HostTest, OnlyTheResourcePageMakesItPageZeroAndTheSecondButtonOpensNothing) {
  PluginFolder folder({{L"PageStub.dll", kRes}});
  Console c(folder);
  c.Start();
  // The start timer opens whatever library is at index 0, here the resource page, with code 0.
  EXPECT_EQ(record.Calls(kRes, L"SetParam"), (Calls{L"SetParam 0"}));
  record.Clear();
  // With one library there is no second page for this button, so even the loaded one gets no call.
  c.form->BtnStartPageClick(c.form->BtnResMgr());
  EXPECT_TRUE(record.Lines().empty());
}

// A page whose library is missing leaves a line in the log file naming the file.
TEST_F(HostTest, AMissingPageLibraryIsLoggedByName) {
  PluginFolder folder({{L"PageStub.dll", kHub}});
  // Set before TRibbonDM is constructed, because the constructor already looks for the libraries
  // and writes the line checked below. The folder belongs to this test, so lines of other tests
  // are not in its log.
  GlobalLogDebug().SetLogPath(folder.Path() + L"\\log\\");
  TRibbonDM ribbon(folder.Path());
  EXPECT_EQ(ribbon.Count(), 1);
  TStringList log;
  log.LoadFromFile(GlobalLogDebug().CurrentLogFileName());
  EXPECT_NE(log.Text().find(L"页面库不存在，此页面不可用：" + folder.Path() + L"\\GameResPanel.dll"), std::wstring::npos)
      << base::WideToUtf8(log.Text());
  EXPECT_EQ(log.Text().find(L"MonitorHub.dll"), std::wstring::npos);
}

TEST_F(HostTest, MissingGetChildWndLoadsAndInitialisesAtEveryAttemptButMakesNoPage) {
  PluginFolder folder({{L"PageStubNoChild.dll", kHub}});
  Console c(folder);
  c.Start();
  // A second attempt at page 0, after the one made during Start.
  c.form->OpenFrame(0, 7);
  // The caption is asked for once, but the address and Initialize calls come twice, once for each
  // attempt. GetChildWnd cannot appear, as its lookup gives null and TPlugin reports kNoWindow.
  EXPECT_EQ(Names(record.Calls(kHub)),
            (Calls{L"GetCaptionW", L"SetServerIpAddress", L"Initialize", L"SetServerIpAddress", L"Initialize"}));
  // -1 is the value a TPlugin starts with, so no sheet was ever assigned to it.
  EXPECT_EQ(c.form->RibbonDM()->Plugin(0)->TabIndex(), -1);
}

TEST_F(HostTest, MissingSetActiveAndSetParamAreSkippedAndThePageIsShown) {
  PluginFolder folder({{L"PageStubNoActive.dll", kHub}});
  Console c(folder);
  c.Start();
  // Five calls instead of seven: the lookups of SetActive and SetParam give null, and TPlugin
  // skips both without failing the opening.
  EXPECT_EQ(Names(record.Calls(kHub)),
            (Calls{L"GetCaptionW", L"SetServerIpAddress", L"Initialize", L"GetChildWnd", L"SetChildWndPos"}));
  TPlugin* p = c.form->RibbonDM()->Plugin(0);
  EXPECT_EQ(p->TabIndex(), 0);
  EXPECT_TRUE(IsWindowVisible(p->MainHandle()));
}

TEST_F(HostTest, CaptionIsCutTo128Characters) {
  PluginFolder folder({{L"PageStub.dll", kHub}});
  // Must be written before the form starts, since TPlugin keeps the first caption that is not
  // empty. The 200 characters fit the 256-unit buffer, so the cut to 128 comes from kMaxCaption.
  folder.SetCaption(kHub, std::wstring(200, L'页'));
  Console c(folder);
  c.Start();
  EXPECT_EQ(c.form->RibbonDM()->Plugin(0)->GetCaption(), std::wstring(128, L'页'));
}

TEST_F(HostTest, EditRefusalShowsTheReasonAndOpensNothing) {
  PluginFolder folder({{L"MonitorHub.dll", kHub}, {L"PageStub.dll", kRes}});
  Console c(folder);
  c.Start();
  record.Clear();
  c.refusal = L"服务器正在维护，暂不允许编辑。";
  std::wstring shown;
  // Armed before the click, because the message box is modal and the click returns only once the
  // box is closed.
  ui::testing::WhenWindowAppears([] { return FindWindowW(L"#32770", L"提示"); },
                                 [&](HWND box) {
                                   shown = console_test::MessageBoxText(box);
                                   // Posted, not sent, so the box handles it after this callback
                                   // has returned.
                                   PostMessageW(box, WM_COMMAND, IDOK, 0);
                                 });
  c.form->BtnStartPageClick(c.form->BtnResMgr());
  EXPECT_EQ(shown, c.refusal);
  // The caption is read before permission is asked, so it is the only call a refused page gets.
  EXPECT_EQ(Names(record.Calls(kRes)), (Calls{L"GetCaptionW"}));
  EXPECT_EQ(c.form->PgMain().ActivePage(), 0);
}

// Each row of the jump-command table, after both pages were opened once.
TEST_F(HostTest, JumpCommandsReachThePageAndCodeOfTheTable) {
  PluginFolder folder({{L"MonitorHub.dll", kHub}, {L"PageStub.dll", kRes}});
  Console c(folder);
  c.Start();
  // Opens the resource page as well; Start opened only the hub, and a jump to a page that was
  // never opened does nothing.
  c.form->BtnStartPageClick(c.form->BtnResMgr());

  // Page sends a code to a library, EditCheckOnly asks for permission without calling a library,
  // About runs the about hook, and Nothing leaves the record and both counters as they were.
  enum class Effect { Page, EditCheckOnly, About, Nothing };
  struct Row {
    const wchar_t* command;
    int lParam;
    Effect effect;
    const wchar_t* library;
    int code;
  };
  // Most rows send 5, which is no row's expected code, so a matching SetParam shows that the code
  // came from the table. OpenRunState_Res likewise sends 9999 and expects 2610, whereas
  // OpenResourceMgr sends and expects 1015. "openabout" in lower case is accepted, and two
  // commands joined by a comma match nothing.
  const Row rows[] = {
      {L"OpenUrlFilter", 5, Effect::EditCheckOnly, nullptr, 0},
      {L"OpenArpBd", 5, Effect::EditCheckOnly, nullptr, 0},
      {L"OpenPortFilter", 5, Effect::EditCheckOnly, nullptr, 0},
      {L"OpenSpeedLimit", 5, Effect::EditCheckOnly, nullptr, 0},
      {L"DangerousWindow", 5, Effect::EditCheckOnly, nullptr, 0},
      {L"DangerousProcess", 5, Effect::EditCheckOnly, nullptr, 0},
      {L"OpenDirveFireWall", 5, Effect::EditCheckOnly, nullptr, 0},
      {L"OpenClientMgr", 1100, Effect::EditCheckOnly, nullptr, 0},
      {L"OpenTemputerLog", 5, Effect::Page, kHub, 2410},
      {L"OpenHardWareLog", 5, Effect::Page, kHub, 2420},
      {L"OpenDangerousWindowLog", 5, Effect::Page, kHub, 2430},
      {L"OpenDangerousProcessLog", 5, Effect::Page, kHub, 2440},
      {L"OpenSecurityLogPanel", 5, Effect::Page, kHub, 2500},
      {L"OpenArpBdLog", 5, Effect::Page, kHub, 2450},
      {L"OpenDirveFireWallLog", 5, Effect::Page, kHub, 2460},
      {L"OpenRunState", 5, Effect::Page, kHub, 2600},
      {L"OpenRunState_Res", 9999, Effect::Page, kHub, 2610},
      {L"OpenResourceCenter", 5, Effect::Page, kRes, 1014},
      {L"OpenDownLoading", 5, Effect::Page, kRes, 1012},
      {L"OpenCurrentResource", 5, Effect::Page, kRes, 1013},
      {L"OpenWriteBackMonitorSet", 5, Effect::Nothing, nullptr, 0},
      {L"OpenWriteBackLog", 5, Effect::Page, kHub, 2500},
      {L"OpenSerBasicSet", 61000, Effect::Nothing, nullptr, 0},
      {L"openabout", 5, Effect::About, nullptr, 0},
      {L"OpenResourceMgr", 1015, Effect::Page, kRes, 1015},
      {L"OpenServerPanel", 5, Effect::Nothing, nullptr, 0},
      {L"OpenVDiskSet", 5, Effect::EditCheckOnly, nullptr, 0},
      {L"OpenAbout,OpenTemputerLog", 5, Effect::Nothing, nullptr, 0},
      {L"NoSuchCommand", 5, Effect::Nothing, nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << base::WideToUtf8(row.command));
    record.Clear();
    // The counters run on through all rows, so each row compares with the values from before its
    // own jump.
    const int checks = c.editChecks;
    const int about = c.aboutShown;
    // Compares pointers, not text; this works because the rows use the constants kHub and kRes
    // themselves. A row with its own literal of the same name might not match here or in the page
    // check below.
    const int resChecks = row.library == kRes ? 1 : 0;  // the resource page asks at every opening
    // 1 says only that the block was taken; an unknown command gets it too.
    EXPECT_EQ(c.Jump(row.command, row.lParam), 1);
    // Gathers SetParam lines of every library, so the comparison below also fails if a second page
    // receives a code.
    const Calls setParams = [&] {
      Calls all;
      for (const auto& line : record.Lines())
        if (line.find(L" SetParam ") != std::wstring::npos) all.push_back(line);
      return all;
    }();
    switch (row.effect) {
      case Effect::Page:
        EXPECT_EQ(setParams, (Calls{std::wstring(row.library) + L" SetParam " + std::to_wstring(row.code)}));
        EXPECT_EQ(c.editChecks - checks, resChecks);
        EXPECT_EQ(c.form->PgMain().ActivePage(), row.library == kHub ? 0 : 1);
        break;
      case Effect::EditCheckOnly:
        // This folder holds no modal library, so the permission question is the only trace. With
        // one registered, OpenArpBd and DangerousProcess go on to ShowModel, as the modal test
        // shows.
        EXPECT_TRUE(record.Lines().empty());
        EXPECT_EQ(c.editChecks - checks, 1);
        break;
      case Effect::About:
        EXPECT_EQ(c.aboutShown - about, 1);
        EXPECT_EQ(c.aboutOwner, c.form->Handle());
        EXPECT_TRUE(record.Lines().empty());
        break;
      case Effect::Nothing:
        EXPECT_TRUE(record.Lines().empty());
        EXPECT_EQ(c.editChecks, checks);
        EXPECT_EQ(c.aboutShown, about);
        break;
    }
  }
  // No block: nothing runs and the answer is 0.
  EXPECT_EQ(SendMessageW(c.form->Handle(), WM_TURN_TO_OTHER_FORM, 0, 2410), 0);
}

TEST_F(HostTest, JumpToTheResourcePageBeforeItWasOpenedOpensNothing) {
  PluginFolder folder({{L"MonitorHub.dll", kHub}, {L"PageStub.dll", kRes}});
  Console c(folder);
  c.Start();
  record.Clear();
  // Still answered with 1, because the block is taken even though no page opens.
  EXPECT_EQ(c.Jump(L"OpenResourceMgr", 1015), 1);
  EXPECT_TRUE(record.Lines().empty());
}

TEST_F(HostTest, JumpCommandFromAnotherThreadIsIgnoredAndLeftToTheSender) {
  PluginFolder folder({{L"MonitorHub.dll", kHub}});
  Console c(folder);
  c.Start();
  record.Clear();
  HWND target = c.form->Handle();
  // -1 stands for "not answered yet"; the window answers 0 or 1.
  LRESULT answer = -1;
  bool freedBySender = false;
  std::thread sender([&] {
    HLOCAL block = jump_command::New(L"OpenTemputerLog");
    answer = SendMessageW(target, WM_TURN_TO_OTHER_FORM, reinterpret_cast<WPARAM>(block), 0);
    // Still ours: LocalFree answers null for a block it freed.
    freedBySender = LocalFree(block) == nullptr;
  });
  // A message sent from another thread is handled only while this thread processes messages.
  // Joining first would leave both threads waiting for each other.
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return answer != -1; }));
  sender.join();
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(freedBySender);
  EXPECT_TRUE(record.Lines().empty());
}

TEST_F(HostTest, JumpCommandHelperSendsAndTheReceiverTakesTheBlock) {
  PluginFolder folder({{L"MonitorHub.dll", kHub}});
  Console c(folder);
  c.Start();
  record.Clear();
  EXPECT_TRUE(jump_command::Send(c.form->Handle(), L"OpenArpBdLog", 0));
  EXPECT_EQ(record.Calls(kHub, L"SetParam"), (Calls{L"SetParam 2450"}));
  // A window that is not the console does not take the block; the helper frees it.
  EXPECT_FALSE(jump_command::Send(GetDesktopWindow(), L"OpenArpBdLog", 0));
}

TEST(JumpCommandBlock, ReadsNoFurtherThanTheBlock) {
  // LMEM_FIXED makes the handle the address itself, so it can be written to without LocalLock.
  HLOCAL block = LocalAlloc(LMEM_FIXED, 3 * sizeof(wchar_t));
  auto* p = static_cast<wchar_t*>(block);
  p[0] = L'a';
  p[1] = L'b';
  p[2] = L'c';  // no terminator inside the block
  // Only the first three characters are compared: LocalAlloc may reserve more than the 6 bytes
  // asked for, and Read may then return units that lie behind the "c".
  EXPECT_EQ(jump_command::Read(block).substr(0, 3), L"abc");
  // The limit is therefore the block's actual size, not the requested one.
  EXPECT_LE(jump_command::Read(block).size(), LocalSize(block) / sizeof(wchar_t));
  LocalFree(block);
  EXPECT_EQ(jump_command::Read(nullptr), L"");
}

TEST_F(HostTest, ClosingReleasesEveryLoadedLibraryOnce) {
  struct Case {
    const char* name;
    bool bySystemMenu;
  };
  for (const Case& k : {Case{"system menu", true}, Case{"close button", false}}) {
    SCOPED_TRACE(k.name);
    PluginFolder folder({{L"MonitorHub.dll", kHub}, {L"PageStub.dll", kRes}});
    Console c(folder);
    c.Start();
    c.form->BtnStartPageClick(c.form->BtnResMgr());
    // Drops the opening calls, so that only what closing causes is counted.
    record.Clear();
    if (k.bySystemMenu) {
      // Sent, not posted, so the close has been handled on return and the plug-in module is
      // already gone.
      SendMessageW(c.form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
      EXPECT_EQ(c.form->RibbonDM(), nullptr);
    } else {
      // This way only hides the window; the libraries are released later, when the form is
      // destroyed.
      c.form->BtnCloseClick();
      EXPECT_FALSE(IsWindowVisible(c.form->Handle()));
      // The pages are hidden, not closed.
      EXPECT_TRUE(record.Calls(kHub, L"Release").empty());
    }
    EXPECT_TRUE(ui::Application::Instance().Terminated());
    c.form.reset();  // the destroy handler after the loop
    // Exactly one for both ways of closing: destroying the form must not release again what the
    // system menu has already released, and must release what the close button left loaded.
    EXPECT_EQ(record.Calls(kHub, L"Release").size(), 1u);
    EXPECT_EQ(record.Calls(kRes, L"Release").size(), 1u);
    ui::Application::Instance().Initialize(kApplicationTitle);  // a new run for the next case
    MSG m;
    // Takes out a WM_QUIT left by the close, which would otherwise reach the message handling of
    // the next case.
    while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
}

TEST_F(HostTest, ModalOpenersShowARegisteredModalLibraryWhichUnloadingOnlyForgets) {
  PluginFolder folder({{L"MonitorHub.dll", kHub}, {L"ModalStub.dll", L"SafeCenter.dll"}});
  folder.SetCaption(L"SafeCenter.dll", L"安全中心");
  Console c(folder);
  // Filled in before Start, because the start timer makes the module that registers these
  // libraries. Absent.dll is not in the folder, so only one of the two is counted.
  c.form->modalLibraries = {L"SafeCenter.dll", L"Absent.dll"};
  c.Start();
  ASSERT_EQ(c.form->RibbonDM()->ModalCount(), 1);
  // The expected numbers, 3200 and 3600, differ from the 5 that is sent, so they come from the
  // command. OpenVDiskSet asks for permission even though no library can be shown, while
  // OpenSerBasicSet does not ask at all.
  const struct {
    const wchar_t* command;
    int lParam;
    int editChecks;
    const wchar_t* shown;  // the ShowModel call, or null
  } rows[] = {
      {L"OpenArpBd", 5, 1, L"3200"},
      {L"DangerousProcess", 5, 1, L"3600"},
      {L"OpenVDiskSet", 5, 1, nullptr},      // no library captioned "虚拟盘设置"
      {L"OpenSerBasicSet", 61000, 0, nullptr},  // nor "基本设置"
  };
  // Decimal, as the record writes window handles, to match the first argument of ShowModel.
  const std::wstring owner = std::to_wstring(reinterpret_cast<INT_PTR>(c.form->Handle()));
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << base::WideToUtf8(row.command));
    record.Clear();
    const int checks = c.editChecks;
    EXPECT_EQ(c.Jump(row.command, row.lParam), 1);
    EXPECT_EQ(c.editChecks - checks, row.editChecks);
    const Calls shown = record.Calls(L"SafeCenter.dll", L"ShowModel");
    EXPECT_EQ(shown, row.shown ? Calls{L"ShowModel " + owner + L" " + row.shown} : Calls{});
  }
  const std::wstring path = folder.Path() + L"\\SafeCenter.dll";
  record.Clear();
  // Destroying the form unloads the module. The library must get no call from that and must stay
  // mapped, which the two checks below confirm.
  c.form.reset();
  EXPECT_TRUE(record.Calls(L"SafeCenter.dll").empty()) << "a modal library is forgotten, not released";
  EXPECT_NE(GetModuleHandleW(path.c_str()), nullptr);
}

TEST_F(HostTest, MonitorCentreButtonHasItsHint) {
  PluginFolder folder({{L"MonitorHub.dll", kHub}});
  Console c(folder);
  // The hint exists as soon as the form is constructed, so this test needs no Start.
  const TControlHint& hint = c.form->BtnMonitorHubHint();
  ASSERT_TRUE(IsWindow(hint.Handle()));
  EXPECT_EQ(hint.Text(), L"监控中心");
  EXPECT_EQ(SendMessageW(hint.Handle(), TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(HostTest, MaximiseFillsTheWorkAreaAndRestoreGoesBackToTheDesignSize) {
  PluginFolder folder({{L"MonitorHub.dll", kHub}});
  Console c(folder);
  c.Start();
  c.form->BtnMaxClick();
  EXPECT_TRUE(c.form->Maximized());
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const RECT r = c.form->Bounds();
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.top, work.top);
  EXPECT_EQ(r.right - r.left, work.right - work.left);
  EXPECT_EQ(r.bottom - r.top, work.bottom - work.top);
  // The page follows its sheet.
  const Calls pos = record.Calls(kHub, L"SetChildWndPos");
  ASSERT_FALSE(pos.empty());
  // The arguments are left, top, width and height, so index 2 is the width. The last call counts,
  // since earlier ones placed the page at its old size.
  EXPECT_EQ(Args(pos.back())[2], c.form->PgMain().Page(0).ClientWidth());
  // The same button switches back; the window returns to the design size.
  c.form->BtnMaxClick();
  EXPECT_FALSE(c.form->Maximized());
  EXPECT_EQ(c.form->Width(), TfrmMain::kDesignWidth);
  EXPECT_EQ(c.form->Height(), TfrmMain::kDesignHeight);
}

TEST(MainWindow, RestoredPositionCentresOnlyOnScreensLargerThanTheDesign) {
  struct Case {
    int w, h;
    POINT expected;
  };
  // The expected values fit a design of 900 by 650: 1280 x 1024 gives (1280 - 900) / 2 = 190 and
  // (1024 - 650) / 2 = 187. Both sides must be larger, so 900 x 700 and 1000 x 650 stay at 0, 0.
  // Halves are dropped: 901 x 651 gives 0, 0 and 1921 x 1081 gives 1021 / 2 = 510 and 431 / 2 =
  // 215.
  for (const Case& k : {Case{1280, 1024, {190, 187}}, Case{800, 600, {0, 0}}, Case{900, 700, {0, 0}},
                        Case{1000, 650, {0, 0}}, Case{901, 651, {0, 0}}, Case{1921, 1081, {510, 215}}}) {
    const POINT p = TfrmMain::RestoredPosition(k.w, k.h);
    EXPECT_EQ(p.x, k.expected.x) << k.w << "x" << k.h;
    EXPECT_EQ(p.y, k.expected.y) << k.w << "x" << k.h;
  }
}
