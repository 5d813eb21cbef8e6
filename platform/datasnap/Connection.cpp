/*
 * Hands parameters, settings, opening and closing to one shared link, and gives that link and the
 * current hook to each command it creates.
 */
#include "Connection.h"

#include "Command.h"
#include "Link.h"

namespace datasnap {

Connection::Connection() : link_(std::make_shared<detail::Link>()) {}

// Closing throws when this thread already holds the call lock, and an exception leaving a
// destructor would end the program, so it is swallowed here.
Connection::~Connection() {
  try {
    link_->Close();
  } catch (...) {
  }
}

void Connection::SetParam(std::wstring_view name, std::wstring_view value) { link_->SetParam(name, value); }
void Connection::RemoveParam(std::wstring_view name) { link_->RemoveParam(name); }
std::wstring Connection::Param(std::wstring_view name) const { return link_->Param(name); }

void Connection::SetAnsiCodePage(unsigned codePage) { link_->SetAnsiCodePage(codePage); }
void Connection::SetDefaultTimeout(int ms) { link_->SetDefaultTimeout(ms); }

void Connection::Open() { link_->Open(); }
void Connection::Close() { link_->Close(); }
bool Connection::Connected() const { return link_->IsOpen(); }

std::unique_ptr<Command> Connection::CreateCommand() {
  return std::unique_ptr<Command>(new Command(link_, hook_));
}

void Connection::SetCommandHook(std::shared_ptr<CommandHook> hook) { hook_ = std::move(hook); }

}  // namespace datasnap
