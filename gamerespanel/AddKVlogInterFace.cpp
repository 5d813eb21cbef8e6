/*
 * Sends one operation-log line to a host over UDP and tells the caller whether the host confirmed
 * it. LogAndReport writes the local log first and then passes the less verbose levels on to
 * SendOperationLog, dropping its result.
 */
#include "AddKVlogInterFace.h"

#include <ctime>

#include "CommonUDPSender.h"
#include "KSGlobalRoutines.h"
#include "LogDebug.h"
#include "OpLogText.h"
#include "base/Text.h"

bool SendOperationLog(std::uint8_t actionType, const std::wstring& logText, const std::wstring& logType,
                      const std::wstring& host, std::uint8_t logLevel) {
  if (logType.empty() || logText.empty()) return false;
  std::wstring target = host;
  if (target.empty() || base::SameText(target, L"127.0.0.1")) {
    // A failed address lookup, thrown or empty, falls back to loopback, so the report still has a
    // target.
    try {
      target = TGlobalRoutines::GetLocalIPAddress();
    } catch (...) {
      target.clear();
    }
    if (target.empty()) target = L"127.0.0.1";
  }
  const std::wstring line = oplog::BuildLine(
      {static_cast<std::int64_t>(std::time(nullptr)), actionType, logType, logText, logLevel});
  for (int attempt = 0; attempt < kOperationLogTries; ++attempt) {
    try {
      if (oplog::IsAcknowledgement(TCommonUDPSender::Get(target, kOperationLogPort, line, kOperationLogWaitMs))) {
        return true;
      }
    } catch (...) {
      // A try that fails in any way is one without acknowledgement.
    }
  }
  return false;
}

void LogAndReport(const std::wstring& text, std::uint8_t level) {
  Trace2File(text);
  // Levels 0 to 2 are reported; level 3 and above stay in the file.
  if (level < 3) SendOperationLog(1, text, kResourceServiceLogType, L"127.0.0.1", level);
}
