#pragma once
// The usage report: the machine record it carries and its sending to the report server.
#include <windows.h>

#include <cstdint>
#include <string>

struct TSendDataBySelfParam {
  std::wstring sGid;
  std::wstring sMac;
  std::wstring sPcName;
  std::wstring sBootTime;
  std::wstring sBootId;
  std::uint32_t TimeStamp = 0;
  bool filled = false;
};

// Module-wide; filled and read under SendDataByCutomGID's lock.
extern TSendDataBySelfParam SendDataBySelfParam;

// Fills the record when it was never filled or was filled at least 10 minutes ago. The adapter
// address and the boot time are taken once per process.
void SendDataBySelfPrarmInitial();

// Upper-case hex MD5 of the ANSI text "g=<gid>m=<mac>t=<boot time>".
std::wstring MakeBootId(const std::wstring& gid, const std::wstring& mac, const std::wstring& bootTime);

// The request target of one report: the whole query, URL-encoded (GBK), without a leading "/"
// or "?". Each value is encoded on its own, so "=" or "&" inside a value cannot add parameters;
// Data is the report's own "name=value&..." text and keeps its structure.
std::wstring BuildReportObject(const std::wstring& CustomGID, const std::wstring& Product, const std::wstring& Data,
                               const TSendDataBySelfParam& machine);

// The report server's host name: [report] "Host" of the console's "Config\Config.ini".
std::wstring ReportServerHost();
constexpr int kReportServerPort = 8888;

// Sends one report; true when the server answered with a body that is not empty.
bool WINAPI SendDataByCutomGID(const std::wstring& CustomGID, const std::wstring& Product, const std::wstring& Data);
