/*
 * Holds the connection to one server, runs remote calls over it and copies the server's
 * description into the object's fields and lists. The call methods connect on demand, so the
 * address and port must be set first; changing either closes an open connection. The call proxy is
 * created once the connection is open and dropped when it has closed. UpdateInfomation fetches the
 * description and ReadInformation takes it apart. The disk list filled there is what the label
 * function at the end uses to mark paths by disk type.
 */
#include "ServerInfoHelper.h"

#include <windows.h>

#include <chrono>

#include "KSGlobalRoutines.h"
#include "LogDebug.h"
#include "OnlineStateUtils.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/Utf.h"
#include "datasnap/Socket.h"

namespace {

constexpr const wchar_t* kConnectError = L"Connect Error:";

// Gives one item more than there are commas, so empty text yields one empty item and "a,,b" yields
// three. JoinWithCommas therefore restores the text exactly.
std::vector<std::wstring> SplitAtCommas(const std::wstring& text) {
  std::vector<std::wstring> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(L',', start);
    items.push_back(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (comma == std::wstring::npos) return items;
    start = comma + 1;
  }
}

std::wstring JoinWithCommas(const std::vector<std::wstring>& items) {
  std::wstring text;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? L"," : L"") + items[i];
  return text;
}

// Looks for the flag file on each call, so tracing can be switched on and off while the program
// runs.
bool DebugTracing() { return base::FileExists(GlobalLogDebug().FlagFilePath() + L".debug"); }

}  // namespace

std::wstring SafeFileNamePart(const std::wstring& name) {
  std::wstring safe;
  for (const wchar_t c : name) {
    // Control characters and those Windows forbids in file names become underscores, so "a\b:c"
    // turns into "a_b_c" and holds no path separator.
    const bool forbidden = c < 32 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos;
    safe += forbidden ? L'_' : c;
  }
  // Names made only of dots and blanks would mean a folder or nothing at all. The prefix turns
  // ".." into "_.." and an empty name into "_".
  if (safe.find_first_not_of(L". ") == std::wstring::npos) safe = L"_" + safe;
  return safe;
}

TKAVOSerInfo::TKAVOSerInfo() {
  FConnection.SetParam(L"CommunicationProtocol", L"tcp/ip");
  FClientCountData.SetSorted(true);
}

TKAVOSerInfo::~TKAVOSerInfo() { CloseQuietly(); }

// An exception from the framework counts as not connected, so callers can test the state without a
// handler.
bool TKAVOSerInfo::Connected() const {
  try {
    return FConnection.Connected();
  } catch (...) {
    return false;
  }
}

// Lets no exception out, which the destructor and the catch blocks that call it rely on.
void TKAVOSerInfo::CloseQuietly() noexcept {
  try {
    FConnection.Close();
  } catch (...) {
  }
  // The proxy works over the connection, so it is dropped only when that has really closed.
  if (!Connected()) FServer.reset();
}

// Failing to reach or open the server is not reported to the caller, so test Connected()
// afterwards. Asking for the present state does nothing.
void TKAVOSerInfo::SetConnected(bool value) {
  if (value == Connected()) return;
  if (!value) {
    CloseQuietly();
    return;
  }
  // The probe lives only inside this block, so its socket is gone before the framework opens its
  // own connection.
  try {
    // A plain TCP connection first: a server that is off answers nothing for the framework's
    // whole connect time-out, the probe gives up after a second.
    datasnap::SocketChannel probe(FremoteIP, static_cast<unsigned short>(Fremoteport),
                                 std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerProbeTimeoutMs));
  } catch (...) {
    return;
  }
  // The address is handed over before each Open, because SetHostname and Setport only store their
  // values.
  FConnection.SetParam(L"HostName", FremoteIP);
  FConnection.SetParam(L"Port", std::to_wstring(Fremoteport));
  try {
    FConnection.Open();
  } catch (const std::exception& e) {
    Trace(L"TKAVOSerInfo.SetConnected Exception: %s.", base::ExceptionMessage(e));
  }
  if (Connected()) FServer = std::make_unique<TVDSSrvMethodsClient>(&FConnection, false);
}

bool TKAVOSerInfo::CheckConnection() {
  try {
    // An open connection is accepted as it stands, without a call to the server.
    if (Connected()) return true;
    SetConnected(true);
    if (!Connected()) return false;
    FServer = std::make_unique<TVDSSrvMethodsClient>(&FConnection, false);
    return Connected() && FServer != nullptr;
  } catch (...) {
    CloseQuietly();
    // Drops the proxy even if the connection still reports itself open, which CloseQuietly alone
    // would not do.
    FServer.reset();
    return false;
  }
}

void TKAVOSerInfo::SetHostname(const std::wstring& value) {
  if (value == FremoteIP) return;
  // Closes the old connection before the address changes; the next call then connects to the new
  // one. An equal value returns above and keeps the connection.
  if (Connected()) SetConnected(false);
  FremoteIP = value;
}

void TKAVOSerInfo::Setport(std::uint32_t value) {
  if (value == Fremoteport) return;
  if (Connected()) SetConnected(false);
  Fremoteport = value;
}

void TKAVOSerInfo::Assign(TKAVOSerInfo& source) {
  if (&source == this) return;
  // Closes the source's connection, which is why the parameter is not const. This object's own
  // connection closes in SetHostname only if the address differs.
  source.SetConnected(false);
  Name = source.Name;
  IPs.Clear();
  IPs.AddStrings(source.IPs);
  SetHostname(source.FremoteIP);
}

// Tries the current address first and then the listed ones in order. The first that answers
// becomes the current address, which closes any connection to the old one.
bool TKAVOSerInfo::OnlineTest() {
  if (!FremoteIP.empty() && ServerOnlineTest(FremoteIP)) return true;
  for (int i = 0; i < IPs.Count(); ++i) {
    const std::wstring& ip = IPs[i];
    // Already tested above. With no current address this skips empty entries instead.
    if (base::SameText(ip, FremoteIP)) continue;
    if (ServerOnlineTest(ip)) {
      SetHostname(ip);
      return true;
    }
  }
  return false;
}

// Shared start of the call methods: true means both connection and proxy are ready. A server that
// does not answer the probe gives false and leaves LastErrorMsg unchanged, since SetConnected
// raises nothing then.
bool TKAVOSerInfo::ConnectForCall(const wchar_t* errorPrefix) {
  try {
    SetConnected(true);
  } catch (const std::exception& e) {
    LastErrorMsg = errorPrefix + base::ExceptionMessage(e);
    CloseQuietly();
  }
  return Connected() && FServer;
}

TJson TKAVOSerInfo::GetDiskInfo(const std::wstring& Letters) {
  if (!ConnectForCall(kConnectError)) return nullptr;
  try {
    auto reply = FServer->GetDiskInfo(Letters);
    // A missing reply becomes a JSON null, the same value as for a failed call.
    return reply ? std::move(*reply) : TJson(nullptr);
  } catch (const std::exception& e) {
    LastErrorMsg = kConnectError + base::ExceptionMessage(e);
    CloseQuietly();
    return nullptr;
  }
}

std::unique_ptr<TMemoryStream> TKAVOSerInfo::GetInvalidDirectoryFromDriver(const std::wstring& ADriver) {
  if (!ConnectForCall(kConnectError)) return nullptr;
  try {
    std::unique_ptr<TStream> reply = FServer->GetInvalidDirectoryFromDriver(ADriver);
    if (!reply) return nullptr;
    // Copies the whole reply into memory, so the caller's stream does not depend on the
    // connection. It is rewound because copying leaves the position at the end.
    auto copy = std::make_unique<TMemoryStream>();
    if (!TGlobalRoutines::GetLargeStream(reply.get(), copy.get())) return nullptr;
    copy->Seek(0, TSeekOrigin::soBeginning);
    return copy;
  } catch (const std::exception& e) {
    LastErrorMsg = kConnectError + base::ExceptionMessage(e);
    CloseQuietly();
    return nullptr;
  }
}

std::unique_ptr<TMemoryStream> TKAVOSerInfo::ClearDirectoryFromList(TStream* DirList) {
  if (!ConnectForCall(kConnectError)) return nullptr;
  std::unique_ptr<TStream> reply = FServer->ClearDirectoryFromList(DirList);
  if (!reply) return nullptr;
  auto copy = std::make_unique<TMemoryStream>();
  // A reply without any bytes counts as no result here, whereas GetInvalidDirectoryFromDriver
  // returns an empty stream.
  if (!TGlobalRoutines::GetLargeStream(reply.get(), copy.get()) || copy->Size() == 0) return nullptr;
  copy->Seek(0, TSeekOrigin::soBeginning);
  return copy;
}

TJson TKAVOSerInfo::GetSrvGamesList() {
  // A separate prefix lets the message show whether connecting or the call itself failed.
  constexpr const wchar_t* kExecuteError = L"Execute Error:";
  try {
    SetConnected(true);
  } catch (const std::exception& e) {
    LastErrorMsg = kConnectError + base::ExceptionMessage(e);
    OutputDebugStringW(LastErrorMsg.c_str());
    return nullptr;
  }
  if (!Connected() || !FServer) return nullptr;
  try {
    auto reply = FServer->GetServicedGames();
    return reply ? std::move(*reply) : TJson(nullptr);
  } catch (const std::exception& e) {
    LastErrorMsg = kExecuteError + base::ExceptionMessage(e);
    OutputDebugStringW(LastErrorMsg.c_str());
    CloseQuietly();
    return nullptr;
  }
}

std::int32_t TKAVOSerInfo::SetAGameStatus(const TJson& gameCfg) {
  // Also returned without a connection or after a call that threw; other results come straight
  // from the server.
  constexpr std::int32_t kFailed = 1;
  try {
    SetConnected(true);
  } catch (const std::exception& e) {
    LastErrorMsg = kConnectError + base::ExceptionMessage(e);
    return kFailed;
  }
  if (!Connected() || !FServer) return kFailed;
  try {
    return FServer->SetAGameStatus(&gameCfg);
  } catch (...) {
    CloseQuietly();
    return kFailed;
  }
}

bool TKAVOSerInfo::CacheXSetFlagOnReadHit(const std::wstring& Dr, bool Enabled) {
  if (!ConnectForCall(kConnectError)) return false;
  try {
    // False can be the server's own answer as well as a failed call.
    return FServer->CacheXSetFlagOnReadHit(Dr, Enabled);
  } catch (const std::exception& e) {
    LastErrorMsg = kConnectError + base::ExceptionMessage(e);
    CloseQuietly();
    return false;
  }
}

bool TKAVOSerInfo::UpdateInfomation() {
  if (!ConnectForCall(L"Connect Error: ")) return false;
  try {
    const std::unique_ptr<TJSONValue> reply = FServer->GetServerInfo();
    if (!reply) return false;
    if (DebugTracing()) {
      // The name comes from the server: it must not lead the file out of the log folder.
      const std::wstring file = GlobalLogDebug().LogPath() + SafeFileNamePart(Name) + L"-ServerInfo.txt";
      base::ForceDirectories(GlobalLogDebug().LogPath());
      const std::string text = reply->dump();
      TMemoryStream out;
      out.Write(text.data(), static_cast<std::int64_t>(text.size()));
      out.SaveToFile(file);
    }
    ReadInformation(*reply);
    return true;
  } catch (const std::exception& e) {
    const std::wstring message = base::ExceptionMessage(e);
    Trace2File(L"%s updateinfo error:%s", Name, message);
    LastErrorMsg = L"updateinfomation Error:" + message;
    CloseQuietly();
    return false;
  }
}

// Write-back records and addresses are rebuilt from nothing, so a reply without them leaves those
// lists empty. Images and disks keep their earlier content when their member is absent. An
// exception part-way leaves the fields read so far changed; UpdateInfomation catches it.
void TKAVOSerInfo::ReadInformation(const TJson& info) {
  WriteBackList.Clear();
  IPs.Clear();

  const std::wstring replyName = JsonText(info, "name");
  // Takes the server's name when none is set or only the case differs; a different name already
  // set here stays.
  if (Name.empty() || base::SameText(Name, replyName)) Name = replyName;
  FServerVersion = JsonMember(info, "jsonver") ? JsonInt(info, "jsonver", 1) : 1;
  FRunTime = JsonInt64(info, "runtime");
  if (const TJson* memory = JsonMember(info, "memory"); memory && memory->is_object()) {
    FTotalMem = static_cast<std::uint32_t>(JsonInt64(*memory, "total"));
    Totalmemory = std::to_wstring(FTotalMem) + L"MB";
    FFreeMemory = static_cast<std::uint32_t>(JsonInt64(*memory, "free"));
  }
  VersionInfo = JsonText(info, "version");
  // Multiplied by 1048576, so 64 is stored as 67108864. An absent member keeps the previous value.
  if (JsonMember(info, "globalgamecache")) FGlobalGameCache = JsonInt64(info, "globalgamecache") * 1048576;
  if (JsonMember(info, "globalimagecache")) FGlobalImageCache = JsonInt64(info, "globalimagecache") * 1048576;

  if (const TJson* ips = JsonMember(info, "ip"); ips && ips->is_array()) {
    for (const TJson& ip : *ips) {
      if (ip.is_string()) IPs.Add(base::Utf8ToWide(ip.get_ref<const std::string&>()));
    }
  }
  // Must follow the refill of IPs, because it looks for this machine's addresses in that list.
  SetIsMaster(IsLocalIPInList(&IPs));

  if (const TJson* writeback = JsonMember(info, "writeback"); writeback && writeback->is_array()) {
    for (const TJson& wb : *writeback) {
      if (!wb.is_object()) continue;
      auto record = std::make_unique<TWritBackInfo>();
      record->Name = JsonText(wb, "name");
      record->Path = JsonText(wb, "path");
      record->freesize = JsonText(wb, "freesize");
      // The key is copied out first because the record is moved away in the same call.
      std::wstring key = record->Name;
      WriteBackList.Add(std::move(key), std::move(record));
    }
  }

  if (const TJson* bootimg = JsonMember(info, "bootimg"); bootimg && bootimg->is_object()) {
    // The reply keys images by name, while SyncObjectList is given an array with a "name" member.
    // {"w10":{..}} becomes [{"name":"w10",..}], and values that are not objects are dropped.
    TJson images = TJson::array();
    for (auto it = bootimg->begin(); it != bootimg->end(); ++it) {
      TJson image = it.value();
      if (!image.is_object()) continue;
      image["name"] = it.key();
      images.push_back(std::move(image));
    }
    SyncObjectList(images, VimgLst, "name", [](const TJson& e, TVtlimgInfo& r) { return r.JsonToObject(e); });
    for (int i = 0; i < VimgLst.Count(); ++i) {
      TVtlimgInfo& image = VimgLst.Objects(i);
      image.ApplyRestorePoints();
      // An image without configuration text has no groups, so those from an earlier reply are
      // removed.
      if (image.FConfigRawData.empty()) {
        image.GroupList.Clear();
        continue;
      }
      // Malformed text throws here and ends the whole update through the handler in
      // UpdateInfomation.
      const TJson configs = TJson::parse(base::WideToUtf8(image.FConfigRawData));
      SyncObjectList(configs, image.GroupList, "Name", [](const TJson& e, TConfigInfo& r) { return r.JsonToObject(e); });
      // Emptied once parsed, so the same text is not taken for new configuration at the next
      // reply.
      image.FConfigRawData.clear();
      for (int c = 0; c < image.GroupList.Count(); ++c) {
        TConfigInfo& config = image.GroupList.Objects(c);
        // A plain pointer back to the image that holds this group list, set before the restore
        // points are applied.
        config.Parent = &image;
        config.ApplyRestorePoints();
      }
    }
  }

  if (const TJson* disks = JsonMember(info, "localdisk"); disks && disks->is_array()) {
    SyncObjectList(*disks, LocalDisks, "name", [](const TJson& e, TLocalDiskInfo& r) { return r.JsonToObject(e); });
    FImageDiskLabels.clear();
    for (int i = 0; i < LocalDisks.Count(); ++i) {
      const TLocalDiskInfo& disk = LocalDisks.Objects(i);
      // Collects upper-case drive letters of disks with SType 4; names starting with "d" and "E"
      // give "D:E:".
      if (disk.SType == 4 && !disk.Name.empty()) FImageDiskLabels += base::UpperCase(disk.Name.substr(0, 1)) + L":";
    }
  }
  // Counts the list as it stands now, so a reply without disks keeps the earlier answer.
  FIsGameSrv = LocalDisks.Count() > 0;
}

std::wstring AddDiskTypeLabels(const TKAVOSerInfo* server, const std::wstring& commaText) {
  if (!server || commaText.empty()) return commaText;
  std::vector<std::wstring> items = SplitAtCommas(commaText);
  for (std::wstring& item : items) {
    // Only items that begin like "D:\" are labelled. An item that already has a label begins with
    // a bracket and is left alone, so a second call adds nothing.
    if (item.size() < 3 || item[1] != L':' || item[2] != L'\\') continue;
    for (int i = 0; i < server->LocalDisks.Count(); ++i) {
      const TLocalDiskInfo& disk = server->LocalDisks.Objects(i);
      // The first disk with SType 2 and the same drive letter decides, and the search stops there
      // even if its DiskFlag has no label. With DiskFlag 0 for D, "D:\Games" becomes
      // "(普通盘)D:\Games".
      if (disk.SType != 2 || disk.Name.empty() || !base::SameText(disk.Name.substr(0, 1), item.substr(0, 1))) continue;
      if (disk.DiskFlag == 0) item = L"(普通盘)" + item;
      if (disk.DiskFlag == 1) item = L"(SSD 盘)" + item;
      break;
    }
  }
  return JoinWithCommas(items);
}

std::wstring RemoveDiskTypeLabels(const std::wstring& commaText) {
  std::vector<std::wstring> items = SplitAtCommas(commaText);
  for (std::wstring& item : items) {
    if (base::StartsText(L"(普通盘)", item)) {
      // The counts here and below are the label lengths in characters, 5 and 7, and must change
      // together with the labels in AddDiskTypeLabels.
      item.erase(0, 5);
    } else if (base::StartsText(L"(SSD 盘)", item)) {
      item.erase(0, 7);
    }
  }
  return JoinWithCommas(items);
}
