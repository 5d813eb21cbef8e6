// The binary protocol against fixed bytes: headers, caps on sizes and nesting, truncation.
#include <gtest/gtest.h>

#include <functional>

#include "MemoryTransport.h"
#include "thrift/BinaryProtocol.h"

using namespace thrift;
using thrift_test::FromHex;
using thrift_test::MemoryTransport;
using thrift_test::ToHex;

namespace {

// A struct holding field 1 as a struct, depth times, ended by Stop bytes.
std::string NestedStructs(int depth) {
  // Every level but the innermost opens field 1 as a struct (type 0c, id 0001), and the tail holds
  // one 00 Stop byte per level. Depth 3 gives 0c0001 twice, then 000000.
  std::string hex;
  for (int i = 1; i < depth; ++i) hex += "0c0001";
  return hex + std::string(static_cast<std::size_t>(depth) * 2, '0');
}

// One broken struct in hex, with a check that receives whatever exception the reader threw and
// judges both its type and its kind.
struct BadInput {
  const char* name;
  std::string hex;
  std::function<void(const std::exception&)> check;
};

// The cast goes through a pointer, so an exception of another type fails the case with its own
// text. The ASSERT leaves only this lambda, before the null pointer would be used.
auto ProtocolError(TProtocolException::Kind kind) {
  return [kind](const std::exception& e) {
    auto* p = dynamic_cast<const TProtocolException*>(&e);
    ASSERT_NE(p, nullptr) << e.what();
    EXPECT_EQ(p->kind(), kind) << e.what();
  };
}

// Input that runs out must surface as the transport's error, not as a protocol error, so that a
// cut stream can be told from bad data.
auto EndOfStream() {
  return [](const std::exception& e) {
    auto* t = dynamic_cast<const TTransportException*>(&e);
    ASSERT_NE(t, nullptr) << e.what();
    EXPECT_EQ(t->kind(), TTransportException::Kind::EndOfFile);
  };
}

}  // namespace

TEST(BinaryProtocol, RefusesHostileOrBrokenStructsBeforeAllocatingOrLooping) {
  using K = TProtocolException::Kind;
  // The literals are split by meaning: a field header (type byte, two-byte id), then the value.
  // The sizes above the caps exceed a power of two by one: 00100001 is 2^20 + 1 bytes and 00010001
  // is 2^16 + 1 elements. The word ffffffff is -1 as a signed size.
  const BadInput cases[] = {
      {"negative string length", "0b0001ffffffff00", ProtocolError(K::NegativeSize)},
      {"string above the cap", "0b0001" "00100001", ProtocolError(K::SizeLimit)},
      {"string length 2^31-1", "0b0001" "7fffffff", ProtocolError(K::SizeLimit)},
      {"list above the cap", "0f0001" "08" "00010001", ProtocolError(K::SizeLimit)},
      {"negative list count", "0f0001" "08" "ffffffff", ProtocolError(K::NegativeSize)},
      {"set above the cap", "0e0001" "0b" "00010001", ProtocolError(K::SizeLimit)},
      {"map above the cap", "0d0001" "0b08" "00010001", ProtocolError(K::SizeLimit)},
      {"unknown field type", "050001" "00000000" "00", ProtocolError(K::InvalidData)},
      {"list of an unknown type", "0f0001" "07" "00000001" "00", ProtocolError(K::InvalidData)},
      {"map with a Stop key type", "0d0001" "0008" "00000001" "00", ProtocolError(K::InvalidData)},
      {"nesting deeper than the cap", NestedStructs(65), ProtocolError(K::DepthLimit)},
      {"lists nested deeper than the cap", std::string("0f0001") + [] {
         // Each 0f00000001 is a list header announcing one element that is itself a list. With the
         // struct around them, the 64 lists make 65 levels. The input ends there, so a reader
         // without the depth check would report EndOfFile and still fail the case.
         std::string s;
         for (int i = 0; i < 64; ++i) s += "0f00000001";
         return s;
       }(), ProtocolError(K::DepthLimit)},
      {"field cut inside its value", "080001" "0000", EndOfStream()},
      {"string cut short", "0b0001" "00000005" "6162", EndOfStream()},
      {"no Stop byte", "080001" "00000001", EndOfStream()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport t(FromHex(c.hex));
    TBinaryProtocol p(t);
    try {
      p.Skip(TType::Struct);
      // Reached only if Skip returned normally. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      c.check(e);
    }
  }
}

TEST(BinaryProtocol, AcceptsValuesRightAtTheCaps) {
  // Small caps let short inputs sit exactly on each limit or one step above it.
  TConfiguration config;
  config.maxStringSize = 4;
  config.maxContainerSize = 2;
  config.maxDepth = 3;
  {
    // A string of four bytes and a list of two i32 values, both equal to their caps; nothing may
    // be left unread.
    MemoryTransport t(FromHex("0b0001" "00000004" "61626364" "0f0002" "08" "00000002" "0000000100000002" "00"));
    TBinaryProtocol p(t, config);
    p.Skip(TType::Struct);
    EXPECT_EQ(t.Left(), 0u);
  }
  {
    // Five bytes against a cap of four. There is no field header here because ReadString is called
    // directly on the value.
    MemoryTransport t(FromHex("00000005" "6162636465"));
    TBinaryProtocol p(t, config);
    EXPECT_THROW(p.ReadString(), TProtocolException);
  }
  {
    // Three structs, counting the outermost, are still accepted at maxDepth 3; the next block adds
    // a fourth.
    MemoryTransport t(FromHex(NestedStructs(3)));
    TBinaryProtocol p(t, config);
    p.Skip(TType::Struct);
    EXPECT_EQ(t.Left(), 0u);
  }
  {
    MemoryTransport t(FromHex(NestedStructs(4)));
    TBinaryProtocol p(t, config);
    EXPECT_THROW(p.Skip(TType::Struct), TProtocolException);
  }
}

TEST(BinaryProtocol, SkipsEveryKindOfValueAndStopsRightAfterIt) {
  // bool, byte, i16, i32, i64, double, string, struct, map<string,list<i32>>, set<i64>, then i32 field 9.
  const std::string hex =
      "020001" "01" "030002" "7f" "060003" "8000" "080004" "80000000" "0a0005" "0000000000000001"
      "040006" "3ff0000000000000" "0b0007" "00000002" "6869"
      "0c0008" "0800010000000500"
      "0d000a" "0b0f" "00000001" "00000001" "61" "08" "00000002" "0000000100000002"
      "0e000b" "0a" "00000001" "0000000000000007"
      "00";
  // The ff byte after the outer Stop must stay unread: a Skip that took too much would leave 0,
  // and one that stopped early would leave more than 1.
  MemoryTransport t(FromHex(hex + "ff"));
  TBinaryProtocol p(t);
  p.Skip(TType::Struct);
  EXPECT_EQ(t.Left(), 1u);
}

TEST(BinaryProtocol, MessageHeaders) {
  {
    MemoryTransport t;
    TBinaryProtocol p(t);
    p.WriteMessageBegin({"Notify", TMessageType::Oneway, 7});
    // The first word joins the version 8001 with the message type 04 for Oneway; the name length,
    // the name and the sequence id follow.
    EXPECT_EQ(ToHex(t.Written()), "80010004" "00000006" "4e6f74696679" "00000007");
  }
  struct Case {
    const char* name;
    std::string hex;
    bool strictRead;
    bool ok;
  };
  // The versioned header starts with a negative word, while the old one starts with the name
  // length and puts the type byte after the name. So f0000001 is neither: it is negative, but its
  // upper half is not 8001. Both accepted forms carry Foo, Call and 42 (2a).
  const Case cases[] = {
      {"versioned", "80010001" "00000003" "466f6f" "0000002a", false, true},
      {"old header", "00000003" "466f6f" "01" "0000002a", false, true},
      {"old header refused when strict", "00000003" "466f6f" "01" "0000002a", true, false},
      {"wrong version", "80020001" "00000003" "466f6f" "0000002a", false, false},
      {"negative without version", "f0000001" "00000003" "466f6f" "0000002a", false, false},
      {"name above the cap (old header)", "7fffffff", false, false},
      {"name above the cap (versioned)", "80010001" "7fffffff", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport t(FromHex(c.hex));
    TBinaryProtocol p(t, {}, c.strictRead);
    if (c.ok) {
      const TMessage m = p.ReadMessageBegin();
      EXPECT_EQ(m.name, "Foo");
      EXPECT_EQ(m.type, TMessageType::Call);
      EXPECT_EQ(m.seqId, 42);
    } else {
      EXPECT_THROW(p.ReadMessageBegin(), TProtocolException);
    }
  }
}

TEST(BinaryProtocol, ApplicationExceptionOmitsAnEmptyMessage) {
  MemoryTransport a, b;
  TBinaryProtocol pa(a), pb(b);
  TApplicationException(TApplicationException::Kind::UnknownMethod, "No").Write(pa);
  // With an empty message field 1 is left out altogether, not written with length 0, so the output
  // starts at field 2, the kind (6 here).
  TApplicationException(TApplicationException::Kind::InternalError, "").Write(pb);
  EXPECT_EQ(ToHex(a.Written()), "0b0001" "00000002" "4e6f" "080002" "00000001" "00");
  EXPECT_EQ(ToHex(b.Written()), "080002" "00000006" "00");
}
