#pragma once
// A DataSnap connection over TCP: driver parameters by name, open/close, and the commands that
// run on it. One command runs at a time; a call from another thread waits for the one in
// flight, and so do Open and Close.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace datasnap {

namespace detail {
class Link;
}
class Command;

// Wraps every ExecuteUpdate of the commands of one connection (the command text is the remote
// method's name); a connection without a hook runs them directly.
class CommandHook {
 public:
  virtual ~CommandHook() = default;
  virtual void Execute(const std::wstring& text, const std::function<void()>& run) = 0;
};

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Parameter names are matched without regard to case. Those read here: "HostName", "Port",
  // "ConnectTimeout" (ms for opening), "CommunicationTimeout" (ms a request may take; absent or
  // 0 means no limit, read at every request). All of them travel to the server in "connect".
  void SetParam(std::wstring_view name, std::wstring_view value);
  void RemoveParam(std::wstring_view name);
  std::wstring Param(std::wstring_view name) const;

  void Open();
  void Close();
  bool Connected() const;

  std::unique_ptr<Command> CreateCommand();

  // Set before the first command is created; commands made earlier keep running directly.
  void SetCommandHook(std::shared_ptr<CommandHook> hook);

 private:
  std::shared_ptr<detail::Link> link_;
  std::shared_ptr<CommandHook> hook_;
};

}  // namespace datasnap
