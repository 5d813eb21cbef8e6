#pragma once
// The binding of the outside remote-control UI library "OrvoVncUI.dll" from the program folder:
// its entry points looked up by name. Only QueryVncInfoAndShowDlg is ever called, and it may be
// absent from a library that is otherwise complete.
#include <windows.h>

#include <optional>
#include <string>

namespace VNCUIDef {

using TQueryVncInfoAndShowDlg = int(WINAPI*)();

// The entry points in their lookup order; the signatures of the others are not ours to know.
struct TRemoteRoutines {
  FARPROC StartupUIEngine = nullptr;
  FARPROC ShutdownUIEngine = nullptr;
  FARPROC ShowClientUI = nullptr;
  FARPROC ShowServerUI = nullptr;
  FARPROC ResetAuthCode = nullptr;
  FARPROC ConnectToIp = nullptr;
  FARPROC ConnectToCode = nullptr;  // optional
  FARPROC Disconnect = nullptr;
  FARPROC StartupRemoteEngine = nullptr;
  FARPROC ShutdownRemoteEngine = nullptr;
  FARPROC EnableRemoteServer = nullptr;
  FARPROC QueryRemoteEngineStatus = nullptr;
  FARPROC QueryVncInfo = nullptr;
  TQueryVncInfoAndShowDlg QueryVncInfoAndShowDlg = nullptr;  // optional
};

// Loads the library from the folder (the program folder when empty) and binds its entry points;
// true when every required one is there.
bool LoadRemoteLib(const std::wstring& folder = {});
void FreeRemoteLib();
bool Loaded();
const TRemoteRoutines& Routines();

// Calls QueryVncInfoAndShowDlg when the library is loaded and has it; nullopt otherwise.
std::optional<int> TryQueryVncInfoAndShowDlg();

}  // namespace VNCUIDef

// The unit's start-up (load, freed again when incomplete) and tear-down.
namespace VNCUIDefUnit {
void Initialize();
void Finalize();
}  // namespace VNCUIDefUnit
