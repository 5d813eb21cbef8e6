#include "ConsoleLogin.h"

#include "ServiceMethods.h"
#include "base/Text.h"
#include "untIPLogin.h"

TServerLoginResult ShowServerLogin(HWND owner) {
  TFrmIPLogin form(TLoginConfig::ForProgram());
  form.Create(owner);
  TServerLoginResult result;
  result.ok = form.ShowModal() == ui::mrOk;
  if (result.ok) {
    result.serverIp = form.ServerIP();
    result.port = TMainServicePolicy::DefaultPort();
    result.password = base::Trim(form.edtPassword.Text());
  }
  form.Destroy();
  return result;
}
