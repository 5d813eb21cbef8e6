#pragma once
// Builds the client's messages exactly in the shapes the server's hand-written scanner expects:
// fixed key order, no extra keys, ASCII only (every unit from 0x80 up as \uXXXX).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace datasnap::msg {

void AppendString(std::string& out, std::wstring_view s);
// [count,<bytes>]
void AppendBlock(std::string& out, std::int64_t count, std::string_view bytes);

std::string Connect(const std::vector<std::pair<std::wstring, std::wstring>>& properties);
std::string Prepare(std::wstring_view commandType, std::wstring_view text);
std::string Execute(std::int32_t commandHandle, std::string_view row);
std::string Next(std::int32_t rowHandle, std::int64_t position, std::int32_t commandHandle);
std::string MoreBlob(std::int32_t commandHandle, std::int32_t blobHandle, std::int64_t row,
                     std::int32_t ordinal, bool isOutParam, std::int32_t rowHandle);
std::string ReaderClose(std::int32_t rowHandle, std::int32_t commandHandle);
std::string CommandClose(std::int32_t commandHandle);
std::string Disconnect(std::int32_t connectionHandle);
// The client's answers to the server's requests during an execute.
std::string Data(std::int64_t count, std::string_view bytes);
// The error form has one closing brace only, as the server's reader expects.
std::string Error(std::wstring_view name, int code, std::wstring_view message);

}  // namespace datasnap::msg
