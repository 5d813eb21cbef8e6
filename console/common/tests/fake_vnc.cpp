// A stand-in for the remote-control UI library: every required entry point, and the optional
// ones as the build asks (FAKE_WITH_DLG, FAKE_DROP_REQUIRED).
#include <windows.h>

#define EXPORT extern "C" __declspec(dllexport) int WINAPI
EXPORT StartupUIEngine() { return 1; }
EXPORT ShutdownUIEngine() { return 1; }
EXPORT ShowClientUI() { return 1; }
EXPORT ShowServerUI() { return 1; }
EXPORT ResetAuthCode() { return 1; }
EXPORT ConnectToIp() { return 1; }
EXPORT Disconnect() { return 1; }
EXPORT StartupRemoteEngine() { return 1; }
EXPORT ShutdownRemoteEngine() { return 1; }
EXPORT EnableRemoteServer() { return 1; }
EXPORT QueryRemoteEngineStatus() { return 1; }
#ifndef FAKE_DROP_REQUIRED
EXPORT QueryVncInfo() { return 1; }
#endif
#ifdef FAKE_WITH_DLG
EXPORT ConnectToCode() { return 1; }
EXPORT QueryVncInfoAndShowDlg() { return 42; }
#endif
