#pragma once
// A one-shot HTTP endpoint standing in for the report server: accepts connections on a loopback
// address, keeps each request's head and answers with a scripted response.
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A listening TCP socket on a loopback address; accepts nothing by itself, so on its own it is a
// server that takes connections and never answers.
class LoopbackListener {
 public:
  LoopbackListener(const char* host, unsigned short port);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  SOCKET Socket() const { return socket_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

class HttpCapture {
 public:
  HttpCapture(const char* host, unsigned short port, std::string response);
  ~HttpCapture();
  // The request heads received so far (request line and headers, up to the blank line).
  std::vector<std::string> Requests();

 private:
  void Serve();
  LoopbackListener listener_;
  std::string response_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
