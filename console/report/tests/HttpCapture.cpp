/*
 * A background thread serves one connection at a time: it reads up to the blank line, stores the
 * head under the mutex and then sends the scripted response. Destruction raises the stop flag and
 * joins the thread before the listening socket closes.
 */
#include "HttpCapture.h"

#include <ws2tcpip.h>

#include <stdexcept>

LoopbackListener::LoopbackListener(const char* host, unsigned short port) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  BOOL reuse = TRUE;
  setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  inet_pton(AF_INET, host, &addr.sin_addr);
  if (bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(socket_, 4) != 0) {
    closesocket(socket_);
    WSACleanup();
    throw std::runtime_error("LoopbackListener: cannot listen");
  }
}

LoopbackListener::~LoopbackListener() {
  closesocket(socket_);
  WSACleanup();
}

HttpCapture::HttpCapture(const char* host, unsigned short port, std::string response)
    : listener_(host, port), response_(std::move(response)) {
  // Started in the body, when every member the thread uses has been constructed.
  thread_ = std::thread([this] { Serve(); });
}

HttpCapture::~HttpCapture() {
  stop_ = true;
  thread_.join();
}

std::vector<std::string> HttpCapture::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpCapture::Serve() {
  while (!stop_) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(listener_.Socket(), &set);
    timeval tv{0, 100000};
    // The 100 ms limit lets an idle loop notice the stop flag.
    if (select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
    SOCKET s = accept(listener_.Socket(), nullptr, nullptr);
    if (s == INVALID_SOCKET) continue;
    DWORD timeout = 5000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    std::string head;
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const int n = recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head.append(buffer, n);
    }
    {
      // Stored before the answer goes out, so a client that has its response finds its request in
      // Requests().
      std::lock_guard lock(mutex_);
      requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
    }
    send(s, response_.data(), static_cast<int>(response_.size()), 0);
    // Ending the sending side marks the end of a body that has no Content-Length.
    shutdown(s, SD_SEND);
    closesocket(s);
  }
}
