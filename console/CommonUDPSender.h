#pragma once
// One UDP text request and its answer: UTF-8, one text per datagram, a socket per request.
#include <string>

class TCommonUDPSender {
 public:
  // Sends requestInfo to host:port and returns the first answer received within timeoutMs,
  // empty when none came. Only a datagram from the address the request went to counts (any
  // sender when the target is a broadcast address). A send failure raises base::Error.
  static std::wstring Get(const std::wstring& host, int port, const std::wstring& requestInfo, int timeoutMs);
};
