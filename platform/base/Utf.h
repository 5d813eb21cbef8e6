#pragma once
// UTF-8 <-> UTF-16 without the Windows API, so wire codecs that use it build natively too.
// Invalid input (bad UTF-8 sequences, lone surrogates) becomes U+FFFD; nothing is dropped silently.
#include <string>
#include <string_view>

namespace base {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// Decodes UTF-8 that arrives in pieces: a sequence cut at the end of one piece is completed
// by the next, never decoded as if it were whole.
class Utf8StreamDecoder {
 public:
  std::wstring Feed(std::string_view piece);
  // Whatever is still pending is an incomplete sequence: it becomes U+FFFD.
  std::wstring Finish();

 private:
  std::string pending_;
};

}  // namespace base
