/*
 * Converts between UTF-8 and UTF-16 by bit arithmetic. Decode() asks SequenceLength() about the
 * bytes at its position and hands good code points to AppendCodePoint(); the one-shot Utf8ToWide()
 * and the stream decoder both run on it and differ in the final flag. Between Feed() calls the
 * stream decoder holds an unfinished tail in pending_, so Finish() must follow the last piece or
 * that tail goes unreported.
 */
#include "base/Utf.h"

#include <cstdint>

namespace base {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
// 0xD83D and 0xDE00.
void AppendCodePoint(std::wstring& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<wchar_t>(cp));
  }
}

// Length of a complete sequence starting at s[i], 0 if it is invalid, -1 if it is cut short.
int SequenceLength(std::string_view s, size_t i, char32_t& cp) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  int len;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a sequence.
    return 0;
  }
  for (int k = 1; k < len; ++k) {
    // Bytes are checked in order, so E4 B8 at the end is cut short (-1), while E4 41 is already
    // invalid (0).
    if (i + k >= s.size()) return -1;
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // min rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Decodes s; returns how many bytes at the end form an incomplete sequence (left undecoded).
size_t Decode(std::string_view s, std::wstring& out, bool final) {
  out.reserve(out.size() + s.size());
  size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    const int len = SequenceLength(s, i, cp);
    if (len > 0) {
      AppendCodePoint(out, cp);
      i += len;
    } else if (len < 0 && !final) {
      return s.size() - i;
    } else {
      out.push_back(kReplacement);
      // Skipping a single byte lets decoding resume at the next one: E4 41 gives U+FFFD and then
      // "A".
      ++i;
    }
  }
  return 0;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
  std::wstring out;
  Decode(utf8, out, true);
  return out;
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string out;
  // Three bytes per unit is the upper bound, since a surrogate pair turns two units into four
  // bytes.
  out.reserve(wide.size() * 3);
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = static_cast<uint16_t>(wide[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() &&
        static_cast<uint16_t>(wide[i + 1]) >= 0xDC00 && static_cast<uint16_t>(wide[i + 1]) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint16_t>(wide[i + 1]) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::wstring Utf8StreamDecoder::Feed(std::string_view piece) {
  pending_.append(piece);
  std::wstring out;
  const size_t keep = Decode(pending_, out, false);
  // At most three bytes stay behind, the longest unfinished start of a four-byte sequence.
  pending_.erase(0, pending_.size() - keep);
  return out;
}

std::wstring Utf8StreamDecoder::Finish() {
  std::wstring out;
  Decode(pending_, out, true);
  pending_.clear();
  return out;
}

}  // namespace base
