/*
 * Sends one text as a UTF-8 datagram over IPv4 and waits for the first acceptable answer. Get
 * starts Winsock on first use, resolves the host, opens a socket for this one request and then
 * reads until an answer fits or the deadline passes. Failures up to and including the send are
 * thrown as base::Error, while those during the wait only go to the debug output and give an empty
 * text. A caller therefore cannot tell a receive error from silence.
 */
#include "CommonUDPSender.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "base/Error.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "base/Utf.h"

namespace {

// More than the largest payload a UDP datagram can carry over IPv4 (65507 bytes), so no answer is
// cut short.
constexpr int kMaxDatagram = 65536;

// Winsock is started once per process by the first user and stays up; WSAStartup counts.
void EnsureWinsock() {
  // The static is initialised once even when several threads arrive together. The outcome is kept,
  // so a failed start is not tried again.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw base::Error(L"Winsock could not be started.");
}

[[noreturn]] void ThrowSocketError(const std::wstring& what) {
  // Read first, because the calls that build the message could overwrite the thread's last error.
  const int code = WSAGetLastError();
  throw base::Error(what + L" failed: " + base::SystemErrorMessage(static_cast<DWORD>(code)) + L" (" +
                        std::to_wstring(code) + L").",
                    static_cast<DWORD>(code));
}

sockaddr_in Resolve(const std::wstring& host, int port) {
  ADDRINFOW hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  ADDRINFOW* found = nullptr;
  if (GetAddrInfoW(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
    ThrowSocketError(L"Resolving \"" + host + L"\"");
  }
  // The hints ask for AF_INET only, so the cast holds. The first address found is used, and it is
  // copied before the list is freed.
  sockaddr_in target = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  FreeAddrInfoW(found);
  target.sin_port = htons(static_cast<u_short>(port));
  return target;
}

bool IsBroadcast(const in_addr& address) {
  // The limited broadcast, or a directed one of the usual form (last byte 255).
  return address.S_un.S_addr == INADDR_BROADCAST || address.S_un.S_un_b.s_b4 == 255;
}

}  // namespace

std::wstring TCommonUDPSender::Get(const std::wstring& host, int port, const std::wstring& requestInfo,
                                   int timeoutMs) {
  if (base::Trim(host).empty()) {
    OutputDebugStringW(L"err:目标IP地址为空");
    return {};
  }
  EnsureWinsock();
  const sockaddr_in target = Resolve(host, port);

  base::UniqueSocket sock(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (!sock) ThrowSocketError(L"Opening a UDP socket");
  const BOOL allowBroadcast = TRUE;
  // Set for each target; without it Windows refuses a send to a broadcast address.
  setsockopt(sock.get(), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&allowBroadcast), sizeof allowBroadcast);
  // Address and port stay zero: any interface, and a free port picked by the system.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  if (bind(sock.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) ThrowSocketError(L"Binding");

  const std::string payload = base::WideToUtf8(requestInfo);
  if (sendto(sock.get(), payload.data(), static_cast<int>(payload.size()), 0, reinterpret_cast<const sockaddr*>(&target),
             sizeof target) == SOCKET_ERROR) {
    ThrowSocketError(L"Sending to \"" + host + L"\"");
  }

  const bool anySender = IsBroadcast(target.sin_addr);
  // The deadline is fixed before the loop, so datagrams that are passed over do not extend the
  // wait. A zero or negative time-out still sends but returns without waiting.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs > 0 ? timeoutMs : 0);
  std::string answer(kMaxDatagram, '\0');
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return {};
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(sock.get(), &readable);
    const ULONGLONG left = deadline - now;
    // Split into seconds and microseconds: 2500 ms left gives 2 and 500000.
    timeval wait{static_cast<long>(left / 1000), static_cast<long>(left % 1000) * 1000};
    const int ready = select(0, &readable, nullptr, nullptr, &wait);
    if (ready == 0) return {};
    sockaddr_in from{};
    int fromLen = sizeof from;
    const int n = ready < 0 ? SOCKET_ERROR
                            : recvfrom(sock.get(), answer.data(), static_cast<int>(answer.size()), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n == SOCKET_ERROR) {
      const int code = WSAGetLastError();
      // The target's "port unreachable" shows here as a reset: nothing listens there, so no
      // answer will come. A broadcast may still be answered by another host.
      if (code == WSAECONNRESET) {
        if (anySender) continue;
        return {};
      }
      OutputDebugStringW((L"TUDPSender.Get err: " + base::SystemErrorMessage(static_cast<DWORD>(code))).c_str());
      return {};
    }
    // Only the address is compared, so an answer from another port of the target counts.
    if (!anySender && from.sin_addr.S_un.S_addr != target.sin_addr.S_un.S_addr) continue;
    // An empty datagram ends the wait too and looks the same to the caller as no answer.
    return base::Utf8ToWide(std::string_view(answer.data(), static_cast<size_t>(n)));
  }
}
