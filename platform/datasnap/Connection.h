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
  // "ConnectTimeout" (ms for opening), "CommunicationTimeout" (ms a whole request may take, read
  // at every request). Where either is absent or 0 the default time-out applies. All of them
  // travel to the server in "connect".
  void SetParam(std::wstring_view name, std::wstring_view value);
  void RemoveParam(std::wstring_view name);
  std::wstring Param(std::wstring_view name) const;

  // The code page of the server's AnsiString values (936 unless set).
  void SetAnsiCodePage(unsigned codePage);
  // Milliseconds an open or a request may take when no time-out is given (30 s unless set;
  // 0 waits as long as it takes).
  void SetDefaultTimeout(int ms);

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
