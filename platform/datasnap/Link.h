#pragma once
// The state behind one Connection that its commands and readers share: the socket, the
// protocol and the lock that lets one call run at a time. A command or reader remembers the
// generation it was made in; after a close or reconnect it refuses to touch the new socket.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "DsError.h"
#include "FilterChannel.h"
#include "Protocol.h"

namespace datasnap::detail {

class Link {
 public:
  static constexpr int kDefaultTimeoutMs = 30000;

  // Holds the call lock. A second call from the thread that holds it (a callback calling
  // back into its own connection) would interleave two requests on one stream: refused.
  class Guard {
   public:
    explicit Guard(Link& link);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    Link& link_;
  };

  ~Link();

  void SetParam(std::wstring_view name, std::wstring_view value);
  void RemoveParam(std::wstring_view name);
  std::wstring Param(std::wstring_view name) const;
  std::vector<std::pair<std::wstring, std::wstring>> Params() const;

  // Both take the call lock themselves.
  void Open();
  void Close();
  bool IsOpen() const { return open_; }

  // Runs f(protocol) under the call lock on the session of `generation`, all of it within the
  // request time-out. Any failure but the server's own error reply or an unsupported value
  // leaves the stream out of step, so it closes the connection.
  template <typename F>
  auto Run(std::uint64_t generation, F&& f) {
    Guard guard(*this);
    if (!open_ || generation != generation_) throw DataSnapError(L"The connection is closed.");
    transport_->SetDeadline(DeadlineAfter(IntParam(L"CommunicationTimeout", 0)));
    try {
      return f(*protocol_);
    } catch (const RemoteError&) {
      throw;
    } catch (const UnsupportedValueError&) {
      throw;
    } catch (...) {
      CloseLocked(false);
      throw;
    }
  }

  unsigned AnsiCodePage() const { return ansiCodePage_; }
  void SetAnsiCodePage(unsigned codePage) { ansiCodePage_ = codePage; }
  void SetDefaultTimeout(int ms) { defaultTimeoutMs_ = ms; }

  // Generation of the open session (under the call lock); throws when closed.
  std::uint64_t OpenGeneration();
  // Sends a message that has no reply, when the session of `generation` is still open.
  // Failures only close the connection; used from destructors.
  template <typename F>
  void TryRunNoReply(std::uint64_t generation, F&& f) noexcept {
    try {
      Run(generation, std::forward<F>(f));
    } catch (...) {
    }
  }

 private:
  int IntParam(std::wstring_view name, int def) const;
  // The end of a request given `ms` (0: the default time-out).
  Transport::Deadline DeadlineAfter(int ms) const;
  void CloseLocked(bool polite) noexcept;

  mutable std::mutex paramsMutex_;
  std::vector<std::pair<std::wstring, std::wstring>> params_;

  std::mutex callMutex_;
  std::atomic<std::thread::id> owner_{};

  std::atomic<unsigned> ansiCodePage_{kDefaultAnsiCodePage};
  std::atomic<int> defaultTimeoutMs_{kDefaultTimeoutMs};

  std::unique_ptr<Transport> transport_;
  std::unique_ptr<FilterChannel> filter_;
  std::unique_ptr<Protocol> protocol_;
  std::int32_t connectionHandle_ = 0;
  std::atomic<bool> open_{false};
  std::uint64_t generation_ = 0;
};

}  // namespace datasnap::detail
