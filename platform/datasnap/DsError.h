#pragma once
// Failures of the DataSnap layer. Plain C++ (no windows.h): the wire codecs throw these too.
#include <exception>
#include <string>

namespace datasnap {

// Any failure of a call. what() is the message in UTF-8, so base::ExceptionMessage shows it.
class DataSnapError : public std::exception {
 public:
  explicit DataSnapError(std::wstring message);
  const std::wstring& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::wstring message_;
  std::string utf8_;
};

// The stream can no longer be trusted (malformed, truncated or oversized reply, time-out, lost
// connection): the connection is closed before this reaches the caller.
class ProtocolError : public DataSnapError {
 public:
  using DataSnapError::DataSnapError;
};

// A value of a kind this client cannot decode, in a field whose length is known: the call
// fails, the stream stays in step and the connection usable.
class UnsupportedValueError : public DataSnapError {
 public:
  using DataSnapError::DataSnapError;
};

// The server's error reply; the connection stays usable.
class RemoteError : public DataSnapError {
 public:
  RemoteError(std::wstring name, int code, std::wstring message);
  const std::wstring& Name() const noexcept { return name_; }
  int Code() const noexcept { return code_; }

 private:
  std::wstring name_;
  int code_;
};

}  // namespace datasnap
