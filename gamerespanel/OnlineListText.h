#pragma once
// The online-server block that a local service publishes in shared memory, read as plain bytes:
// no windows.h here, so the reader of this outside input also builds natively for fuzzing.
//
// Layout of the 2048-byte view: i32 change counter at 0, i32 at 4 (unused), i32 text length at
// 8, the text (ANSI code page) from 12.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace onlinelist {

constexpr std::size_t kViewSize = 2048;
constexpr std::size_t kTextOffset = 12;
constexpr std::size_t kMaxTextLength = kViewSize - kTextOffset;  // 2036

struct Block {
  std::int32_t counter = 0;
  // The text bytes; a length beyond what the view holds is clamped, a negative one gives none.
  std::string_view text;
};

// view must hold viewSize bytes; a view shorter than the header gives counter 0 and no text.
Block ReadBlock(const std::uint8_t* view, std::size_t viewSize);

// The addresses of the text's lines ("name=addr,addr ..."): the part after the first "=" split at
// commas and blanks, a double-quoted part keeping both; sorted, each address once (case ignored).
std::vector<std::wstring> ParseAddresses(std::wstring_view text);

// Case-insensitive (ASCII) membership test on a list from ParseAddresses.
bool ContainsAddress(const std::vector<std::wstring>& sorted, std::wstring_view address);

}  // namespace onlinelist
