#pragma once
// The server probe: "CKONLINE" to UDP 19901 of the address, answered by "HELLO".
#include <atomic>
#include <string>

constexpr int kProbePort = 19901;
constexpr int kProbeTries = 3;
constexpr int kProbeTimeoutMs = 5000;

// Up to three request/reply exchanges; true at the first "HELLO" (any case), which is logged. A
// silent server holds the caller for about 15 s; a raised stop flag ends the probe (false) before
// the next try. A send failure raises base::Error.
bool IsMasterServerOnLine(const std::wstring& ip, const std::atomic<bool>* stop = nullptr);
