/*
 * Runs the login form modally and passes on its address and port when it closed with OK; otherwise
 * the result keeps its defaults of false, empty and 0. A separate call then spreads an address to
 * the three service connections.
 */
#include "ConsoleLogin.h"

#include "KavoNetV4ServiceDataSnapConn.h"
#include "ServiceMethods.h"
#include "VDServiceDataSnapConn.h"
#include "untIPLogin.h"

TServerLoginResult ShowServerLogin(HWND owner) {
  TFrmIPLogin form(TLoginConfig::ForProgram());
  form.Create(owner);
  TServerLoginResult result;
  result.ok = form.ShowModal() == ui::mrOk;
  if (result.ok) {
    // The address is read from the form before Destroy takes its window down.
    result.serverIp = form.ServerIP();
    result.port = TMainServicePolicy::DefaultPort();
  }
  form.Destroy();
  return result;
}

void UseLoggedInServer(const std::wstring& serverIp) {
  ManagerDataSnapDefaultServerIp = serverIp;
  KavoNetDataSnapDefaultServerIp = serverIp;
  VDSvrDataSnapDefaultServerIp = serverIp;
}
