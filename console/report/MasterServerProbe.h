#pragma once
// The keep-alive's server probe: does a main server answer at this address? (The login dialog
// has the same probe; this one can be told to stop, so the console need not wait for it at exit.)
#include <atomic>
#include <string>

namespace ksreport {

// Up to 3 tries of "CKONLINE" to UDP 19901 of ip, each awaiting one reply for up to 5000 ms; true
// at the first reply "HELLO" (any case), which is logged to the log file. A raised stop flag ends
// the probe (false) before the next try.
bool IsMasterServerOnLine(const std::wstring& ip, const std::atomic<bool>* stop = nullptr);

}  // namespace ksreport
