#include "untIPLogin.h"

#include <commctrl.h>

#include <optional>

#include "ConsoleLogin.h"
#include "KSGlobalRoutines.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "LogDebug.h"
#include "ServerProbe.h"
#include "ServiceMethods.h"
#include "ThreadUtils.h"
#include "StringListHelper.h"
#include "base/Text.h"
#include "ui/Application.h"
#include "ui/Canvas.h"
#include "ui/Fonts.h"
#include "ui/Gdi.h"
#include "ui/Guard.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"

namespace {

constexpr wchar_t kCaption[] = L"Velora资源管理助手 - 登录";
constexpr wchar_t kTitle[] = L"Velora资源管理助手";
constexpr COLORREF kErrorColor = 15359;  // orange-red
constexpr int kClientWidth = 383;
constexpr int kClientHeight = 238;
constexpr int kBannerHeight = 60;

// The subclass id of the password field's focus watch.
constexpr UINT_PTR kPasswordWatchId = 0x4C47;

// Overwrites the characters before the text is released, so that a password does not stay behind
// in freed memory.
void SecureClear(std::wstring& text) noexcept {
  if (!text.empty()) SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
  text.clear();
}

void ShowError(const std::wstring& text) {
  TesselMessageBox(ui::Application::Instance().Handle(), text.c_str(), L"提示", MB_OK | MB_ICONERROR);
}

}  // namespace

// --- banner ---------------------------------------------------------------------------------

void TLoginBanner::Create(HWND parent, const RECT& bounds) { CreateCustom(parent, WS_CHILD | WS_VISIBLE, 0, bounds); }

LRESULT TLoginBanner::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg != WM_PAINT) return Control::HandleMessage(msg, wp, lp);
  ui::PaintScope paint(Handle());
  RECT rc;
  GetClientRect(Handle(), &rc);
  ui::Canvas canvas(paint.dc());
  canvas.GradientRect(rc, RGB(0, 94, 184), RGB(0, 148, 230), false);
  const base::UniqueFont font = ui::MakeFont(L"宋体", 16, true);
  ui::SelectGuard select(paint.dc(), font.get());
  SetBkMode(paint.dc(), TRANSPARENT);
  SetTextColor(paint.dc(), RGB(255, 255, 255));
  RECT text = rc;
  text.left += 20;
  DrawTextW(paint.dc(), kTitle, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  return 0;
}

// --- dialog ---------------------------------------------------------------------------------

TFrmIPLogin::TFrmIPLogin(TLoginConfig config) : config_(std::move(config)) {}

TFrmIPLogin::~TFrmIPLogin() {
  if (edtPassword.Handle()) RemoveWindowSubclass(edtPassword.Handle(), &PasswordWatchProc, kPasswordWatchId);
}

void TFrmIPLogin::Create(HWND owner) {
  ui::Form::Create({owner, kCaption, kClientWidth, kClientHeight, false, false, true});
  font_ = ui::MakeFont(L"宋体", 9);
  HFONT font = font_.get();
  const HWND self = Handle();

  imgLogo.Create(self, {0, 0, kClientWidth, kBannerHeight});
  Label1.Create({self, {60, 88, 146, 104}, L"主服务器IP："});
  IPEdit1.Create({self, {150, 84, 300, 105}, true});
  Label2.Create({self, {60, 124, 146, 140}, L"登录密码："});
  edtPassword.Create({self, {150, 120, 300, 141}, L"", true});
  chkPasswordSaved.Create({self, {150, 152, 260, 170}, L"记住密码"});
  lblErrorMessage.Create({self, {12, 207, 205, 223}, L""});
  lblErrorMessage.SetFontColor(kErrorColor);
  lblErrorMessage.SetVisible(false);
  btnOK.Create({self, {215, 202, 290, 227}, L"确定"});
  btnCancel.Create({self, {298, 202, 373, 227}, L"取消", ui::mrCancel});
  for (ui::Control* c : std::initializer_list<ui::Control*>{&Label1, &IPEdit1, &Label2, &edtPassword, &chkPasswordSaved,
                                                            &lblErrorMessage, &btnOK, &btnCancel})
    c->SetFont(font);
  IPEdit1.SetText(L"127.0.0.1");
  SetDefaultButton(&btnOK);
  SetCancelButton(&btnCancel);
  btnOK.onClick = [this] { btnOKClick(); };
  onShow = [this] { FormShow(); };

  // Entering the password field empties it; the watch sees where the focus came from.
  SetWindowSubclass(edtPassword.Handle(), &PasswordWatchProc, kPasswordWatchId, reinterpret_cast<DWORD_PTR>(this));

  TTesselStyleForm::SetTesselStyle(*this);
}

LRESULT CALLBACK TFrmIPLogin::PasswordWatchProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                                DWORD_PTR ref) noexcept {
  if (msg == WM_SETFOCUS) {
    ui::Guard(L"TFrmIPLogin.edtPasswordEnter", 0, [&] {
      reinterpret_cast<TFrmIPLogin*>(ref)->edtPasswordEnter(reinterpret_cast<HWND>(wp));
      return 0;
    });
  }
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &PasswordWatchProc, kPasswordWatchId);
  return DefSubclassProc(hwnd, msg, wp, lp);
}

void TFrmIPLogin::FormShow() {
  const std::wstring saved = config_.ReadLoginConfig(L"MainServerIP");
  if (!saved.empty()) IPEdit1.SetText(saved);
  if (base::SameText(config_.ReadLoginConfig(L"keepword"), L"True")) {
    chkPasswordSaved.SetChecked(true);
    std::wstring remembered = config_.LoadPassword();
    edtPassword.SetText(remembered);
    SecureClear(remembered);
  }
  IPEdit1.SetFocus();
}

// Only the operator's move from another control of this dialog empties the field: the focus
// that the dialog places itself, or gets back when a message box closes, leaves a remembered
// (or just typed) password alone.
void TFrmIPLogin::edtPasswordEnter(HWND previousFocus) {
  if (!previousFocus || previousFocus == edtPassword.Handle() || !IsChild(Handle(), previousFocus)) return;
  edtPassword.SetText(L"");
}

void TFrmIPLogin::SetLastErrorMessage(const std::wstring& value) {
  const std::wstring text = base::Trim(value);
  lblErrorMessage.SetText(text);
  lblErrorMessage.SetVisible(!text.empty());
}

std::wstring TFrmIPLogin::GetLastErrorMessage() const { return lblErrorMessage.Text(); }

namespace {

struct TLoginOutcome {
  std::wstring reply;
  TLastCallError error;
};

// The text shown when the login did not succeed; never empty, and an error answer of the main
// service is not mistaken for an unreachable service.
std::wstring LoginFailureText(const TLoginOutcome& outcome, const std::wstring& err) {
  switch (outcome.error.kind) {
    case TCallFailure::NoConnection:
      return L"无法连接主服务，请检查主服务后重试。";
    case TCallFailure::ErrorReply:
      return L"主服务登录出错：" + outcome.error.message;
    case TCallFailure::Broken:
      return L"主服务的登录应答不完整或无法识别，请稍后重试。";
    case TCallFailure::None:
      break;
  }
  return err.empty() ? L"主服务的登录应答无法识别，登录失败。" : err;
}

}  // namespace

void TFrmIPLogin::btnOKClick() {
  // The remote steps run in a worker while this thread keeps the window alive; a second click
  // meanwhile starts nothing.
  if (loginRunning_) return;
  loginRunning_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{loginRunning_};

  ServerIP_ = IPEdit1.GetText();
  std::wstring typed = edtPassword.Text();
  std::wstring password = base::Trim(typed);
  SecureClear(typed);
  struct Wipe {
    std::wstring& text;
    ~Wipe() { SecureClear(text); }
  } wipe{password};
  if (password.empty()) {
    SetLastErrorMessage(L"请输入密码");
    return;
  }
  // A probe that raised (its send failed) ends the click; the failure is logged.
  const std::optional<bool> online = MakeSyncThread([ip = ServerIP_] { return IsMasterServerOnLine(ip); });
  if (!online || Closing()) return;
  if (!*online) {
    SetLastErrorMessage(L"IP错误，请核实后重试");
    return;
  }
  SetLastErrorMessage(L"");

  std::optional<TLoginOutcome> outcome = MakeSyncThread([ip = ServerIP_, pw = password]() mutable {
    auto login = std::make_unique<TServiceMethodsModule>();
    login->SetServerIP(ip);
    login->ResetIpPort();
    TLoginOutcome result;
    result.reply = login->ResManagerLogin(pw);
    result.error = login->LastCallError();
    SecureClear(pw);
    return result;
  });
  if (!outcome || Closing()) return;
  std::wstring err;
  if (!ParseLoginReply(outcome->reply, err)) {
    const std::wstring text = LoginFailureText(*outcome, err);
    Trace2File(L"资源管理助手登录失败：%s（%s）", text, outcome->error.message);
    ShowError(text);
    return;
  }
  Trace2File(L"资源管理助手登录成功：%s", ServerIP_);

  if (chkPasswordSaved.Checked()) {
    config_.SaveLoginConfig(L"keepword", L"True");
    config_.SavePassword(password);
  } else {
    config_.ClearLoginConfig(L"keepword");
    config_.ClearLoginConfig(L"word");
  }
  config_.SaveLoginConfig(L"MainServerIP", ServerIP_);

  UseLoggedInServer(ServerIP_);
  if (CheckOneConsolePerLan()) {
    // The password is not needed any more: nothing keeps it after the login.
    edtPassword.SetText(std::wstring(edtPassword.Text().size(), L' '));
    edtPassword.SetText(L"");
    SetModalResult(ui::mrOk);
  }
}

bool TFrmIPLogin::Closing() const { return !Handle() || GetModalResult() != ui::mrNone; }

// The download service keeps the addresses of the consoles logged in lately; it answers True
// when it cannot be asked.
bool TFrmIPLogin::CheckOneConsolePerLan() {
  auto local = TGlobalRoutines::GetLocalIPAddresses();
  local->SetDelimiter(L',');
  local->SetStrictDelimiter(true);
  const std::optional<bool> allowed = MakeSyncThread([ip = ServerIP_, addresses = local->DelimitedText()] {
    TKavoNetDataSnapConn* knet = KavoNetDataSnapConn();
    // The shared connection keeps the address it was made with; a retry with another server
    // must ask that server.
    if (knet->ServerIp() != ip) knet->SetServerIP(ip);
    return knet->CheckResManagerIpCanLogin(addresses);
  });
  if (!allowed || Closing()) return false;
  if (*allowed) return true;
  Trace2File(L"30秒内其他机器登录过资源管理助手，不允许在当前机器上登录。");
  ShowError(L"同一局域网环境下，只能有一个“Velora资源管理助手”登录。");
  return false;
}
