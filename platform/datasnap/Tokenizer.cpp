/*
 * Turns a byte stream into tokens with at most one token of lookahead, and reads counted binary
 * blocks from the same buffer. Bytes go from the channel into buf_, through PeekByte and GetByte
 * into Scan, and from there to Next and Peek, on which the Expect methods and TryConsume build.
 * ReadBlock leaves the token path after the '[', so no token may have been scanned beyond it.
 * Strings and blocks are charged to one total, which BeginReply sets back to zero.
 */
#include "Tokenizer.h"

#include <algorithm>

#include "DsError.h"

namespace datasnap {

// Read may return less than asked: 13 bytes from a channel that gives 3 at a time take five calls.
// The loop relies on Read to throw at the end of input, as a result of 0 would repeat forever.
void ReadExact(ByteChannel& channel, std::uint8_t* buf, std::size_t size) {
  while (size > 0) {
    const std::size_t n = channel.Read(buf, size);
    buf += n;
    size -= n;
  }
}

const wchar_t* TokName(Tok kind) {
  switch (kind) {
    case Tok::LBrace: return L"'{'";
    case Tok::RBrace: return L"'}'";
    case Tok::LBracket: return L"'['";
    case Tok::RBracket: return L"']'";
    case Tok::Colon: return L"':'";
    case Tok::Comma: return L"','";
    case Tok::String: return L"a string";
    case Tok::Number: return L"a number";
    case Tok::True: return L"true";
    case Tok::False: return L"false";
    case Tok::Null: return L"null";
  }
  return L"?";
}

namespace {
// Being noreturn lets functions such as ExpectBoolean end in this call without a return value.
[[noreturn]] void Malformed(const std::wstring& what) {
  throw ProtocolError(L"Malformed reply from the server: " + what + L".");
}
}  // namespace

std::uint8_t Tokenizer::PeekByte() {
  if (pos_ == end_) {
    pos_ = 0;
    end_ = in_.Read(buf_.data(), buf_.size());
  }
  return buf_[pos_];
}

std::uint8_t Tokenizer::GetByte() {
  const std::uint8_t b = PeekByte();
  ++pos_;
  return b;
}

// Runs before a token, not after it, so the closing brace of a reply is returned without waiting
// for bytes that may not come.
void Tokenizer::SkipSpace() {
  for (;;) {
    const std::uint8_t b = PeekByte();
    if (b != ' ' && b != '\t' && b != '\r' && b != '\n') return;
    ++pos_;
  }
}

void Tokenizer::Reset() {
  peeked_.reset();
  pos_ = end_ = 0;
}

void Tokenizer::Charge(std::size_t n) {
  // Comparing with the room left avoids a sum that could wrap; held_ never exceeds kMaxHeld, so
  // the subtraction cannot either. A refused charge is not counted.
  if (n > kMaxHeld - held_)
    throw ProtocolError(L"The server's reply is too large (more than " + std::to_wstring(kMaxHeld >> 20) + L" MiB).");
  held_ += n;
}

Token Tokenizer::Next() {
  if (peeked_) {
    Token t = std::move(*peeked_);
    // Moving out of the optional leaves it engaged, so it must be reset or the emptied token would
    // be returned again.
    peeked_.reset();
    return t;
  }
  return Scan();
}

// The reference holds only until the token is consumed or Reset is called.
const Token& Tokenizer::Peek() {
  if (!peeked_) peeked_ = Scan();
  return *peeked_;
}

Token Tokenizer::Scan() {
  SkipSpace();
  const std::uint8_t b = GetByte();
  Token t;
  switch (b) {
    case '{': t.kind = Tok::LBrace; break;
    case '}': t.kind = Tok::RBrace; break;
    case '[': t.kind = Tok::LBracket; break;
    case ']': t.kind = Tok::RBracket; break;
    case ':': t.kind = Tok::Colon; break;
    case ',': t.kind = Tok::Comma; break;
    case '"':
      t.kind = Tok::String;
      t.text = ScanString();
      break;
    case 't': ScanLiteral("rue"); t.kind = Tok::True; break;
    case 'f': ScanLiteral("alse"); t.kind = Tok::False; break;
    case 'n': ScanLiteral("ull"); t.kind = Tok::Null; break;
    default:
      // Only integers are numbers here: "1.5" gives the number 1, and the next scan fails on the
      // '.' as byte 46.
      if (b == '-' || (b >= '0' && b <= '9')) {
        t.kind = Tok::Number;
        t.number = ScanNumber(b);
        break;
      }
      Malformed(L"unexpected byte " + std::to_wstring(b));
  }
  return t;
}

void Tokenizer::ScanLiteral(std::string_view rest) {
  for (char c : rest)
    if (GetByte() != static_cast<std::uint8_t>(c)) Malformed(L"bad literal");
}

std::int64_t Tokenizer::ScanNumber(std::uint8_t first) {
  const bool negative = first == '-';
  std::uint8_t b = negative ? GetByte() : first;
  if (b < '0' || b > '9') Malformed(L"bad number");
  std::uint64_t value = 0;
  const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 63) - 1;
  for (;;) {
    const std::uint64_t digit = b - '0';
    // Tests value * 10 + digit > limit without overflowing. At 922337203685477580 a further 7
    // passes for a positive number and an 8 fails, while a negative one may still take the 8,
    // which gives INT64_MIN.
    if (value > (limit - digit) / 10) Malformed(L"number out of range");
    value = value * 10 + digit;
    // The end of a number shows only in the byte after it, so this may wait for more input. That
    // byte stays in the buffer for the next scan.
    const std::uint8_t next = PeekByte();
    if (next < '0' || next > '9') break;
    b = GetByte();
  }
  // Negating as unsigned also works for 2^63, which has no positive int64_t form.
  return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

std::wstring Tokenizer::ScanString() {
  std::wstring s;
  for (;;) {
    // Checked before each further unit, so a string that never closes stops at the limit instead
    // of growing.
    if (s.size() >= kMaxString) Malformed(L"string too long");
    const std::uint8_t b = GetByte();
    if (b == '"') {
      Charge(s.size() * sizeof(wchar_t));
      return s;
    }
    if (b != '\\') {
      // Each raw byte is the UTF-16 code unit of the same value.
      s.push_back(static_cast<wchar_t>(b));
      continue;
    }
    const std::uint8_t e = GetByte();
    switch (e) {
      case '"': s.push_back(L'"'); break;
      case '\\': s.push_back(L'\\'); break;
      case '/': s.push_back(L'/'); break;
      case 'b': s.push_back(L'\b'); break;
      case 'f': s.push_back(L'\f'); break;
      case 'n': s.push_back(L'\n'); break;
      case 'r': s.push_back(L'\r'); break;
      case 't': s.push_back(L'\t'); break;
      // Four hex digits shift in from the left: 20AC goes 2, 20, 20A, 20AC. A character outside
      // the BMP comes as two escapes, and each adds its own surrogate unit.
      case 'u': {
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
          const std::uint8_t h = GetByte();
          unit <<= 4;
          if (h >= '0' && h <= '9') unit |= h - '0';
          else if (h >= 'a' && h <= 'f') unit |= h - 'a' + 10;
          else if (h >= 'A' && h <= 'F') unit |= h - 'A' + 10;
          else Malformed(L"bad \\u escape");
        }
        s.push_back(static_cast<wchar_t>(unit));
        break;
      }
      default: Malformed(L"bad escape");
    }
  }
}

void Tokenizer::Expect(Tok kind) {
  const Token t = Next();
  if (t.kind != kind) Malformed(std::wstring(L"expected ") + TokName(kind) + L", got " + TokName(t.kind));
}

bool Tokenizer::TryConsume(Tok kind) {
  // A token of another kind stays in peeked_ for the next call.
  if (Peek().kind != kind) return false;
  peeked_.reset();
  return true;
}

std::wstring Tokenizer::ExpectString() {
  Token t = Next();
  if (t.kind != Tok::String) Malformed(std::wstring(L"expected a string, got ") + TokName(t.kind));
  return std::move(t.text);
}

std::int64_t Tokenizer::ExpectNumber() {
  const Token t = Next();
  if (t.kind != Tok::Number) Malformed(std::wstring(L"expected a number, got ") + TokName(t.kind));
  return t.number;
}

std::int32_t Tokenizer::ExpectInt32() {
  const std::int64_t n = ExpectNumber();
  if (n < INT32_MIN || n > INT32_MAX) Malformed(L"number out of range");
  return static_cast<std::int32_t>(n);
}

bool Tokenizer::ExpectBoolean() {
  const Token t = Next();
  if (t.kind == Tok::True) return true;
  if (t.kind == Tok::False) return false;
  Malformed(std::wstring(L"expected a boolean, got ") + TokName(t.kind));
}

// The match is exact and takes the very next token, so callers must ask for keys in the order in
// which they arrive.
void Tokenizer::ExpectKey(std::wstring_view key) {
  const std::wstring got = ExpectString();
  if (got != key) Malformed(L"expected key \"" + std::wstring(key) + L"\", got \"" + got + L"\"");
  Expect(Tok::Colon);
}

Block Tokenizer::ReadBlock() {
  Expect(Tok::LBracket);
  // A token scanned past the '[' would have swallowed part of the block.
  if (peeked_) Malformed(L"bad binary block");
  SkipSpace();
  const std::uint8_t first = GetByte();
  if (first != '-' && (first < '0' || first > '9')) Malformed(L"binary block without a count");
  Block block;
  block.count = ScanNumber(first);
  // The count may be padded with spaces before the comma.
  while (PeekByte() == ' ') ++pos_;
  // Only the sign marks the last chunk; the magnitude is still the byte count, so -2 means two
  // bytes. Unsigned negation keeps INT64_MIN defined, and the limit below then rejects it.
  const std::uint64_t size = block.count < 0 ? 0 - static_cast<std::uint64_t>(block.count)
                                             : static_cast<std::uint64_t>(block.count);
  if (size > kMaxBlock) Malformed(L"binary block of " + std::to_wstring(size) + L" bytes is too large");
  const std::uint8_t sep = GetByte();
  if (size == 0) {
    // Both "[0]" and "[0,]" occur.
    if (sep == ']') return block;
    if (sep != ',') Malformed(L"bad binary block");
    Expect(Tok::RBracket);
    return block;
  }
  if (sep != ',') Malformed(L"bad binary block");
  // Charged before the resize, so a reply over its total fails without allocating the block.
  Charge(static_cast<std::size_t>(size));
  block.bytes.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < size) {
    // Buffered bytes are used up first: with 10000 of 40000 bytes in buf_, those are copied and
    // the other 30000 are read directly. The direct read asks for no more than the block still
    // lacks, so the closing bracket is left for the tokenizer.
    if (pos_ == end_) {
      // Large blocks go straight into their buffer.
      done += in_.Read(reinterpret_cast<std::uint8_t*>(block.bytes.data()) + done, size - done);
      continue;
    }
    const std::size_t n = std::min<std::size_t>(end_ - pos_, size - done);
    std::copy_n(buf_.data() + pos_, n, block.bytes.data() + done);
    pos_ += n;
    done += n;
  }
  Expect(Tok::RBracket);
  return block;
}

void Tokenizer::SkipValue() { SkipValueAt(Next(), 0); }

// first is already consumed, and depth is 0 for the outermost value; values down to depth
// kMaxDepth pass. Skipped strings still count towards the reply's total.
void Tokenizer::SkipValueAt(const Token& first, int depth) {
  if (depth > kMaxDepth) Malformed(L"nesting too deep");
  switch (first.kind) {
    case Tok::String: case Tok::Number: case Tok::True: case Tok::False: case Tok::Null:
      return;
    case Tok::LBracket:
      // The empty array is settled before the loop, so after a comma a value must follow and
      // "[1,]" fails.
      if (TryConsume(Tok::RBracket)) return;
      for (;;) {
        SkipValueAt(Next(), depth + 1);
        if (TryConsume(Tok::RBracket)) return;
        Expect(Tok::Comma);
      }
    case Tok::LBrace:
      if (TryConsume(Tok::RBrace)) return;
      for (;;) {
        ExpectString();
        Expect(Tok::Colon);
        SkipValueAt(Next(), depth + 1);
        if (TryConsume(Tok::RBrace)) return;
        Expect(Tok::Comma);
      }
    default:
      Malformed(std::wstring(L"unexpected ") + TokName(first.kind));
  }
}

}  // namespace datasnap
