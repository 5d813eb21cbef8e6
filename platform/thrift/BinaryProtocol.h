#pragma once
// Apache Thrift's binary protocol: big-endian integers, strings as an i32 length and raw bytes,
// struct fields as type byte + i16 id ended by a Stop byte. Plain C++ (no windows.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "Thrift.h"
#include "Transport.h"

namespace thrift {

class TBinaryProtocol {
 public:
  // Like the library's default factory: reads both the versioned and the old header, writes the
  // versioned one.
  explicit TBinaryProtocol(TTransport& transport, TConfiguration config = {}, bool strictRead = false,
                           bool strictWrite = true);
  TBinaryProtocol(const TBinaryProtocol&) = delete;
  TBinaryProtocol& operator=(const TBinaryProtocol&) = delete;

  TTransport& Transport() { return transport_; }
  const TConfiguration& Config() const { return config_; }

  void WriteMessageBegin(const TMessage& message);
  void WriteMessageEnd() {}
  void WriteStructBegin(std::string_view) {}
  void WriteStructEnd() {}
  void WriteFieldBegin(std::string_view name, TType type, std::int16_t id);
  void WriteFieldEnd() {}
  void WriteFieldStop();
  void WriteMapBegin(const TMap& map);
  void WriteMapEnd() {}
  void WriteListBegin(const TList& list);
  void WriteListEnd() {}
  void WriteSetBegin(const TSet& set) { WriteListBegin(set); }
  void WriteSetEnd() {}
  void WriteBool(bool value);
  void WriteByte(std::int8_t value);
  void WriteI16(std::int16_t value);
  void WriteI32(std::int32_t value);
  void WriteI64(std::int64_t value);
  void WriteDouble(double value);
  // Text is UTF-8 on the wire; binary values use the same encoding.
  void WriteString(std::string_view value);
  void WriteBinary(std::string_view value) { WriteString(value); }

  TMessage ReadMessageBegin();
  void ReadMessageEnd() {}
  void ReadStructBegin();
  void ReadStructEnd();
  TField ReadFieldBegin();
  void ReadFieldEnd() {}
  TMap ReadMapBegin();
  void ReadMapEnd();
  TList ReadListBegin();
  void ReadListEnd();
  TSet ReadSetBegin() { return ReadListBegin(); }
  void ReadSetEnd() { ReadListEnd(); }
  bool ReadBool();
  std::int8_t ReadByte();
  std::int16_t ReadI16();
  std::int32_t ReadI32();
  std::int64_t ReadI64();
  double ReadDouble();
  std::string ReadString();
  std::string ReadBinary() { return ReadString(); }

  // Reads and drops one value of the given type, however deeply nested (within the depth cap).
  void Skip(TType type);

 private:
  void Enter();
  void Leave() { --depth_; }
  std::int32_t ReadCount(std::int32_t limit, const char* what);
  TType ReadType();
  void Put(const void* data, std::size_t size);

  TTransport& transport_;
  TConfiguration config_;
  bool strictRead_;
  bool strictWrite_;
  int depth_ = 0;
};

}  // namespace thrift
