/*
 * Turns typed values into bytes on a TTransport and back, one call for each element of a message.
 * Writers end in Put and readers in TTransport::ReadAll, so the caller has to make its calls in
 * wire order and flush the transport itself. Structs, maps and lists being read share one depth
 * counter, raised by the Begin call and lowered by the matching End call. Skip walks unwanted
 * values with these same readers, so they meet the same limits as wanted ones.
 */
#include "BinaryProtocol.h"

#include <bit>
#include <cstring>

namespace thrift {

namespace {

constexpr std::uint32_t kVersionMask = 0xffff0000u;
constexpr std::uint32_t kVersion1 = 0x80010000u;

// Shifts in an unsigned type and restores the sign only in the last cast: the bytes ff fe become
// 0xfffe, which is -2 as an int16_t.
template <typename T>
T FromBigEndian(const std::uint8_t* p) {
  std::make_unsigned_t<T> v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<decltype(v)>((v << 8) | p[i]);
  return static_cast<T>(v);
}

template <typename T>
void ToBigEndian(T value, std::uint8_t* p) {
  auto v = static_cast<std::make_unsigned_t<T>>(value);
  // The test comes before the decrement, so the body sees sizeof(T) - 1 down to 0 and the unsigned
  // index cannot wrap there. For 0x1234, p[1] gets 34 and then p[0] gets 12.
  for (std::size_t i = sizeof(T); i-- > 0;) {
    p[i] = static_cast<std::uint8_t>(v & 0xff);
    v = static_cast<decltype(v)>(v >> 8);
  }
}

bool IsValueType(TType t) {
  switch (t) {
    case TType::Bool:
    case TType::Byte:
    case TType::Double:
    case TType::I16:
    case TType::I32:
    case TType::I64:
    case TType::String:
    case TType::Struct:
    case TType::Map:
    case TType::Set:
    case TType::List:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A single Read may deliver less than asked, as TSocket hands out only what its buffer holds, so
// this repeats until size bytes have arrived. A Read of 0 means the end of the stream; a size of 0
// returns without reading.
void TTransport::ReadAll(std::uint8_t* buf, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::size_t n = Read(buf + got, size - got);
    if (n == 0) throw TTransportException(TTransportException::Kind::EndOfFile, "The stream ended inside a message.");
    got += n;
  }
}

TBinaryProtocol::TBinaryProtocol(TTransport& transport, TConfiguration config, bool strictRead, bool strictWrite)
    : transport_(transport), config_(config), strictRead_(strictRead), strictWrite_(strictWrite) {}

void TBinaryProtocol::Put(const void* data, std::size_t size) {
  transport_.Write(static_cast<const std::uint8_t*>(data), size);
}

void TBinaryProtocol::WriteMessageBegin(const TMessage& message) {
  if (strictWrite_) {
    // The top bit of kVersion1 makes this number negative, which is how ReadMessageBegin
    // recognises this header. A Call goes out as 0x80010001.
    WriteI32(static_cast<std::int32_t>(kVersion1 | static_cast<std::uint8_t>(message.type)));
    WriteString(message.name);
    WriteI32(message.seqId);
  } else {
    // WriteString starts with a length that is never negative, so a reader can tell this header
    // from the versioned one by the sign of the first i32.
    WriteString(message.name);
    WriteByte(static_cast<std::int8_t>(message.type));
    WriteI32(message.seqId);
  }
}

// The name is not sent; a reader can identify the field only by its id.
void TBinaryProtocol::WriteFieldBegin(std::string_view, TType type, std::int16_t id) {
  WriteByte(static_cast<std::int8_t>(type));
  WriteI16(id);
}

void TBinaryProtocol::WriteFieldStop() { WriteByte(static_cast<std::int8_t>(TType::Stop)); }

void TBinaryProtocol::WriteMapBegin(const TMap& map) {
  WriteByte(static_cast<std::int8_t>(map.keyType));
  WriteByte(static_cast<std::int8_t>(map.valueType));
  WriteI32(map.count);
}

void TBinaryProtocol::WriteListBegin(const TList& list) {
  WriteByte(static_cast<std::int8_t>(list.elemType));
  WriteI32(list.count);
}

void TBinaryProtocol::WriteBool(bool value) { WriteByte(value ? 1 : 0); }
void TBinaryProtocol::WriteByte(std::int8_t value) { Put(&value, 1); }

void TBinaryProtocol::WriteI16(std::int16_t value) {
  std::uint8_t b[2];
  ToBigEndian(value, b);
  Put(b, sizeof b);
}

void TBinaryProtocol::WriteI32(std::int32_t value) {
  std::uint8_t b[4];
  ToBigEndian(value, b);
  Put(b, sizeof b);
}

void TBinaryProtocol::WriteI64(std::int64_t value) {
  std::uint8_t b[8];
  ToBigEndian(value, b);
  Put(b, sizeof b);
}

// Sends the bit pattern, not a converted number: 1.0 travels as 3f f0 followed by six zero bytes.
// ReadDouble reverses it.
void TBinaryProtocol::WriteDouble(double value) { WriteI64(std::bit_cast<std::int64_t>(value)); }

void TBinaryProtocol::WriteString(std::string_view value) {
  // The length travels as a signed i32, so a larger size would turn negative or be cut in the cast
  // below.
  if (value.size() > static_cast<std::size_t>(INT32_MAX))
    throw TProtocolException(TProtocolException::Kind::SizeLimit, "A string is too long for the wire.");
  WriteI32(static_cast<std::int32_t>(value.size()));
  Put(value.data(), value.size());
}

TMessage TBinaryProtocol::ReadMessageBegin() {
  TMessage message;
  const std::int32_t head = ReadI32();
  if (head < 0) {
    const auto version = static_cast<std::uint32_t>(head);
    if ((version & kVersionMask) != kVersion1)
      throw TProtocolException(TProtocolException::Kind::BadVersion, "Bad version in the message header.");
    message.type = static_cast<TMessageType>(version & 0xff);
    message.name = ReadString();
    message.seqId = ReadI32();
  } else {
    // The old header: the name's length comes first.
    if (strictRead_)
      throw TProtocolException(TProtocolException::Kind::BadVersion, "Message header without a version.");
    if (head > config_.maxStringSize)
      throw TProtocolException(TProtocolException::Kind::SizeLimit, "Method name longer than allowed.");
    // The length is already consumed as head, so ReadString cannot be used here: it would take the
    // first four bytes of the name for another length.
    message.name.resize(static_cast<std::size_t>(head));
    if (head > 0) transport_.ReadAll(reinterpret_cast<std::uint8_t*>(message.name.data()), message.name.size());
    message.type = static_cast<TMessageType>(ReadByte());
    message.seqId = ReadI32();
  }
  return message;
}

void TBinaryProtocol::Enter() {
  // With maxDepth 64 the 65th open level throws. The count is taken back first because the
  // matching End call will not follow a failed Begin.
  if (++depth_ > config_.maxDepth) {
    --depth_;
    throw TProtocolException(TProtocolException::Kind::DepthLimit, "Values nested deeper than allowed.");
  }
}

void TBinaryProtocol::ReadStructBegin() { Enter(); }
void TBinaryProtocol::ReadStructEnd() { Leave(); }

TType TBinaryProtocol::ReadType() { return static_cast<TType>(ReadByte()); }

TField TBinaryProtocol::ReadFieldBegin() {
  TField field;
  field.type = ReadType();
  // A Stop byte has no id after it; reading one would swallow two bytes of whatever follows the
  // struct.
  if (field.type != TType::Stop) field.id = ReadI16();
  return field;
}

// Rejects negative values first, so callers can cast the result to an unsigned size. A count equal
// to the limit still passes; what only names the value in the error text.
std::int32_t TBinaryProtocol::ReadCount(std::int32_t limit, const char* what) {
  const std::int32_t count = ReadI32();
  if (count < 0)
    throw TProtocolException(TProtocolException::Kind::NegativeSize, std::string("Negative size of a ") + what + ".");
  if (count > limit)
    throw TProtocolException(TProtocolException::Kind::SizeLimit, std::string("A ") + what + " larger than allowed.");
  return count;
}

TMap TBinaryProtocol::ReadMapBegin() {
  TMap map;
  map.keyType = ReadType();
  map.valueType = ReadType();
  map.count = ReadCount(config_.maxContainerSize, "map");
  Enter();
  return map;
}
void TBinaryProtocol::ReadMapEnd() { Leave(); }

TList TBinaryProtocol::ReadListBegin() {
  TList list;
  list.elemType = ReadType();
  list.count = ReadCount(config_.maxContainerSize, "list");
  Enter();
  return list;
}
void TBinaryProtocol::ReadListEnd() { Leave(); }

bool TBinaryProtocol::ReadBool() { return ReadByte() != 0; }

std::int8_t TBinaryProtocol::ReadByte() {
  std::uint8_t b;
  transport_.ReadAll(&b, 1);
  return static_cast<std::int8_t>(b);
}

std::int16_t TBinaryProtocol::ReadI16() {
  std::uint8_t b[2];
  transport_.ReadAll(b, sizeof b);
  return FromBigEndian<std::int16_t>(b);
}

std::int32_t TBinaryProtocol::ReadI32() {
  std::uint8_t b[4];
  transport_.ReadAll(b, sizeof b);
  return FromBigEndian<std::int32_t>(b);
}

std::int64_t TBinaryProtocol::ReadI64() {
  std::uint8_t b[8];
  transport_.ReadAll(b, sizeof b);
  return FromBigEndian<std::int64_t>(b);
}

double TBinaryProtocol::ReadDouble() { return std::bit_cast<double>(ReadI64()); }

std::string TBinaryProtocol::ReadString() {
  const std::int32_t size = ReadCount(config_.maxStringSize, "string");
  std::string value(static_cast<std::size_t>(size), '\0');
  if (size > 0) transport_.ReadAll(reinterpret_cast<std::uint8_t*>(value.data()), value.size());
  return value;
}

// Must consume exactly the bytes of one value, or the next read would start in the middle of it.
// Nested values recurse, and the depth limit in the Begin calls also bounds that recursion.
void TBinaryProtocol::Skip(TType type) {
  switch (type) {
    case TType::Bool:
    case TType::Byte:
      ReadByte();
      return;
    case TType::I16:
      ReadI16();
      return;
    case TType::I32:
      ReadI32();
      return;
    case TType::I64:
    case TType::Double:
      ReadI64();
      return;
    case TType::String: {
      // Dropped in pieces: nothing the size of the value is allocated.
      std::int32_t left = ReadCount(config_.maxStringSize, "string");
      std::uint8_t buf[4096];
      while (left > 0) {
        // A string of 10000 bytes is read as 4096, 4096 and 1808.
        const auto n = static_cast<std::size_t>(left < 4096 ? left : 4096);
        transport_.ReadAll(buf, n);
        left -= static_cast<std::int32_t>(n);
      }
      return;
    }
    case TType::Struct: {
      ReadStructBegin();
      for (;;) {
        const TField field = ReadFieldBegin();
        if (field.type == TType::Stop) break;
        Skip(field.type);
        ReadFieldEnd();
      }
      ReadStructEnd();
      return;
    }
    case TType::Map: {
      const TMap map = ReadMapBegin();
      // Checked once before any element is consumed. An empty map passes whatever its type bytes
      // are, since no element has to be read with them.
      if (map.count > 0 && (!IsValueType(map.keyType) || !IsValueType(map.valueType)))
        throw TProtocolException(TProtocolException::Kind::InvalidData, "Unknown element type in a map.");
      for (std::int32_t i = 0; i < map.count; ++i) {
        Skip(map.keyType);
        Skip(map.valueType);
      }
      ReadMapEnd();
      return;
    }
    case TType::Set:
    case TType::List: {
      const TList list = ReadListBegin();
      if (list.count > 0 && !IsValueType(list.elemType))
        throw TProtocolException(TProtocolException::Kind::InvalidData, "Unknown element type in a list.");
      for (std::int32_t i = 0; i < list.count; ++i) Skip(list.elemType);
      ReadListEnd();
      return;
    }
    // Stop, Void and undefined type bytes end up here: without a known length there is no way to
    // find where the next value starts.
    default:
      throw TProtocolException(TProtocolException::Kind::InvalidData,
                               "Unknown value type " + std::to_string(static_cast<int>(type)) + ".");
  }
}

// Writes only the struct; the surrounding message header is up to the caller. With UnknownMethod
// and an empty text the bytes are 08 00 02, 00 00 00 01 and the final 00.
void TApplicationException::Write(TBinaryProtocol& out) const {
  out.WriteStructBegin("TApplicationException");
  const std::string_view message = what();
  if (!message.empty()) {
    out.WriteFieldBegin("message", TType::String, 1);
    out.WriteString(message);
    out.WriteFieldEnd();
  }
  out.WriteFieldBegin("type", TType::I32, 2);
  out.WriteI32(static_cast<std::int32_t>(kind_));
  out.WriteFieldEnd();
  out.WriteFieldStop();
  out.WriteStructEnd();
}

}  // namespace thrift
