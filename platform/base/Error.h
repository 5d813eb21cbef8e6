#pragma once
// Errors inside a module: an exception with a UTF-16 message, raised where a failure is found
// and caught where the work started (handlers, exports, thread entries). The code is a Win32
// error code (unsigned long, as DWORD is); the system calls live in ErrorWin.cpp.
#include <exception>
#include <string>
#include <string_view>

namespace base {

class Error : public std::exception {
 public:
  explicit Error(std::wstring message, unsigned long code = 0);
  const std::wstring& Message() const noexcept { return message_; }
  unsigned long Code() const noexcept { return code_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::wstring message_;
  std::string utf8_;
  unsigned long code_;
};

// The text of any exception as the logs show it: our message, or what() decoded as UTF-8.
std::wstring ExceptionMessage(const std::exception& e);
// For catch (...): the message of the exception in flight, or a fixed text for unknown kinds.
std::wstring CurrentExceptionMessage();

// Captures GetLastError() at once (0 becomes a generic failure, never "success") and throws
// an Error naming the operation and its object.
[[noreturn]] void ThrowLastError(std::wstring_view operation, std::wstring_view object = {});
inline void ThrowLastErrorIf(bool failed, std::wstring_view operation, std::wstring_view object = {}) {
  if (failed) ThrowLastError(operation, object);
}

// The system's text for an error code, without the trailing line break.
std::wstring SystemErrorMessage(unsigned long code);

}  // namespace base
