#pragma once
// TKAVOSerInfo: one server machine of the cafe (main or slave) with its own connection to that
// server's virtual-disk server (TCP 9800). Every remote operation connects on demand: a 1000 ms
// TCP probe first, so an offline server never holds the page for the framework's longer
// connect time-out; a failed call closes the connection, and the next operation reconnects.
#include <cstdint>
#include <memory>
#include <string>

#include "ServerInfoRecords.h"
#include "TVDSSrvMethodsClient.h"
#include "base/Stream.h"
#include "base/StringList.h"
#include "datasnap/Connection.h"

constexpr std::uint32_t kVirtualDiskPort = 9800;
constexpr int kServerProbeTimeoutMs = 1000;

class TKAVOSerInfo {
 public:
  TKAVOSerInfo();
  ~TKAVOSerInfo();
  TKAVOSerInfo(const TKAVOSerInfo&) = delete;
  TKAVOSerInfo& operator=(const TKAVOSerInfo&) = delete;

  bool Connected() const;
  void SetConnected(bool value);
  // Connected with a proxy, connecting when needed.
  bool CheckConnection();

  const std::wstring& Hostname() const { return FremoteIP; }
  // A new address (or port) closes the connection.
  void SetHostname(const std::wstring& value);
  std::uint32_t port() const { return Fremoteport; }
  void Setport(std::uint32_t value);
  bool IsMaster() const { return FIsMaster; }
  void SetIsMaster(bool value) { FIsMaster = value && !FCenterMode; }

  // Closes the source's connection; takes its name, addresses and current address (not its port).
  void Assign(TKAVOSerInfo& source);

  // Whether the current address, else another of the server's addresses, is online; switches to
  // the first other address found online.
  bool OnlineTest();
  // Reads the server's information reply into the fields and lists.
  bool UpdateInfomation();

  // Remote operations of the page; each answers its failure value when the call fails.
  TJson GetDiskInfo(const std::wstring& Letters);
  std::unique_ptr<TMemoryStream> GetInvalidDirectoryFromDriver(const std::wstring& ADriver);
  // Raises what the remote call raises; absent when not connected or the reply is empty.
  std::unique_ptr<TMemoryStream> ClearDirectoryFromList(TStream* DirList);
  TJson GetSrvGamesList();
  std::int32_t SetAGameStatus(const TJson& gameCfg);
  bool CacheXSetFlagOnReadHit(const std::wstring& Dr, bool Enabled);

  datasnap::Connection& Connection() { return FConnection; }

  std::wstring username, password;
  std::wstring Name;
  std::wstring FNameByManager;
  std::int32_t FServerVersion = 1;
  TOwnedList<TWritBackInfo> WriteBackList;
  TOwnedList<TVtlimgInfo> VimgLst;
  TOwnedList<TLocalDiskInfo> LocalDisks;
  TStringList IPs;
  std::int64_t FRunTime = 0;
  std::wstring Totalmemory;
  std::uint32_t FTotalMem = 0, FFreeMemory = 0;
  std::int64_t FGlobalGameCache = 0, FGlobalImageCache = 0;
  std::wstring VersionInfo;
  bool FIsGameSrv = false;
  std::wstring LastErrorMsg;
  bool FgameListRead = false;
  bool FCenterMode = false;
  std::wstring FGroupName;
  TStringList FClientCountData;
  std::uint32_t FGetDataTick = 0;
  std::wstring FImageDiskLabels;

 private:
  // Connects for an operation; false (with LastErrorMsg set on an exception) when not connected.
  bool ConnectForCall(const wchar_t* errorPrefix);
  void CloseQuietly() noexcept;
  void ReadInformation(const TJson& info);

  datasnap::Connection FConnection;
  std::unique_ptr<TVDSSrvMethodsClient> FServer;
  std::wstring FremoteIP;
  std::uint32_t Fremoteport = kVirtualDiskPort;
  bool FIsMaster = false;
};

// Puts "(普通盘)" or "(SSD 盘)" before each folder item (comma text) that lies on one of the
// server's game disks (SType 2) with disk flag 0 or 1.
std::wstring AddDiskTypeLabels(const TKAVOSerInfo* server, const std::wstring& commaText);
// Removes those labels again.
std::wstring RemoveDiskTypeLabels(const std::wstring& commaText);

// A server-supplied name as one file-name part: separators, drive colons, other characters that
// no file name may hold, and a name of dots only are replaced, so the file stays in its folder.
std::wstring SafeFileNamePart(const std::wstring& name);
