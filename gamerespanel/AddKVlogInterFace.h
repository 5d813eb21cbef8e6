#pragma once
// Reports of the page's resource work to the suite's operation log: one UDP datagram to port
// 19701, acknowledged by a reply whose "param" is "succed". Never fails its caller and never
// waits longer than kOperationLogWaitMs per try.
#include <cstdint>
#include <string>

constexpr int kOperationLogPort = 19701;
constexpr int kOperationLogWaitMs = 500;
constexpr int kOperationLogTries = 1;
inline constexpr const wchar_t* kResourceServiceLogType = L"资源更新服务";

// True when acknowledged. An empty log type or text sends nothing; an empty host or "127.0.0.1"
// means this machine's own IPv4 address.
bool SendOperationLog(std::uint8_t actionType, const std::wstring& logText, const std::wstring& logType,
                      const std::wstring& host, std::uint8_t logLevel);

// Writes text to the log file; below level 3 also reports it (action type 1, the resource
// service's log type, this machine).
void LogAndReport(const std::wstring& text, std::uint8_t level);
