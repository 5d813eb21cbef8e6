/*
 * CommonHttpRequest splits the target into host and port, then opens a session, a connection and a
 * request in turn. Each handle has an owning guard, so an early return closes whatever is open in
 * reverse order. The reply is read until the server ends it and reduced to a bool; the HTTP status
 * plays no part. A failure to open the session, connect or send leaves a trace line with the
 * error's text.
 */
#include "WininetRoutine.h"

#include <windows.h>
#include <wininet.h>

#include <memory>
#include <string>
#include <utility>

#include "LogDebug.h"
#include "base/Text.h"
#include "base/Utf.h"

namespace {

struct InternetHandleCloser {
  void operator()(HINTERNET h) const noexcept { InternetCloseHandle(h); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

// Codes in WinINet's range are looked up in its module as well as in the system's tables. A code
// without any message comes back as its decimal number, so the result is never empty.
std::wstring SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  HMODULE wininet = GetModuleHandleW(L"wininet.dll");
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // WinINet's own codes (12000-12175) are described by its module, not by the system.
  if (code >= INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST && wininet) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  const DWORD n = FormatMessageW(flags, wininet, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n ? base::Trim(std::wstring(buffer, n)) : std::wstring();
  // FormatMessageW allocated this buffer, so it is released here, after its text has been copied.
  if (buffer) LocalFree(buffer);
  if (text.empty()) text = std::to_wstring(code);
  return text;
}

// A server that accepts and never answers must not hold the caller.
void SetTimeouts(HINTERNET handle) {
  for (const auto& [option, ms] : {std::pair{INTERNET_OPTION_CONNECT_TIMEOUT, kHttpConnectTimeoutMs},
                                   std::pair{INTERNET_OPTION_SEND_TIMEOUT, kHttpReceiveTimeoutMs},
                                   std::pair{INTERNET_OPTION_RECEIVE_TIMEOUT, kHttpReceiveTimeoutMs}}) {
    DWORD value = ms;
    InternetSetOptionW(handle, option, &value, sizeof value);
  }
}

// Call it straight after the failing function, before another API call replaces the thread's last
// error.
void TraceLastError(const wchar_t* what) { Trace(std::wstring(what) + SystemErrorText(GetLastError())); }

}  // namespace

// A colon splits only with text on both sides: "host:abc" gives host "host" and port 80, while
// ":8888" stays whole as the host. Numbers outside 1 to 65535 also become 80, so the later cast to
// INTERNET_PORT loses nothing.
void ParseUrlPort(const std::wstring& Url, std::wstring& Host, int& Port) {
  Port = 80;
  const size_t colon = Url.find(L':');
  if (colon != std::wstring::npos && colon >= 1 && colon + 1 < Url.size()) {
    Host = Url.substr(0, colon);
    const auto port = base::TryStrToInt(std::wstring_view(Url).substr(colon + 1));
    Port = port && *port > 0 && *port <= 65535 ? *port : 80;
  } else {
    Host = Url;
  }
}

bool CommonHttpRequest(const std::wstring& Url, const std::wstring& Object, const std::wstring& Verb,
                       const std::wstring& Body) {
  std::wstring host;
  int port = 80;
  ParseUrlPort(Url, host, port);
  if (host.empty() && Object.empty() && Verb.empty()) return false;

  InternetHandle session(InternetOpenW(L"Mozilla/4.0 (compatible; MSIE 6.0b; Windows NT 5.0)",
                                       INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) {
    TraceLastError(L"InternetOpen Err:");
    return false;
  }
  SetTimeouts(session.get());
  InternetHandle connection(InternetConnectW(session.get(), host.c_str(), static_cast<INTERNET_PORT>(port), nullptr,
                                             nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) {
    TraceLastError(L"InternetConnect Err:");
    return false;
  }
  InternetHandle request(HttpOpenRequestW(connection.get(), Verb.c_str(), Object.c_str(), L"HTTP/1.0", nullptr,
                                          nullptr, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!request) return false;
  // Set on the request too: not every WinINet passes the session's values down.
  SetTimeouts(request.get());

  std::wstring headers = L"Accept: */*\r\nContent-Type: text/plain;charset=GB2312\r\n";
  std::string body = base::WideToAnsi(Body);
  // The header length counts characters, the body length counts bytes of the converted text.
  if (!HttpSendRequestW(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                        body.empty() ? nullptr : body.data(), static_cast<DWORD>(body.size()))) {
    TraceLastError(L"HttpSendRequest Err:");
    return false;
  }

  std::string received;
  char buffer[4096];
  for (;;) {
    DWORD read = 0;
    // A read that fails midway gives false even if part of the body has arrived; success with zero
    // bytes marks the end.
    if (!InternetReadFile(request.get(), buffer, sizeof buffer, &read)) return false;
    if (read == 0) break;
    received.append(buffer, read);
  }
  return !base::Utf8ToWide(received).empty();
}

bool HttpGet(const std::wstring& Url, const std::wstring& Object) { return CommonHttpRequest(Url, Object, L"GET", L""); }
