// The login dialog against the suite stand-in: the order of checks, the texts the operator
// sees, the settings file, the remembered password and the focus rule of the password field.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KSGlobalRoutines.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "ServiceMethods.h"
#include "LogDebug.h"
#include "StandinControl.h"
#include "ThreadUtils.h"
#include "WindowAnswerProbe.h"
#include "TestSupport.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/StringList.h"
#include "base/Text.h"
#include "ui/Picture.h"
#include "ui/TesselMessageBox.h"
#include "ConsoleLogin.h"
#include "untIPLogin.h"

using nlohmann::json;
using testing_suite::StandinControl;

namespace {

const std::wstring kServer = testing_suite::kStandinHost;
constexpr wchar_t kPassword[] = L"Kafe8899";  // the stand-in's console password

// The daily log of this process, written to a fresh folder for the life of the object.
class LogFile {
 public:
  // The tick count in the name keeps lines logged under an earlier object out of Text, so a match
  // found there comes from the current test or case.
  explicit LogFile(const std::wstring& dir) : dir_(dir + L"log_" + std::to_wstring(GetTickCount64()) + L"\\") {
    GlobalLogDebug().SetLogPath(dir_);
  }
  // Reads the file afresh on each call. As long as nothing has been logged there is no file and
  // the text is empty, so a search in it fails instead of throwing.
  std::wstring Text() const {
    const std::wstring name = GlobalLogDebug().CurrentLogFileName();
    TStringList lines;
    if (base::FileExists(name)) lines.LoadFromFile(name);
    return lines.Text();
  }

 private:
  std::wstring dir_;
};

class LoginDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ThreadUtilsUnit::Initialize();  // this thread is the window thread
    StandinControl::Reset();
    dir_ = base::ExtractFilePath(base::ModuleFileName(nullptr)) + L"login_dialog_test\\";
    file_ = dir_ + L"Config\\Config.ini";
    // The result is ignored because the file is normally absent on the first run. A file left
    // behind would feed an earlier test's address and password to FormShow.
    DeleteFileW(file_.c_str());
  }

  // Gives a new object on the same path each time. The test and the dialog share no object, so a
  // value passes between them through the file.
  TLoginConfig Config() const { return TLoginConfig(file_, TLoginConfig::kDefaultPasswordKey); }

  // A dialog shown modeless, filled in as the operator would.
  std::unique_ptr<TFrmIPLogin> Open() {
    // Settings a test wants the dialog to find must be saved before this call: Show triggers
    // FormShow, which reads the address, the tick and the password.
    auto dlg = std::make_unique<TFrmIPLogin>(Config());
    dlg->Create();
    dlg->Show();
    ui::testing::Pump();
    return dlg;
  }
  static void Fill(TFrmIPLogin& dlg, const std::wstring& ip, const std::wstring& password, bool remember) {
    // Belongs after Open, since FormShow would put a saved address or password over these values.
    // Setting the text moves no focus, so edtPasswordEnter does not empty the field again.
    dlg.IPEdit1.SetText(ip);
    dlg.edtPassword.SetText(password);
    dlg.chkPasswordSaved.SetChecked(remember);
  }

  // Clicks "确定" and answers the message box that comes up, if any; returns its text. The watch
  // is retired when the click is over, so it can never answer a later test's box.
  static std::wstring ClickOk(TFrmIPLogin& dlg) {
    struct Watch {
      bool done = false;
      std::wstring shown;
    };
    // Shared ownership, because the two callbacks can outlive this call when no box appears;
    // locals captured by reference would then dangle.
    auto watch = std::make_shared<Watch>();
    ui::testing::WhenWindowAppears([watch] { return watch->done ? nullptr : ui::testing::FindThreadWindow(L"提示"); },
                                   [watch](HWND box) {
                                     // The text has to be read here, while the box still exists;
                                     // after the close there is no form left to ask.
                                     if (auto* f = dynamic_cast<TMessageForm*>(ui::Control::FromHandle(box)))
                                       watch->shown = f->MessageText();
                                     // Posted, not sent, so that this callback returns before the
                                     // box starts to close.
                                     PostMessageW(box, WM_CLOSE, 0, 0);
                                   },
                                   30000);
    // Returns once the probe, the login, the LAN check and any message box are over, so callers
    // can test the result at once. An empty return value means that no box was shown; errors in
    // the dialog's label do not count.
    dlg.btnOKClick();
    ui::testing::Pump();
    watch->done = true;
    return watch->shown;
  }

  // The record's events that the login causes, as short names in order.
  static std::vector<std::string> Steps() {
    // Repeated events stay repeated: three probes give three entries. Executed methods other than
    // these two are skipped, so unrelated calls do not disturb the comparison.
    std::vector<std::string> steps;
    for (const auto& e : StandinControl::Record()) {
      if (e["event"] == "probe" && e["port"] == 19901) steps.push_back("probe");
      if (e["event"] == "execute") {
        const std::string m = e["method"];
        if (m == "TSMMethodsModule.ResManagerLogin") steps.push_back("login");
        if (m == "TKnetDmMethods.CheckResManagerIpCanLogin") steps.push_back("lan");
      }
    }
    return steps;
  }

  std::wstring Ini(const wchar_t* key) const {
    return base::FileExists(file_) ? TMemIniFile(file_).ReadString(L"config", key, L"<none>") : L"<no file>";
  }

  std::wstring dir_, file_;
};

}  // namespace

TEST_F(LoginDialogTest, HasItsControlsAndTexts) {
  auto dlg = Open();
  EXPECT_EQ(dlg->Text(), L"Velora资源管理助手 - 登录");
  EXPECT_EQ(dlg->ClientWidth(), 383);
  EXPECT_EQ(dlg->ClientHeight(), 238);
  EXPECT_EQ(dlg->Label1.Text(), L"主服务器IP：");
  EXPECT_EQ(dlg->Label2.Text(), L"登录密码：");
  EXPECT_EQ(dlg->chkPasswordSaved.Text(), L"记住密码");
  EXPECT_EQ(dlg->btnOK.Text(), L"确定");
  EXPECT_EQ(dlg->btnCancel.Text(), L"取消");
  EXPECT_EQ(dlg->edtPassword.PasswordChar(), L'*');
  // The address set in Create; FormShow replaces it only when a saved one is not empty, and here
  // there is no settings file.
  EXPECT_EQ(dlg->IPEdit1.GetText(), L"127.0.0.1");
  // A COLORREF holds red in its lowest byte: 15359 is 0x3BFF, that is red 255, green 59, blue 0.
  EXPECT_EQ(dlg->lblErrorMessage.FontColor(), static_cast<COLORREF>(15359));
  EXPECT_FALSE(dlg->lblErrorMessage.Visible());
  EXPECT_EQ(dlg->DefaultButton(), &dlg->btnOK);
  EXPECT_EQ(dlg->CancelButton(), &dlg->btnCancel);
}

TEST_F(LoginDialogTest, BlankPasswordIsRefusedBeforeAnyTraffic) {
  auto dlg = Open();
  // The handler trims the password before it tests for emptiness, so three blanks count as none
  // and it returns ahead of the probe.
  Fill(*dlg, kServer, L"   ", false);
  EXPECT_EQ(ClickOk(*dlg), L"");
  EXPECT_EQ(dlg->GetLastErrorMessage(), L"请输入密码");
  EXPECT_TRUE(dlg->lblErrorMessage.Visible());
  EXPECT_TRUE(Steps().empty());
}

TEST_F(LoginDialogTest, WrongPasswordShowsTheServersTextAndChangesNothing) {
  // Differs from kServer on purpose: if the refused login saved its address, the last checks would
  // see the change.
  Config().SaveLoginConfig(L"MainServerIP", L"10.1.1.1");
  auto dlg = Open();
  EXPECT_EQ(dlg->IPEdit1.GetText(), L"10.1.1.1");  // the saved address comes back
  Fill(*dlg, kServer, L"wrong-password", true);
  // The call itself succeeded, so LoginFailureText passes on the err item of the reply instead of
  // a text of its own.
  EXPECT_EQ(ClickOk(*dlg), L"密码错误，请重新输入");
  EXPECT_EQ(dlg->GetModalResult(), ui::mrNone);
  // The label is emptied as soon as the probe succeeds; failures after that point appear in a
  // message box.
  EXPECT_EQ(dlg->GetLastErrorMessage(), L"");
  EXPECT_EQ(Steps(), (std::vector<std::string>{"probe", "login"}));
  EXPECT_EQ(Ini(L"MainServerIP"), L"10.1.1.1");  // never saved after a refusal
  EXPECT_EQ(Ini(L"keepword"), L"<none>");
}

TEST_F(LoginDialogTest, LogsInToTheStandinAndRemembersAddressAndPassword) {
  // ShowModal blocks until the dialog ends, so the operator's part must be registered before it.
  // The callbacks may capture dlg by reference because it lives until the end of the test.
  TFrmIPLogin dlg(Config());
  dlg.Create();
  ui::testing::WhenWindowAppears(
      [&] { return IsWindowVisible(dlg.Handle()) ? dlg.btnOK.Handle() : nullptr; },
      [&](HWND ok) {
        // The two leading blanks must be gone both from the password sent and from the one saved.
        Fill(dlg, kServer, std::wstring(L"  ") + kPassword, true);
        ui::testing::Pump();
        ui::Picture::CaptureWindow(dlg.Handle()).SaveBmp(ui::testing::OutputPath(L"login_dialog.bmp"));
        // A posted click takes the button's normal route through onClick to btnOKClick, and lets
        // this callback finish first.
        PostMessageW(ok, BM_CLICK, 0, 0);
      });
  ASSERT_EQ(dlg.ShowModal(), ui::mrOk);
  EXPECT_EQ(dlg.ServerIP(), kServer);
  EXPECT_EQ(Steps(), (std::vector<std::string>{"probe", "login", "lan"}));

  json login, lan;
  // Picks the arguments out of the record by method name; if a method was called more than once,
  // the last call counts.
  for (const auto& e : StandinControl::Record()) {
    if (e["event"] != "execute") continue;
    if (e["method"] == "TSMMethodsModule.ResManagerLogin") login = e["args"];
    if (e["method"] == "TKnetDmMethods.CheckResManagerIpCanLogin") lan = e["args"];
  }
  EXPECT_EQ(login["PassWord"], "Kafe8899");  // trimmed
  auto local = TGlobalRoutines::GetLocalIPAddresses();
  // The dialog sends all local addresses joined by commas, so the first one is searched for within
  // the text.
  EXPECT_NE(lan["ClientIP"].get<std::string>().find(base::WideToAnsi((*local)[0])), std::string::npos);

  EXPECT_EQ(Ini(L"MainServerIP"), kServer);
  EXPECT_EQ(Ini(L"keepword"), L"True");
  EXPECT_EQ(Config().LoadPassword(), kPassword);
  // After an accepted login, both default addresses and the shared connection must point at the
  // server just used, or later calls would ask another one.
  EXPECT_EQ(ManagerDataSnapDefaultServerIp, kServer);
  EXPECT_EQ(KavoNetDataSnapDefaultServerIp, kServer);
  EXPECT_EQ(KavoNetDataSnapConn()->ServerIp(), kServer);
  dlg.Destroy();
}

TEST_F(LoginDialogTest, RememberedPasswordSurvivesTheDialogsOwnFocusButNotTheOperatorsEntry) {
  // Lower case on purpose: FormShow compares without regard to case, although the dialog itself
  // writes "True".
  Config().SaveLoginConfig(L"keepword", L"true");
  Config().SavePassword(kPassword);
  auto dlg = Open();
  EXPECT_TRUE(dlg->chkPasswordSaved.Checked());
  EXPECT_EQ(dlg->edtPassword.Text(), kPassword);

  // Focus that comes from outside the dialog (a message box closing, another window) keeps it.
  ui::Form other;
  // A separate top-level form is no child of the dialog, so edtPasswordEnter fails its IsChild
  // test and returns without touching the field.
  other.Create({nullptr, L"other", 100, 50});
  other.Show();
  ::SetFocus(other.Handle());
  ::SetFocus(dlg->edtPassword.Handle());
  ui::testing::Pump();
  EXPECT_EQ(dlg->edtPassword.Text(), kPassword);
  other.Destroy();

  // The operator moving into the field empties it.
  dlg->IPEdit1.SetFocus();
  ::SetFocus(dlg->edtPassword.Handle());
  ui::testing::Pump();
  // The focus came from a section window inside IPEdit1. IsChild accepts indirect descendants too,
  // so this counts as a move within the dialog.
  EXPECT_EQ(dlg->edtPassword.Text(), L"");
}

TEST_F(LoginDialogTest, DamagedRememberedPasswordLeavesTheFieldEmptyAndTheBoxTicked) {
  Config().SaveLoginConfig(L"keepword", L"True");
  // The value is no hex text, so LoadPassword yields an empty string. FormShow has ticked the box
  // before it loads the password, so the tick stays.
  Config().SaveLoginConfig(L"word", L"NOTHEX!!");
  auto dlg = Open();
  EXPECT_TRUE(dlg->chkPasswordSaved.Checked());
  EXPECT_EQ(dlg->edtPassword.Text(), L"");
}

TEST_F(LoginDialogTest, UntickedLoginForgetsThePasswordAndLowerCaseHelloCounts) {
  // Both keys must exist beforehand, otherwise their absence after the login would prove nothing.
  Config().SaveLoginConfig(L"keepword", L"True");
  Config().SavePassword(L"old");
  StandinControl::Script("udp:19901", {{"answer", "hello"}}, 1);
  auto dlg = Open();
  Fill(*dlg, kServer, kPassword, false);
  EXPECT_EQ(ClickOk(*dlg), L"");
  EXPECT_EQ(dlg->GetModalResult(), ui::mrOk);
  EXPECT_EQ(Ini(L"keepword"), L"<none>");
  EXPECT_EQ(Ini(L"word"), L"<none>");
  EXPECT_EQ(Ini(L"MainServerIP"), kServer);
}

TEST_F(LoginDialogTest, SilentServerAfterThreeProbesShowsTheAddressError) {
  // Three silent answers cover exactly the tries the probe makes. The script is then used up, so
  // the record below also shows that no fourth probe follows.
  StandinControl::Script("udp:19901", {{"silent", true}}, 3);
  auto dlg = Open();
  Fill(*dlg, kServer, kPassword, false);
  EXPECT_EQ(ClickOk(*dlg), L"");
  EXPECT_EQ(dlg->GetLastErrorMessage(), L"IP错误，请核实后重试");
  EXPECT_EQ(Steps(), (std::vector<std::string>{"probe", "probe", "probe"}));
  EXPECT_EQ(dlg->GetModalResult(), ui::mrNone);
}

TEST_F(LoginDialogTest, SecondConsoleInTheLanIsRefused) {
  StandinControl::Define("download", "TKnetDmMethods.CheckResManagerIpCanLogin",
                         json::array({json::array({"ClientIP", "text"})}), "boolean", {{"result", false}});
  // Commands prepared on an open connection keep the old definition: start afresh.
  KavoNetDataSnapConn()->SetServerIP(kServer);
  auto dlg = Open();
  Fill(*dlg, kServer, kPassword, false);
  EXPECT_EQ(ClickOk(*dlg), L"同一局域网环境下，只能有一个“Velora资源管理助手”登录。");
  EXPECT_EQ(dlg->GetModalResult(), ui::mrNone);
  // The LAN check comes last: the password was already accepted, and still the dialog stays open
  // without a result.
  EXPECT_EQ(Steps(), (std::vector<std::string>{"probe", "login", "lan"}));
}

TEST_F(LoginDialogTest, UnreachableDownloadServiceLetsTheLoginPassWithAWarningInTheLog) {
  // Made before the login so that the warning lands in the fresh folder.
  LogFile log(dir_);
  StandinControl::Service("download", false);
  auto dlg = Open();
  Fill(*dlg, kServer, kPassword, false);
  EXPECT_EQ(ClickOk(*dlg), L"");
  EXPECT_EQ(dlg->GetModalResult(), ui::mrOk);
  EXPECT_NE(log.Text().find(L"Warning! CheckResManagerIpCanLogin"), std::wstring::npos);
  // Put back for the tests that follow. The checks above are EXPECTs, which do not leave the test,
  // so a failed one cannot skip this line.
  StandinControl::Service("download", true);
}

// Each way a login can fail shows a text that says what happened, and the log keeps the cause.
TEST_F(LoginDialogTest, AFailedLoginShowsATruthfulTextAndLogsTheCause) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const wchar_t* shownStart;
  };
  const std::vector<Case> cases = {
      {"error reply",
       [] { StandinControl::Script("TSMMethodsModule.ResManagerLogin", {{"error", {{"message", "数据库忙"}}}}, 1); },
       L"主服务登录出错：数据库忙"},
      {"cut off", [] { StandinControl::Script("TSMMethodsModule.ResManagerLogin", {{"drop", true}}, 1); },
       L"主服务的登录应答不完整或无法识别"},
      {"unreadable reply", [] {}, L"主服务的登录应答无法识别"},
      {"service down", [] { StandinControl::Service("main", false); }, L"无法连接主服务"},
  };
  for (const Case& c : cases) {
    // The order matters: a Reset after arrange would wipe the scripted failure, and the log folder
    // must be in place before the dialog logs anything.
    StandinControl::Reset();
    LogFile log(dir_);
    c.arrange();
    auto dlg = Open();
    // Any other password gets a reply without a "result" item from the stand-in.
    Fill(*dlg, kServer, std::string(c.name) == "unreadable reply" ? L"other" : kPassword, false);
    const std::wstring shown = ClickOk(*dlg);
    // rfind with position 0 matches only at the very start, so this is a "starts with" test; the
    // rest of the text may vary.
    EXPECT_EQ(shown.rfind(c.shownStart, 0), 0u) << c.name << ": " << base::WideToAnsi(shown);
    EXPECT_EQ(dlg->GetModalResult(), ui::mrNone) << c.name;
    // The handler logs the shown text first and the call's error message in brackets after it; the
    // search covers the part up to the bracket.
    EXPECT_NE(log.Text().find(L"资源管理助手登录失败：" + shown), std::wstring::npos) << c.name;
    StandinControl::Service("main", true);
  }
}

// The remote steps run off the window thread: the dialog answers while the main service is silent.
TEST_F(LoginDialogTest, TheDialogKeepsAnsweringWhileTheMainServiceIsSilent) {
  StandinControl::Script("TSMMethodsModule.ResManagerLogin", {{"delay_ms", 3000}}, 1);
  auto dlg = Open();
  Fill(*dlg, kServer, kPassword, false);
  // Needs the window handle, so it follows Open, and it must be running before the click to cover
  // the whole wait.
  testing_suite::WindowAnswerProbe probe(dlg->Handle());
  EXPECT_EQ(ClickOk(*dlg), L"");
  // The limits tell a window thread that goes on handling messages during the 3000 ms from one
  // that waits inside the call.
  EXPECT_LT(probe.Stop(), 1000u);
  EXPECT_GT(probe.Answers(), 10);
  EXPECT_EQ(dlg->GetModalResult(), ui::mrOk);
}

TEST_F(LoginDialogTest, NothingKeepsThePasswordAfterTheLogin) {
  auto dlg = Open();
  // Remembering is ticked, so the password does go to the settings file; the field must be emptied
  // all the same.
  Fill(*dlg, kServer, kPassword, true);
  EXPECT_EQ(ClickOk(*dlg), L"");
  // ASSERT, because the field is emptied only after a successful login and the next check would
  // otherwise mislead.
  ASSERT_EQ(dlg->GetModalResult(), ui::mrOk);
  EXPECT_EQ(dlg->edtPassword.Text(), L"");
}

TEST_F(LoginDialogTest, CancelClosesWithCancel) {
  TFrmIPLogin dlg(Config());
  dlg.Create();
  ui::testing::WhenWindowAppears([&] { return IsWindowVisible(dlg.Handle()) ? dlg.btnCancel.Handle() : nullptr; },
                                 [](HWND cancel) { PostMessageW(cancel, BM_CLICK, 0, 0); });
  EXPECT_EQ(dlg.ShowModal(), ui::mrCancel);
  // Cancelling ends the dialog through the button's own modal result, without passing btnOKClick,
  // so nothing is sent.
  EXPECT_TRUE(Steps().empty());
  dlg.Destroy();
}

TEST_F(LoginDialogTest, EntryPointReportsACancelledLogin) {
  // ShowServerLogin makes its own dialog, so the test can reach it only by its caption, which must
  // match the one in untIPLogin.cpp.
  ui::testing::WhenWindowAppears([] { return ui::testing::FindThreadWindow(L"Velora资源管理助手 - 登录"); },
                                 [](HWND dlg) { PostMessageW(dlg, WM_CLOSE, 0, 0); });
  const TServerLoginResult result = ShowServerLogin();
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.serverIp.empty());
}
