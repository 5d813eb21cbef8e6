#pragma once
// A one-shot HTTP endpoint standing in for the report server: accepts connections on a loopback
// address, keeps each request's head and answers with a scripted response.
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpCapture {
 public:
  HttpCapture(const char* host, unsigned short port, std::string response);
  ~HttpCapture();
  // The request heads received so far (request line and headers, up to the blank line).
  std::vector<std::string> Requests();

 private:
  void Serve();
  SOCKET listener_ = INVALID_SOCKET;
  std::string response_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
