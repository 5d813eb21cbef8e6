#pragma once
// The module's settings: the suite's fixed ports, its install folder, the paths of its share
// folders and data files, and two switches of "MenuChk.ini". Built once when the module starts.
#include <cstdint>
#include <string>

class TGlobalParams {
 public:
  // The one instance, created and initialised on first use.
  static TGlobalParams& GetInstance();
  // Frees the instance; the next GetInstance builds a new one.
  static void FreeInstance();

  TGlobalParams(const TGlobalParams&) = delete;
  TGlobalParams& operator=(const TGlobalParams&) = delete;

  // Fills every field for a host program at programFile (the process's .exe normally).
  void Initialize(const std::wstring& programFile);
  std::wstring GetInstallDir();

  const std::wstring& ConfigFile() const { return FConfigFile; }
  uint16_t DispatchPort() const { return FDispatchPort; }
  uint16_t ADPort() const { return FADPort; }
  uint32_t UpdateAdPacketInterval() const { return FUpdateAdPacketInterval; }
  const std::string& GlobalAESPassword() const { return FGlobalAESPassword; }
  const std::wstring& TFTPRootDir() const { return FTFTPRootDir; }
  const std::wstring& BootLoaderFileName() const { return FBootLoaderFileName; }
  uint16_t BootCfgPort() const { return FBootCfgPort; }
  const std::wstring& ServerConfigFile() const { return FServerConfigFile; }
  uint16_t VscsiServerPort() const { return FVscsiServerPort; }
  const std::wstring& UserDataDir() const { return FUserDataDir; }
  const std::wstring& SkinsourcePath() const { return FSkinSourcePath; }
  const std::wstring& BootLoaderFilePath() const { return FBootLoaderFilePath; }
  const std::wstring& VDiskConfigFile() const { return FVDiskConfigFile; }
  const std::wstring& VDiskShowIni() const { return FVDiskShowIni; }
  const std::wstring& GameDataPath() const { return FGameDataPath; }
  const std::wstring& SQLLitedllPath() const { return FSQLLitedllPath; }
  const std::wstring& WebsitEditxmlPath() const { return FWebsitEditxmlPath; }
  const std::wstring& GlobalConfigPath() const { return FGlobalConfigPath; }
  const std::wstring& Manageprocesspath() const { return FManageprocesspath; }
  const std::wstring& ServerBasicsetPath() const { return FServerBasicsetPath; }
  const std::wstring& ServerDataDir() const { return FServerDataDir; }
  const std::wstring& SendFileDir() const { return FSendFileDir; }
  const std::wstring& SetMenuDatDir() const { return FSetMenuDatDir; }
  const std::wstring& WinNetPath() const { return FwinNetPath; }
  const std::wstring& processNetPath() const { return FprocessNetPath; }
  const std::wstring& checkcodeNetPath() const { return FcheckcodeNetPath; }
  int32_t cmdSendMode() const { return FcmdSendMode; }
  bool SafeCenterAutoNotifyClient() const { return FSafeCenterAutoNotifyClient; }
  const std::wstring& KavoTrayIp() const { return FKavoTrayIp; }
  int32_t KavoTrayPort() const { return FKavoTrayPort; }
  const std::wstring& NetBarNoticeIni() const { return FNetBarNoticeIni; }
  const std::wstring& VNCIniFile() const { return FVNCIniFile; }
  bool ClickTotal() const { return FClickTotal; }
  const std::wstring& InstallDir() const { return FInstallDir; }
  const std::wstring& ModuleName() const { return FModuleName; }
  const std::wstring& AppPath() const { return FAppPath; }
  const std::wstring& AppDir() const { return FAppDir; }

 private:
  TGlobalParams() = default;
  friend struct TGlobalParamsAccess;

  std::wstring FModuleName;
  std::wstring FAppPath;
  std::wstring FAppDir;
  std::wstring FConfigFile;
  uint16_t FDispatchPort = 0;
  uint16_t FADPort = 0;
  uint32_t FUpdateAdPacketInterval = 0;
  std::string FGlobalAESPassword;
  std::wstring FTFTPRootDir;
  uint16_t FBootCfgPort = 0;
  std::wstring FServerConfigFile;
  std::wstring FVDiskConfigFile;
  std::wstring FBootLoaderFileName;
  std::wstring FBootLoaderFilePath;
  uint16_t FVscsiServerPort = 0;
  std::wstring FUserDataDir;
  std::wstring FSkinSourcePath;
  std::wstring FGameDataPath;
  std::wstring FSQLLitedllPath;
  std::wstring FWebsitEditxmlPath;
  std::wstring FGlobalConfigPath;
  std::wstring FManageprocesspath;
  std::wstring FwinNetPath;
  std::wstring FprocessNetPath;
  std::wstring FcheckcodeNetPath;
  std::wstring FServerBasicsetPath;
  std::wstring FServerDataDir;
  std::wstring FSendFileDir;
  std::wstring FSetMenuDatDir;
  int32_t FcmdSendMode = 1;
  bool FClickTotal = true;
  bool FSafeCenterAutoNotifyClient = true;
  std::wstring FKavoTrayIp;
  int32_t FKavoTrayPort = 0;
  std::wstring FInstallDir;
  std::wstring FVDiskShowIni;
  std::wstring FNetBarNoticeIni;
  std::wstring FVNCIniFile;
};

// The module's settings object (valid after the unit has started, or after GetInstance).
TGlobalParams& GlobalParams();

namespace KSGlobalParams {
// The suite's install folder with trailing backslash, cached: program name first, then the
// registry, then the program's parent folder.
std::wstring GetInstallDir();
// The same for a given program file, without the cache.
std::wstring GetInstallDirFor(const std::wstring& programFile);

// The registry value of the install folder, trimmed; empty when the key or value is missing.
std::wstring ReadInstallDirFromRegistry();

// Where the deployment keeps its secret settings: "Config\Config.ini" beside the host program.
std::wstring DeploymentConfigFile(const std::wstring& appPath);

void Initialize();
void Finalize();
}  // namespace KSGlobalParams
