#pragma once
// Wire types, message kinds and the errors of our Thrift layer. Plain C++: no windows.h, so the
// codec built on it can also be compiled natively.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace thrift {

enum class TType : std::int8_t {
  Stop = 0,
  Void = 1,
  Bool = 2,
  Byte = 3,
  Double = 4,
  I16 = 6,
  I32 = 8,
  I64 = 10,
  String = 11,
  Struct = 12,
  Map = 13,
  Set = 14,
  List = 15,
};

enum class TMessageType : std::int8_t { Call = 1, Reply = 2, Exception = 3, Oneway = 4 };

struct TMessage {
  std::string name;
  TMessageType type = TMessageType::Call;
  std::int32_t seqId = 0;
};

struct TField {
  TType type = TType::Stop;
  std::int16_t id = 0;
};

struct TMap {
  TType keyType = TType::Stop;
  TType valueType = TType::Stop;
  std::int32_t count = 0;
};

struct TList {
  TType elemType = TType::Stop;
  std::int32_t count = 0;
};
using TSet = TList;

// What a peer may make us read: every length and count it sends is checked against these before
// anything is allocated or skipped, so a hostile size ends the connection instead of the process.
struct TConfiguration {
  std::int32_t maxStringSize = 1024 * 1024;  // bytes of one string or binary value
  std::int32_t maxContainerSize = 65536;     // elements of one list, set or map
  int maxDepth = 64;                         // nesting of structs and containers
};

// Base of every error of the layer; what() is UTF-8.
class TException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TTransportException : public TException {
 public:
  enum class Kind { Unknown, NotOpen, TimedOut, EndOfFile, Interrupted };
  TTransportException(Kind kind, const std::string& message) : TException(message), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

class TProtocolException : public TException {
 public:
  enum class Kind { Unknown, InvalidData, NegativeSize, SizeLimit, BadVersion, NotImplemented, DepthLimit };
  TProtocolException(Kind kind, const std::string& message) : TException(message), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

class TBinaryProtocol;

// The error a server sends back in place of a reply (message type Exception).
class TApplicationException : public TException {
 public:
  enum class Kind : std::int32_t {
    Unknown = 0,
    UnknownMethod = 1,
    InvalidMessageType = 2,
    WrongMethodName = 3,
    BadSequenceId = 4,
    MissingResult = 5,
    InternalError = 6,
    ProtocolError = 7,
  };
  TApplicationException(Kind kind, const std::string& message) : TException(message), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }
  // Struct "TApplicationException": 1 message (string, only when not empty), 2 type (i32).
  void Write(TBinaryProtocol& out) const;

 private:
  Kind kind_;
};

}  // namespace thrift
