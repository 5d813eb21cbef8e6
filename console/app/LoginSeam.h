#pragma once
// TEMPORARY: the console's login as one call. The real login dialog (TFrmIPLogin) replaces the
// body of RunServerLogin once it is on the main branch; start-up and tests call only this.
#include <string>

struct TServerLogin {
  std::wstring ServerIP;
};

// Shows the login modally. True when the operator logged in; the module-wide connections then
// have the server as their default address.
bool RunServerLogin(TServerLogin& result);

// The caption of the login dialog.
constexpr const wchar_t* kLoginCaption = L"Velora资源管理助手 - 登录";
