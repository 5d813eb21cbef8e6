// TEMPORARY stand-in for the login dialog: address, password, the server probe and the main
// service's login, and nothing more. Replaced by TFrmIPLogin.
#include "LoginSeam.h"

#include "CommonUDPSender.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "LogDebug.h"
#include "ServiceMethods.h"
#include "base/IniFiles.h"
#include "base/StringList.h"
#include "base/Text.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"
#include "KSGlobalParams.h"

namespace {

std::wstring ConfigFile() { return GlobalParams().AppPath() + L"Config\\Config.ini"; }

// Does the login inside the dialog: OnOk checks the input, probes the server, logs in and only
// then closes the form. The caller reads ServerIP after an mrOk result.
class TSeamLoginForm : public ui::Form {
 public:
  TSeamLoginForm() {
    Create({nullptr, kLoginCaption, 383, 238, false});
    ipLabel_.Create({Handle(), {40, 76, 130, 96}, L"主服务器IP："});
    std::wstring ip = TMemIniFile(ConfigFile()).ReadString(L"config", L"MainServerIP", L"");
    ip_.Create({Handle(), {130, 72, 330, 96}, ip.empty() ? L"127.0.0.1" : ip});
    passwordLabel_.Create({Handle(), {40, 116, 130, 136}, L"登录密码："});
    password_.Create({Handle(), {130, 112, 330, 136}, L"", true});
    error_.Create({Handle(), {10, 204, 200, 224}, L""});
    // 15359 is 0x003BFF, in COLORREF order red 255, green 59, blue 0.
    error_.SetFontColor(15359);
    ok_.Create({Handle(), {200, 198, 280, 224}, L"确定"});
    cancel_.Create({Handle(), {290, 198, 370, 224}, L"取消", ui::mrCancel});
    // The OK button gets no modal result of its own, unlike Cancel, so the dialog stays open until
    // OnOk reports success.
    ok_.onClick = [this] { OnOk(); };
    SetDefaultButton(&ok_);
    SetCancelButton(&cancel_);
    TTesselStyleForm::SetTesselStyle(*this);
  }
  std::wstring ServerIP;

 private:
  void OnOk() {
    // Stored before the checks, so it may hold an address that failed; it counts only after mrOk.
    ServerIP = base::Trim(ip_.Text());
    const std::wstring password = base::Trim(password_.Text());
    if (password.empty()) return error_.SetText(L"请输入密码");
    bool online = false;
    // Up to three probes, ending at the first HELLO, so a single lost datagram does not reject the
    // server.
    for (int i = 0; i < 3 && !online; ++i)
      online = base::SameText(TCommonUDPSender::Get(ServerIP, 19901, L"CKONLINE", 5000), L"HELLO");
    if (!online) return error_.SetText(L"IP错误，请核实后重试");
    error_.SetText(L"");
    // A connection just for this attempt, so a failed login leaves the module-wide default
    // addresses unchanged.
    TServiceMethodsModule conn;
    conn.SetServerIP(ServerIP);
    conn.ResetIpPort();
    TStringList reply;
    reply.SetStrictDelimiter(true);
    reply.SetCommaText(conn.ResManagerLogin(password));
    // The reply is read as name=value pairs; anything but result=true shows the err text and keeps
    // the dialog open for another try.
    if (!base::SameText(reply.Values(L"result"), L"true")) {
      TesselMessageBox(ui::Application::Instance().Handle(), reply.Values(L"err").c_str(), L"提示", MB_ICONERROR);
      return;
    }
    Trace2File(L"资源管理助手登录成功：" + ServerIP);
    // Set before the dialog closes, so the caller finds both defaults in place.
    ManagerDataSnapDefaultServerIp = ServerIP;
    KavoNetDataSnapDefaultServerIp = ServerIP;
    SetModalResult(ui::mrOk);
  }

  ui::Label ipLabel_, passwordLabel_, error_;
  ui::Edit ip_, password_;
  ui::Button ok_, cancel_;
};

}  // namespace

// On cancel, result is left as the caller passed it.
bool RunServerLogin(TServerLogin& result) {
  TSeamLoginForm form;
  if (form.ShowModal() != ui::mrOk) return false;
  result.ServerIP = form.ServerIP;
  return true;
}
