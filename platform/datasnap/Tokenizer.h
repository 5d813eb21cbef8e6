#pragma once
// Streaming reader of the DBX JSON message stream: JSON-shaped text whose strings are Latin-1
// bytes plus \u escapes, with counted raw binary blocks inside. Pulls bytes as it needs them;
// every length is bounded so hostile input cannot make it allocate without limit.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Channel.h"

namespace datasnap {

enum class Tok { LBrace, RBrace, LBracket, RBracket, Colon, Comma, String, Number, True, False, Null };

struct Token {
  Tok kind = Tok::Null;
  std::wstring text;   // String
  std::int64_t number = 0;  // Number
};

// [COUNT,<raw bytes>]: a negative or zero count marks the last chunk or batch.
struct Block {
  std::int64_t count = 0;
  std::string bytes;
  bool Last() const { return count <= 0; }
};

class Tokenizer {
 public:
  static constexpr std::size_t kMaxString = 4u << 20;   // code units in one string token
  static constexpr std::size_t kMaxBlock = 32u << 20;   // bytes in one binary block
  static constexpr int kMaxDepth = 64;
  // What one reply may make the client hold in all: its blocks, strings and decoded values.
  static constexpr std::size_t kMaxHeld = 256u << 20;

  explicit Tokenizer(ByteChannel& in) : in_(in) {}

  Token Next();
  const Token& Peek();
  void Expect(Tok kind);
  bool TryConsume(Tok kind);  // consumes the next token when it has this kind
  std::wstring ExpectString();
  std::int64_t ExpectNumber();
  std::int32_t ExpectInt32();
  bool ExpectBoolean();
  // A string key and its colon.
  void ExpectKey(std::wstring_view key);
  // A binary block starting at its '['.
  Block ReadBlock();
  // Skips one JSON value (no binary blocks inside).
  void SkipValue();
  // Forgets buffered input, for a fresh stream.
  void Reset();

  // Starts counting what a new reply makes the client hold.
  void BeginReply() { held_ = 0; }
  // Counts n more bytes held for this reply; beyond kMaxHeld the reply fails (ProtocolError).
  void Charge(std::size_t n);
  // Gives back what Charge counted for bytes no longer held.
  void Release(std::size_t n) { held_ -= std::min(n, held_); }

 private:
  std::uint8_t GetByte();
  std::uint8_t PeekByte();
  void SkipSpace();
  Token Scan();
  std::wstring ScanString();
  std::int64_t ScanNumber(std::uint8_t first);
  void ScanLiteral(std::string_view rest);
  void SkipValueAt(const Token& first, int depth);

  ByteChannel& in_;
  std::optional<Token> peeked_;
  std::vector<std::uint8_t> buf_ = std::vector<std::uint8_t>(16384);
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t held_ = 0;
};

const wchar_t* TokName(Tok kind);

}  // namespace datasnap
