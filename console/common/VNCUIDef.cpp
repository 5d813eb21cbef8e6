/*
 * Loads OrvoVncUI.dll at run time and keeps its module handle, entry points and completeness flag
 * in state shared by the functions here. Initialize attempts the load and clears everything again
 * when it does not succeed, and Finalize releases a loaded library. In between,
 * TryQueryVncInfoAndShowDlg calls into the library only while it counts as loaded.
 */
#include "VNCUIDef.h"

#include "LogDebug.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Text.h"

namespace VNCUIDef {
namespace {

HMODULE gLib = nullptr;
bool gLoaded = false;
TRemoteRoutines gRoutines;

FARPROC Find(const char* name) { return GetProcAddress(gLib, name); }

}  // namespace

bool LoadRemoteLib(const std::wstring& folder) {
  const std::wstring dir =
      folder.empty() ? base::ExtractFilePath(base::ModuleFileName(nullptr)) : base::IncludeTrailingBackslash(folder);
  const std::wstring path = dir + L"OrvoVncUI.dll";
  Trace(L"加载远程模块 %s", path);
  if (!base::FileExists(path)) return false;
  // An earlier load is released first, so a repeated call neither leaks a module reference nor
  // mixes old pointers with new ones. Because the file check comes before this, a missing file
  // leaves an earlier binding untouched.
  FreeRemoteLib();
  gLib = LoadLibraryW(path.c_str());
  if (!gLib) {
    Trace(L"加载失败，error:%s", base::SystemErrorMessage(GetLastError()));
    return false;
  }
  TRemoteRoutines& r = gRoutines;
  r.StartupUIEngine = Find("StartupUIEngine");
  r.ShutdownUIEngine = Find("ShutdownUIEngine");
  r.ShowClientUI = Find("ShowClientUI");
  r.ShowServerUI = Find("ShowServerUI");
  r.ResetAuthCode = Find("ResetAuthCode");
  r.ConnectToIp = Find("ConnectToIp");
  r.ConnectToCode = Find("ConnectToCode");
  r.Disconnect = Find("Disconnect");
  r.StartupRemoteEngine = Find("StartupRemoteEngine");
  r.ShutdownRemoteEngine = Find("ShutdownRemoteEngine");
  r.EnableRemoteServer = Find("EnableRemoteServer");
  r.QueryRemoteEngineStatus = Find("QueryRemoteEngineStatus");
  r.QueryVncInfo = Find("QueryVncInfo");
  r.QueryVncInfoAndShowDlg =
      reinterpret_cast<TQueryVncInfoAndShowDlg>(reinterpret_cast<void*>(Find("QueryVncInfoAndShowDlg")));
  // ConnectToCode and QueryVncInfoAndShowDlg are left out of this test, so their absence does not
  // fail the load. An incomplete library stays mapped until FreeRemoteLib runs.
  const bool complete = r.StartupUIEngine && r.ShutdownUIEngine && r.ShowClientUI && r.ShowServerUI &&
                        r.ResetAuthCode && r.ConnectToIp && r.Disconnect && r.StartupRemoteEngine &&
                        r.ShutdownRemoteEngine && r.EnableRemoteServer && r.QueryRemoteEngineStatus && r.QueryVncInfo;
  Trace(complete ? L"加载成功！" : L"加载失败！");
  gLoaded = complete;
  return complete;
}

void FreeRemoteLib() {
  if (gLib) FreeLibrary(gLib);
  gLib = nullptr;
  gLoaded = false;
  // The pointers lead into the module just released, so they must not outlive it.
  gRoutines = {};
}

bool Loaded() { return gLoaded; }
const TRemoteRoutines& Routines() { return gRoutines; }

std::optional<int> TryQueryVncInfoAndShowDlg() {
  // The empty result keeps "could not be called" apart from every int the library may return, 0
  // included.
  if (!gLoaded || !gRoutines.QueryVncInfoAndShowDlg) return std::nullopt;
  return gRoutines.QueryVncInfoAndShowDlg();
}

}  // namespace VNCUIDef

namespace VNCUIDefUnit {

void Initialize() {
  Trace2File(L"[VNCUIDef].Init >");
  bool ok = false;
  try {
    ok = VNCUIDef::LoadRemoteLib();
  } catch (const std::exception& e) {
    Trace2File(L"Error!加载异常，error:%s", base::ExceptionMessage(e));
  }
  if (!ok) VNCUIDef::FreeRemoteLib();
  Trace2File(L"[VNCUIDef].Init .");
}

void Finalize() {
  if (VNCUIDef::Loaded()) VNCUIDef::FreeRemoteLib();
}

}  // namespace VNCUIDefUnit
