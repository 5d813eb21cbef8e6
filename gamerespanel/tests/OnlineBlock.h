/*
 * Creates a named 2048-byte mapping and fills it with a counter, a length and ANSI text for a
 * reader under test.
 */
#pragma once
// A shared-memory online-server block written as the suite's local service would.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/Text.h"
#include "base/UniqueHandle.h"

class OnlineBlock {
 public:
  explicit OnlineBlock(const std::wstring& name, DWORD protect = PAGE_READWRITE)
      : handle_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, protect, 0, 2048,
                                   (L"Global\\Orvo_SMM_" + name).c_str())) {
    // Other protections get no view, so Write needs an object made with PAGE_READWRITE.
    if (protect == PAGE_READWRITE && handle_) view_.reset(MapViewOfFile(handle_.get(), FILE_MAP_WRITE, 0, 0, 2048));
  }
  explicit operator bool() const { return static_cast<bool>(handle_); }

  // The length is stored as given and may differ from the text. Text starts at byte 12, which
  // leaves 2048 - 12 = 2036 bytes; longer text is cut.
  void Write(std::int32_t counter, const std::string& ansiText, std::int32_t length) {
    auto* p = static_cast<std::uint8_t*>(view_.get());
    memset(p, 0, 2048);
    memcpy(p, &counter, 4);
    memcpy(p + 8, &length, 4);
    memcpy(p + 12, ansiText.data(), std::min<size_t>(ansiText.size(), 2036));
  }
  void Write(std::int32_t counter, const std::wstring& text) {
    // The length counts ANSI bytes, not wide characters.
    const std::string ansi = base::WideToAnsi(text);
    Write(counter, ansi, static_cast<std::int32_t>(ansi.size()));
  }

 private:
  base::UniqueHandle handle_;
  base::UniqueMapView view_;
};
