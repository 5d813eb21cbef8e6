#pragma once
// Texts of error codes for the operator: the download service's task results, the download
// network's and snapshot engine's own codes, and plain system codes. All share one form for a
// code without a text of its own: the code in parentheses followed by the system's message.
#include <cstdint>
#include <string>

// "(" + code in unsigned decimal + ")" + the system's message for it (default language, at most
// 400 characters, as the system returns it, line break included); nothing after the parenthesis
// when the system has no message.
std::wstring SysErrorText(std::uint32_t code);

// Result codes of the download service's task commands (0xA000F000 + 1..31 have texts).
std::wstring DownloadErrorText(std::uint32_t code);

// Codes of the download network and the snapshot engine (0xE0010000..0xE0010258).
std::wstring KavoNetErrorText(std::uint32_t code);
