/*
 * Finds the suite's install folder and fills the one settings object with fixed ports, paths built
 * from the host program's location, and values read from ini files. The first GetInstance builds
 * the object and runs Initialize; later calls hand out the same object until FreeInstance. The
 * folder comes from the registry or from the host's file name, and Initialize and GetInstallDirFor
 * try these two in opposite order. One lock guards both the object and the separately cached
 * folder, so code running under it must not ask for either again.
 */
#include "KSGlobalParams.h"

#include <windows.h>

#include <memory>
#include <mutex>

#include "LogDebug.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

constexpr wchar_t kInstallDirKey[] = L"SOFTWARE\\Larkspur Network\\velora";
constexpr char kDefaultGlobalAESPassword[] = "Qm4vTz8Lp2Rw";

std::unique_ptr<TGlobalParams> gInstance;
std::mutex gInstanceLock;
std::wstring gInstallDirCache;

std::wstring ProgramFile() { return base::ModuleFileName(nullptr); }

// "D:\Suite\Manager\" -> "D:\Suite"; levels = 2 cuts once more.
std::wstring ParentOf(const std::wstring& appPath, int levels) {
  // The trailing backslash goes first, or the first cut would remove just that character and no
  // folder.
  std::wstring dir = base::ExcludeTrailingBackslash(appPath);
  for (int i = 0; i < levels; ++i) {
    const size_t cut = dir.find_last_of(L'\\');
    if (cut == std::wstring::npos) break;
    dir.resize(cut);
  }
  return dir;
}

enum class HostKind { Manager, Console, KavoNetS, Other };

HostKind KindOf(const std::wstring& moduleName) {
  if (base::SameText(moduleName, L"Manager.exe") || base::SameText(moduleName, L"MerrowVirtualDisk.exe")) {
    return HostKind::Manager;
  }
  if (base::SameText(moduleName, L"Console.exe")) return HostKind::Console;
  if (base::SameText(moduleName, L"KavoNetS.exe")) return HostKind::KavoNetS;
  return HostKind::Other;
}

// The install folder by the host program's name; logTags gives the numbers of the three log texts.
std::wstring InstallDirByName(const std::wstring& moduleName, const std::wstring& appPath, const int (&logTags)[3]) {
  std::wstring dir;
  int tag = 0;
  switch (KindOf(moduleName)) {
    case HostKind::Manager: dir = ParentOf(appPath, 1), tag = logTags[0]; break;
    case HostKind::Console: dir = ParentOf(appPath, 1), tag = logTags[1]; break;
    case HostKind::KavoNetS: dir = ParentOf(appPath, 2), tag = logTags[2]; break;
    case HostKind::Other: return {};
  }
  Trace(L"InstallDir %d:%s", tag, dir);
  return dir;
}

}  // namespace

TGlobalParams& TGlobalParams::GetInstance() {
  std::lock_guard lock(gInstanceLock);
  if (!gInstance) {
    // Stored only once initialised, so a failed start leaves no half-filled object behind.
    std::unique_ptr<TGlobalParams> params(new TGlobalParams());
    // Runs with gInstanceLock held. Initialize must therefore not call GlobalParams() or
    // KSGlobalParams::GetInstallDir(), which lock the same non-recursive mutex; it reads the
    // registry directly instead.
    params->Initialize(ProgramFile());
    gInstance = std::move(params);
  }
  return *gInstance;
}

// References handed out by GetInstance, and by the accessors that return one, dangle after this
// call, so users of the settings must be done first.
void TGlobalParams::FreeInstance() {
  std::lock_guard lock(gInstanceLock);
  gInstance.reset();
}

TGlobalParams& GlobalParams() { return TGlobalParams::GetInstance(); }

void TGlobalParams::Initialize(const std::wstring& programFile) {
  Trace(L"TGlobalParams.Initialize begin");

  FInstallDir = KSGlobalParams::ReadInstallDirFromRegistry();
  if (!FInstallDir.empty()) Trace(L"InstallDir 1:%s", FInstallDir);

  FAppPath = base::ExtractFilePath(programFile);
  FModuleName = base::ExtractFileName(programFile);
  if (FInstallDir.empty()) FInstallDir = InstallDirByName(FModuleName, FAppPath, {2, 3, 4});

  // The paths below are joined by plain concatenation, so these folders must end in a backslash
  // before the first one is built.
  FAppPath = base::IncludeTrailingBackslash(FAppPath);
  FInstallDir = base::IncludeTrailingBackslash(FInstallDir);
  FAppDir = base::ExcludeTrailingBackslash(FAppPath);

  FDispatchPort = 19701;
  FADPort = 8048;
  // Two hours in milliseconds: 7,200,000.
  FUpdateAdPacketInterval = 2 * 60 * 60 * 1000;
  // A secret of the deployment: read from its configuration, never written to a log.
  FGlobalAESPassword = base::WideToAnsi(TMemIniFile(KSGlobalParams::DeploymentConfigFile(FAppPath))
                                            .ReadString(L"Security", L"GlobalAESPassword",
                                                        base::AnsiToWide(kDefaultGlobalAESPassword)));
  FTFTPRootDir = FAppPath + L"bin";
  // FTFTPRootDir has no trailing backslash, hence the one added here. The choice is made once: a
  // BootLoaderEx.bin copied in later counts after the next Initialize.
  FBootLoaderFileName = base::FileExists(FTFTPRootDir + L"\\BootLoaderEx.bin") ? L"BootLoaderEx.bin" : L"BootLoader.bin";
  FBootLoaderFilePath.clear();
  FBootCfgPort = 6668;
  FVscsiServerPort = 6677;
  FSafeCenterAutoNotifyClient = true;

  // The data folders sit at the root of the host program's drive, not in the install folder: a
  // program in "D:\Suite\Manager\" gives "D:\USERDATA$\" and "D:\SERVERCONFIGS$\".
  const std::wstring drive = base::IncludeTrailingBackslash(base::ExtractFileDrive(FAppPath));
  FUserDataDir = drive + L"USERDATA$\\";
  FSQLLitedllPath = FAppPath + L"sqlite3.dll";
  FGlobalConfigPath = FUserDataDir + L"GlobalConfig\\";
  FGameDataPath = FUserDataDir + L"OrvoData.dat";
  FManageprocesspath = FGlobalConfigPath + L"ProcessManager.ini";
  FwinNetPath = FGlobalConfigPath + L"WindowManager_idc.ini";
  FprocessNetPath = FGlobalConfigPath + L"ProcNameManager_idc.ini";
  FcheckcodeNetPath = FGlobalConfigPath + L"ProcFeature_idc.ini";
  FServerDataDir = drive + L"SERVERCONFIGS$\\";
  FServerBasicsetPath = FServerDataDir + L"ServerBasicset.ini";
  FSkinSourcePath = FServerDataDir + L"Skins\\";
  base::ForceDirectories(FServerDataDir);  // a failure is ignored

  FVDiskConfigFile = FGlobalConfigPath + L"VDiskCfg.ini";
  FVDiskShowIni = FServerDataDir + L"VDiskShow.ini";
  FConfigFile = FServerDataDir + L"config.ini";
  FServerConfigFile = FServerDataDir + L"svrcfg.ini";
  FSendFileDir = FUserDataDir + L"SendFile\\";
  FSetMenuDatDir = FGlobalConfigPath;
  FWebsitEditxmlPath = FAppPath + L"Recreation\\headex.xml";
  FKavoTrayIp = L"127.0.0.1";
  FKavoTrayPort = 19501;
  FNetBarNoticeIni = FServerDataDir + L"netbarnotice.ini";
  FVNCIniFile = FServerDataDir + L"VncConfig.ini";

  // Set before the file is looked for, so a repeated Initialize does not keep old switches once
  // MenuChk.ini is gone.
  FcmdSendMode = 1;
  FClickTotal = true;
  const std::wstring menuChk = FServerDataDir + L"MenuChk.ini";
  if (base::FileExists(menuChk)) {
    TMemIniFile ini(menuChk);
    FcmdSendMode = ini.ReadInteger(L"system", L"cmdsendmode", 1);
    FClickTotal = ini.ReadBool(L"Menuchk", L"ClickTotal", true);
  }

  Trace(L"TGlobalParams.Initialize end");
}

// Reads the registry again on each call, so a changed value shows up without a new Initialize. The
// result replaces FInstallDir, which InstallDir() returns by reference. The fallback needs the
// FAppPath that Initialize has set.
std::wstring TGlobalParams::GetInstallDir() {
  FInstallDir = KSGlobalParams::ReadInstallDirFromRegistry();
  if (!FInstallDir.empty()) Trace(L"InstallDir 21:%s", FInstallDir);
  if (FInstallDir.empty()) {
    FModuleName = base::ExtractFileName(ProgramFile());
    FInstallDir = InstallDirByName(FModuleName, FAppPath, {22, 23, 24});
  }
  FInstallDir = base::IncludeTrailingBackslash(FInstallDir);
  return FInstallDir;
}

namespace KSGlobalParams {

std::wstring ReadInstallDirFromRegistry() {
  base::UniqueRegKey key;
  // Always the 64-bit view: the suite's services write it there, also for this 32-bit program.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstallDirKey, 0, KEY_READ | KEY_WOW64_64KEY, key.put()) != ERROR_SUCCESS) {
    return {};
  }
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.get(), L"InstallDir", nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) {
    return {};
  }
  // A registry string may be stored without its final zero, so one more unit is kept: 26 bytes
  // make 13 units plus 1. A value that grew since the size query fails the second query and gives
  // an empty text.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key.get(), L"InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return base::Trim(value);
}

std::wstring DeploymentConfigFile(const std::wstring& appPath) {
  return base::IncludeTrailingBackslash(appPath) + L"Config\\Config.ini";
}

std::wstring GetInstallDirFor(const std::wstring& programFile) {
  Trace(L"Global GetInstallDir Begin");
  const std::wstring appPath = base::ExtractFilePath(programFile);
  // The name decides first: for "D:\Suite\Manager\Console.exe" the result is "D:\Suite\" and the
  // registry is not read.
  std::wstring dir = InstallDirByName(base::ExtractFileName(programFile), appPath, {12, 13, 14});
  if (KindOf(base::ExtractFileName(programFile)) == HostKind::Other) {
    dir = ReadInstallDirFromRegistry();
    if (!dir.empty()) Trace(L"InstallDir 11:%s", dir);
    if (dir.empty()) dir = ParentOf(appPath, 1);
  }
  Trace(L"Global GetInstallDir end:%s", dir);
  return base::IncludeTrailingBackslash(dir);
}

std::wstring GetInstallDir() {
  std::lock_guard lock(gInstanceLock);
  // An empty cache means not yet worked out. GetInstallDirFor takes no lock, so it can run while
  // this one is held.
  if (gInstallDirCache.empty()) gInstallDirCache = GetInstallDirFor(ProgramFile());
  return gInstallDirCache;
}

void Initialize() { TGlobalParams::GetInstance(); }

void Finalize() {
  // FreeInstance takes and releases gInstanceLock itself, so it has to come before the guard
  // below; with the lock already held it would block on itself.
  TGlobalParams::FreeInstance();
  std::lock_guard lock(gInstanceLock);
  gInstallDirCache.clear();
}

}  // namespace KSGlobalParams
