/*
 * Opens and closes the session behind a connection and keeps its parameters. paramsMutex_ guards
 * only the parameter list, so parameters can change while a call is in flight; the call lock
 * guards the socket, filter, protocol and generation. Opening builds those layers in local
 * variables and installs them only after the server has accepted the connect.
 */
#include "Link.h"

#include "Socket.h"
#include "base/Text.h"

namespace datasnap::detail {

Link::Guard::Guard(Link& link) : link_(link) {
  // Tested before locking, since the mutex is not recursive and would block this thread forever.
  // The unlocked read is enough: only this thread ever stores its own id.
  if (link.owner_.load() == std::this_thread::get_id())
    throw DataSnapError(L"A call on this connection is already running on this thread.");
  link.callMutex_.lock();
  link.owner_ = std::this_thread::get_id();
}

Link::Guard::~Guard() {
  // Cleared before the unlock; afterwards it could wipe the id of the next holder.
  link_.owner_ = std::thread::id();
  link_.callMutex_.unlock();
}

Link::~Link() { CloseLocked(true); }

void Link::SetParam(std::wstring_view name, std::wstring_view value) {
  std::lock_guard lock(paramsMutex_);
  for (auto& [n, v] : params_) {
    if (base::SameText(n, name)) {
      v = value;
      return;
    }
  }
  params_.emplace_back(name, value);
}

void Link::RemoveParam(std::wstring_view name) {
  std::lock_guard lock(paramsMutex_);
  std::erase_if(params_, [&](const auto& p) { return base::SameText(p.first, name); });
}

std::wstring Link::Param(std::wstring_view name) const {
  std::lock_guard lock(paramsMutex_);
  for (const auto& [n, v] : params_)
    if (base::SameText(n, name)) return v;
  return {};
}

std::vector<std::pair<std::wstring, std::wstring>> Link::Params() const {
  std::lock_guard lock(paramsMutex_);
  return params_;
}

// Text that is not a number, or is negative, counts as absent: " 500 " gives 500, "-1" gives def.
int Link::IntParam(std::wstring_view name, int def) const {
  const auto v = base::TryStrToInt(base::Trim(Param(name)));
  return v && *v >= 0 ? *v : def;
}

Transport::Deadline Link::DeadlineAfter(int ms) const {
  if (ms <= 0) ms = defaultTimeoutMs_;
  if (ms <= 0) return std::nullopt;
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

void Link::Open() {
  Guard guard(*this);
  if (open_) return;
  std::wstring host = base::Trim(Param(L"HostName"));
  if (host.empty()) host = L"localhost";
  const int port = IntParam(L"Port", 211);
  if (port <= 0 || port > 65535) throw DataSnapError(L"Invalid port \"" + Param(L"Port") + L"\".");
  // A server that accepts but never answers must not hold the open longer than allowed.
  auto socket = std::make_unique<SocketChannel>(host, static_cast<unsigned short>(port),
                                                DeadlineAfter(IntParam(L"ConnectTimeout", 0)));
  auto filter = std::make_unique<FilterChannel>(*socket);
  filter->Handshake();
  auto protocol = std::make_unique<Protocol>(*filter);

  auto properties = Params();
  bool hasDriver = false;
  for (const auto& p : properties) hasDriver = hasDriver || base::SameText(p.first, L"DriverName");
  // Added to the copy that is sent, not to params_.
  if (!hasDriver) properties.insert(properties.begin(), {L"DriverName", L"DataSnap"});
  const Protocol::ConnectReply reply = protocol->Connect(properties);

  // Anything that failed above has destroyed the local layers and left the link closed, with its
  // generation unchanged.
  transport_ = std::move(socket);
  filter_ = std::move(filter);
  protocol_ = std::move(protocol);
  connectionHandle_ = reply.handle;
  ++generation_;
  open_ = true;
}

void Link::Close() {
  Guard guard(*this);
  CloseLocked(true);
}

std::uint64_t Link::OpenGeneration() {
  Guard guard(*this);
  if (!open_) throw DataSnapError(L"The connection is closed.");
  return generation_;
}

void Link::CloseLocked(bool polite) noexcept {
  // Makes a repeated close harmless.
  if (!transport_) return;
  if (polite && open_) {
    try {
      // The farewell gets one second at most, whatever the request time-out.
      transport_->SetDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(1));
      protocol_->Disconnect(connectionHandle_);
    } catch (...) {
    }
  }
  transport_->Shutdown();
  open_ = false;
  // Each layer uses the one below it, so they go from the top down.
  protocol_.reset();
  filter_.reset();
  transport_.reset();
}

}  // namespace datasnap::detail
