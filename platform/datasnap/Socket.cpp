/*
 * Connects to a server over IPv4 TCP and moves bytes through a socket that is non-blocking from
 * before the connect on. Connecting, reading and writing share one pattern: WaitReady sleeps in
 * select until the socket is ready or the deadline passes, and a socket call then moves the data
 * or gives the result. The constructor reports failures as DataSnapError, while Read and Write
 * raise ProtocolError. A new deadline applies from the next wait on.
 */
#include "Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "DsError.h"
#include "base/Error.h"

namespace datasnap {

namespace {

void StartWinsock() {
  static std::once_flag once;
  // If the lambda throws, call_once leaves the flag unset, so the next connection tries again.
  std::call_once(once, [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw DataSnapError(L"Windows sockets are not available.");
  });
}

std::wstring SocketErrorText(int code) { return base::SystemErrorMessage(static_cast<DWORD>(code)); }

std::wstring Where(const std::wstring& host, unsigned short port, const wchar_t* prefix) {
  return prefix + host + L":" + std::to_wstring(port);
}

// Waits until the socket can be read (or written) or the deadline passes. The socket stays
// non-blocking, so no single call can outlast the deadline.
void WaitReady(SOCKET s, bool forWrite, const Transport::Deadline& deadline) {
  // Winsock reports a failed non-blocking connect in the except set, not the write set; without
  // failed, the wait would run on to the deadline.
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  timeval tv{};
  if (deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    // A deadline already past becomes a zero timeout, so select polls once and a ready socket
    // still succeeds. With 1500 ms left, tv holds 1 s and 500000 us.
    const long long ms = std::max<long long>(left.count(), 0);
    tv.tv_sec = static_cast<long>(ms / 1000);
    tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
  }
  const int rc = select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, deadline ? &tv : nullptr);
  if (rc == 0) throw ProtocolError(L"The server did not answer in time.");
  if (rc == SOCKET_ERROR) throw ProtocolError(L"Connection lost: " + SocketErrorText(WSAGetLastError()));
}

}  // namespace

SocketChannel::SocketChannel(const std::wstring& host, unsigned short port, Deadline deadline) : deadline_(deadline) {
  StartWinsock();
  ADDRINFOW hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  ADDRINFOW* found = nullptr;
  const std::wstring service = std::to_wstring(port);
  if (GetAddrInfoW(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
    throw DataSnapError(L"Cannot resolve the server address \"" + host + L"\".");
  // Frees the address list on every way out, including the throws below.
  std::unique_ptr<ADDRINFOW, decltype(&FreeAddrInfoW)> owner(found, &FreeAddrInfoW);

  socket_.reset(socket(found->ai_family, found->ai_socktype, found->ai_protocol));
  if (!socket_) throw DataSnapError(L"Cannot create a socket: " + SocketErrorText(WSAGetLastError()));
  u_long nonBlocking = 1;
  ioctlsocket(socket_.get(), FIONBIO, &nonBlocking);
  if (connect(socket_.get(), found->ai_addr, static_cast<int>(found->ai_addrlen)) == SOCKET_ERROR) {
    const int err = WSAGetLastError();
    if (err != WSAEWOULDBLOCK)
      throw DataSnapError(Where(host, port, L"Cannot connect to ") + L": " + SocketErrorText(err));
    try {
      WaitReady(socket_.get(), true, deadline_);
    } catch (const ProtocolError&) {
      throw DataSnapError(Where(host, port, L"Connecting to ") + L" timed out.");
    }
    // Readiness only says that the connect has ended; SO_ERROR tells how, with 0 for success.
    int soError = 0;
    int len = sizeof soError;
    getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
    if (soError != 0)
      throw DataSnapError(Where(host, port, L"Cannot connect to ") + L": " + SocketErrorText(soError));
  }
  // Requests are small and answered one by one: do not let Nagle hold them back.
  BOOL noDelay = TRUE;
  setsockopt(socket_.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
}

// Ends both directions but leaves the handle open and owned by socket_.
void SocketChannel::Shutdown() {
  if (socket_) shutdown(socket_.get(), SD_BOTH);
}

// Returns as soon as some bytes arrive, so a caller that needs a fixed amount must loop. size must
// not be zero: recv would return 0, which is taken here as a closed connection.
std::size_t SocketChannel::Read(std::uint8_t* buf, std::size_t size) {
  for (;;) {
    WaitReady(socket_.get(), false, deadline_);
    const int n = recv(socket_.get(), reinterpret_cast<char*>(buf), static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) throw ProtocolError(L"Connection lost: the server closed the connection.");
    const int err = WSAGetLastError();
    // Readiness can be gone by the time recv runs; WSAEWOULDBLOCK therefore just waits again.
    if (err != WSAEWOULDBLOCK) throw ProtocolError(L"Connection lost: " + SocketErrorText(err));
  }
}

void SocketChannel::Write(std::string_view bytes) {
  // send may take only part of the bytes, so the view shrinks by what was sent until nothing is
  // left.
  while (!bytes.empty()) {
    WaitReady(socket_.get(), true, deadline_);
    const int n = send(socket_.get(), bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)), 0);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    const int err = WSAGetLastError();
    if (n == 0 || err != WSAEWOULDBLOCK) throw ProtocolError(L"Connection lost: " + SocketErrorText(err));
  }
}

}  // namespace datasnap
