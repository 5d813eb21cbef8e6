/*
 * Builds one usage report and sends it as an HTTP GET. A send first refreshes the module-wide
 * machine record, then encodes that record and the caller's values into a query, and finally reads
 * the host from the deployment settings and issues the request. The record is shared by all
 * reporting threads, so it is refreshed and read under one lock, while the network request runs
 * after the lock is released.
 */
#include "DSSubmitAgent.h"

#include <mutex>

#include "IPHelperMac.h"
#include "KSGlobalParams.h"
#include "MD5.h"
#include "NetUtils.h"
#include "PjSysUtils.h"
#include "VeloraUtils.h"
#include "WininetRoutine.h"
#include "base/Format.h"
#include "base/IniFiles.h"
#include "base/Text.h"

TSendDataBySelfParam SendDataBySelfParam;

namespace {
constexpr std::uint32_t kRefreshMs = 600000;
// Nothing leaves the machine until a deployment names the report server.
constexpr const wchar_t* kDefaultReportHost = L"report.example.invalid";
}  // namespace

// The three parts are joined without separators: gid "7", mac "AB" and boot time "1" give
// "g=7m=ABt=1". Any change to this text or to the boot time format gives the same machine a
// different id.
std::wstring MakeBootId(const std::wstring& gid, const std::wstring& mac, const std::wstring& bootTime) {
  const std::string text = base::WideToAnsi(base::Format(L"g=%sm=%st=%s", gid, mac, bootTime));
  return base::UpperCase(base::AnsiToWide(ViewMD5(StrToMD5(text))));
}

void SendDataBySelfPrarmInitial() {
  TSendDataBySelfParam& p = SendDataBySelfParam;
  const std::uint32_t now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
  // it is 512 ms. The filled flag is needed because a TimeStamp of 0 is also a valid tick.
  if (p.filled && now - p.TimeStamp < kRefreshMs) return;
  p.sGid = GetGID();
  // An address that was not found stays empty and is looked up again at the next refresh; once
  // found it is kept.
  if (p.sMac.empty()) p.sMac = IpHlp_GetAdaptersInfo_GetMac();
  p.sPcName = GetPcName();
  if (p.sBootTime.empty()) p.sBootTime = FormatBootTime(GetBootTime());
  // Recomputed at each refresh because the gid is read afresh and is part of the hash.
  p.sBootId = MakeBootId(p.sGid, p.sMac, p.sBootTime);
  p.TimeStamp = now;
  p.filled = true;
}

std::wstring BuildReportObject(const std::wstring& CustomGID, const std::wstring& Product, const std::wstring& Data,
                               const TSendDataBySelfParam& machine) {
  return L"opt=put&mq=" + UrlEncodeValueGBK(Product) + L"&data=gid=" + UrlEncodeValueGBK(CustomGID) +
         L"&mac=" + UrlEncodeValueGBK(machine.sMac) + L"&pcname=" + UrlEncodeValueGBK(machine.sPcName) +
         L"&bootid=" + UrlEncodeValueGBK(machine.sBootId) + L"&" + UrlEncodeGBK(Data);
}

// The settings are opened on each call, and blanks around the name are trimmed because the port is
// appended directly to it.
std::wstring ReportServerHost() {
  TMemIniFile ini(KSGlobalParams::DeploymentConfigFile(GlobalParams().AppPath()));
  return base::Trim(ini.ReadString(L"report", L"Host", kDefaultReportHost));
}

bool WINAPI SendDataByCutomGID(const std::wstring& CustomGID, const std::wstring& Product, const std::wstring& Data) {
  std::wstring object;
  {
    // Reports run on worker threads; one left running at close may overlap the last one.
    static std::mutex recordLock;
    std::lock_guard lock(recordLock);
    SendDataBySelfPrarmInitial();
    object = BuildReportObject(CustomGID, Product, Data, SendDataBySelfParam);
  }
  return HttpGet(ReportServerHost() + L":" + std::to_wstring(kReportServerPort), object);
}
