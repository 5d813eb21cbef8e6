#include "Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "Thrift.h"

namespace thrift {

namespace {

// How long one wait lasts before the stop flag and the deadline are looked at again.
constexpr int kSliceMs = 100;
constexpr std::size_t kReadChunk = 4096;

std::string SocketError(const char* operation, int code) {
  return std::string(operation) + " failed with socket error " + std::to_string(code) + ".";
}

// Waits until the socket is readable (or writable); false when the slice passed first.
bool WaitReady(SOCKET s, bool write, int ms) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(s, &ready);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  const int rc = write ? select(0, nullptr, &ready, nullptr, &tv) : select(0, &ready, nullptr, nullptr, &tv);
  if (rc == SOCKET_ERROR)
    throw TTransportException(TTransportException::Kind::Unknown, SocketError("select", WSAGetLastError()));
  return rc > 0;
}

}  // namespace

void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
      throw TTransportException(TTransportException::Kind::NotOpen, "Windows sockets are not available.");
  });
}

TSocket::TSocket(base::UniqueSocket socket, const std::atomic<bool>* stop) : socket_(std::move(socket)), stop_(stop) {
  // Non-blocking, so that neither a silent peer nor one that stops reading our answers can hold
  // a call beyond the deadline or a stop request.
  u_long nonBlocking = 1;
  ioctlsocket(socket_.get(), FIONBIO, &nonBlocking);
  // Answers are small and written whole at Flush: do not let Nagle hold them back.
  BOOL noDelay = TRUE;
  setsockopt(socket_.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
}

void TSocket::Wait(bool write) {
  for (;;) {
    if (stop_ && stop_->load())
      throw TTransportException(TTransportException::Kind::Interrupted, "The server is stopping.");
    int slice = kSliceMs;
    if (deadline_) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
      if (left <= 0)
        throw TTransportException(TTransportException::Kind::TimedOut,
                                  write ? "The peer took no answer within the time-out."
                                        : "No complete request within the time-out.");
      slice = static_cast<int>(std::min<long long>(left, kSliceMs));
    }
    if (WaitReady(socket_.get(), write, slice)) return;
  }
}

void TSocket::Fill() {
  if (!socket_) throw TTransportException(TTransportException::Kind::NotOpen, "The connection is closed.");
  int n;
  in_.resize(kReadChunk);
  for (;;) {
    Wait(false);
    n = recv(socket_.get(), reinterpret_cast<char*>(in_.data()), static_cast<int>(in_.size()), 0);
    if (n != SOCKET_ERROR || WSAGetLastError() != WSAEWOULDBLOCK) break;
  }
  if (n == SOCKET_ERROR) {
    const int err = WSAGetLastError();
    in_.clear();
    // A peer that drops the connection hard is the same as one that closes it.
    if (err == WSAECONNRESET || err == WSAECONNABORTED) {
      eof_ = true;
      return;
    }
    throw TTransportException(TTransportException::Kind::Unknown, SocketError("recv", err));
  }
  in_.resize(static_cast<std::size_t>(n));
  inPos_ = 0;
  if (n == 0) eof_ = true;
}

bool TSocket::Peek() {
  if (inPos_ < in_.size()) return true;
  if (eof_) return false;
  Fill();
  return inPos_ < in_.size();
}

std::size_t TSocket::Read(std::uint8_t* buf, std::size_t size) {
  if (size == 0) return 0;
  if (!Peek()) return 0;
  const std::size_t n = std::min(size, in_.size() - inPos_);
  std::copy_n(in_.data() + inPos_, n, buf);
  inPos_ += n;
  return n;
}

void TSocket::Write(const std::uint8_t* buf, std::size_t size) { out_.insert(out_.end(), buf, buf + size); }

void TSocket::Flush() {
  if (!socket_) throw TTransportException(TTransportException::Kind::NotOpen, "The connection is closed.");
  std::size_t sent = 0;
  while (sent < out_.size()) {
    const int n = send(socket_.get(), reinterpret_cast<const char*>(out_.data() + sent),
                       static_cast<int>(std::min<std::size_t>(out_.size() - sent, 65536)), 0);
    if (n == SOCKET_ERROR) {
      const int err = WSAGetLastError();
      if (err == WSAEWOULDBLOCK) {
        Wait(true);
        continue;
      }
      out_.clear();
      throw TTransportException(TTransportException::Kind::Unknown, SocketError("send", err));
    }
    sent += static_cast<std::size_t>(n);
  }
  out_.clear();
}

void TServerSocket::Listen() {
  if (socket_) return;
  StartWinsock();
  base::UniqueSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s) throw TTransportException(TTransportException::Kind::NotOpen, SocketError("socket", WSAGetLastError()));
  // No other program may bind the same port while we listen on it.
  BOOL exclusive = TRUE;
  setsockopt(s.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(port_);
  if (bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == SOCKET_ERROR)
    throw TTransportException(TTransportException::Kind::NotOpen,
                              "Cannot bind port " + std::to_string(port_) + ": " + SocketError("bind", WSAGetLastError()));
  if (listen(s.get(), SOMAXCONN) == SOCKET_ERROR)
    throw TTransportException(TTransportException::Kind::NotOpen, SocketError("listen", WSAGetLastError()));
  int len = sizeof addr;
  if (getsockname(s.get(), reinterpret_cast<sockaddr*>(&addr), &len) == 0) port_ = ntohs(addr.sin_port);
  socket_ = std::move(s);
}

base::UniqueSocket TServerSocket::Accept(const std::atomic<bool>& stop) {
  if (!socket_) throw TTransportException(TTransportException::Kind::NotOpen, "The server socket is not listening.");
  while (!stop.load()) {
    if (!WaitReady(socket_.get(), false, kSliceMs)) continue;
    base::UniqueSocket client(accept(socket_.get(), nullptr, nullptr));
    if (client) return client;
    const int err = WSAGetLastError();
    // The peer gave up between the wake-up and the accept: wait for the next one.
    if (err == WSAECONNRESET || err == WSAEWOULDBLOCK) continue;
    throw TTransportException(TTransportException::Kind::Unknown, SocketError("accept", err));
  }
  return {};
}

}  // namespace thrift
