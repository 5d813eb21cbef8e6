#pragma once
// The program body's entry to the server login: shows the modal login dialog and tells what it
// established.
#include <windows.h>

#include <cstdint>
#include <string>

struct TServerLoginResult {
  bool ok = false;         // closed with OK; false when cancelled or closed
  std::wstring serverIp;   // the address logged in to (becomes MainServerIP)
  std::uint16_t port = 0;  // the main-service port the login used
};

// Runs TFrmIPLogin modally over owner (null: the application window) with the program's
// "Config\Config.ini". On OK the module-wide service connections already point at the server.
TServerLoginResult ShowServerLogin(HWND owner = nullptr);

// Makes serverIp the address of the module-wide main-service, download-service and
// virtual-disk server connections (each takes it when first used).
void UseLoggedInServer(const std::wstring& serverIp);
