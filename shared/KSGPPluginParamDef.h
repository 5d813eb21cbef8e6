#pragma once
// The records and messages that cross the boundary between the console and its plug-in
// libraries. Each module links its own runtime, so only plain records, handles and blocks that
// the system frees (LocalAlloc/LocalFree) cross it.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {
struct ThemeStyle;
}

// A page asks the console to show another page: wParam is a jump-command block (below), lParam
// a page code (KSGPJumpCommand.h).
constexpr UINT WM_TURN_TO_OTHER_FORM = WM_USER + 50;
static_assert(WM_TURN_TO_OTHER_FORM == 1074);

// Posted by a child page library to its forms on activation; wParam the name the host passed,
// lParam 1 active, 0 inactive.
constexpr UINT WM_INTERNAL_SETACTIVE = 3102;
// Posted by the security-log page library to its form: wParam the host's event code.
constexpr UINT WM_SET_LOG_TYPE = 1025;
// Posted by the home page libraries to their form: lParam a TStringList* of the library's own
// heap, owned by the form once the post succeeded.
constexpr UINT WM_CLIENT_COUNT_CHANGED = 3032;

// What the host hands to a plug-in's Initialize: 20 bytes on the 32-bit target.
#pragma pack(push, 4)
struct TChildWndParams {
  uint32_t Length;  // 20
  HWND ApplicationHandle;
  HWND MainFormHandle;  // where jump commands go
  HWND OwnerHandle;     // the parent window of the plug-in's page
  const ui::ThemeStyle* ThemeStyle;  // the host's style while a custom one is active, else null
};
#pragma pack(pop)
using PChildWndParams = TChildWndParams*;

static_assert(sizeof(void*) == 4, "the plug-in records have 32-bit layouts");
static_assert(offsetof(TChildWndParams, Length) == 0);
static_assert(offsetof(TChildWndParams, ApplicationHandle) == 4);
static_assert(offsetof(TChildWndParams, MainFormHandle) == 8);
static_assert(offsetof(TChildWndParams, OwnerHandle) == 12);
static_assert(offsetof(TChildWndParams, ThemeStyle) == 16);
static_assert(sizeof(TChildWndParams) == 20);

// One child window that a child page library offers: 132 bytes.
constexpr int kDLLPluginNameUnits = 32;
#pragma pack(push, 4)
struct TDLLPlugin {
  uint32_t Length;  // 132
  WCHAR DisplayName[kDLLPluginNameUnits];  // zero-padded; the key of every other export
  WCHAR IconResName[kDLLPluginNameUnits];  // zero-padded
};
// The block CP_GetChildWndList hands out (LocalAlloc by the page, LocalFree by the host):
// 8 + 132 x Count bytes.
struct TDLLPluginList {
  uint32_t Length;  // total size in bytes
  uint32_t Count;
  TDLLPlugin WinList[1];  // Count records
};
#pragma pack(pop)
using PDLLPlugin = TDLLPlugin*;
using PDLLPluginList = TDLLPluginList*;

static_assert(offsetof(TDLLPlugin, Length) == 0);
static_assert(offsetof(TDLLPlugin, DisplayName) == 4);
static_assert(offsetof(TDLLPlugin, IconResName) == 68);
static_assert(sizeof(TDLLPlugin) == 132);
static_assert(offsetof(TDLLPluginList, Length) == 0);
static_assert(offsetof(TDLLPluginList, Count) == 4);
static_assert(offsetof(TDLLPluginList, WinList) == 8);
constexpr size_t DLLPluginListSize(size_t count) { return 8 + sizeof(TDLLPlugin) * count; }
static_assert(DLLPluginListSize(1) == 140);

// The jump command's wParam: a LocalAlloc block holding one zero-terminated UTF-16 command text.
// The receiver answers 1 when it took the block (and freed it with LocalFree); any other answer
// leaves the block with the sender, who frees it.
namespace jump_command {

// A new block for the text; null when memory is short.
inline HLOCAL New(std::wstring_view text) noexcept {
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HLOCAL block = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes);
  if (!block) return nullptr;
  auto* dst = static_cast<wchar_t*>(block);
  for (size_t i = 0; i < text.size(); ++i) dst[i] = text[i];
  return block;
}

// The text of a block, read no further than the block's own size, up to its first zero.
inline std::wstring Read(HLOCAL block) {
  if (!block) return {};
  const size_t units = LocalSize(block) / sizeof(wchar_t);
  const auto* src = static_cast<const wchar_t*>(block);
  size_t n = 0;
  while (n < units && src[n] != L'\0') ++n;
  return std::wstring(src, n);
}

// Sends the command from the receiver's own thread; frees the block when it was not taken.
// True when the receiver took it.
inline bool Send(HWND target, std::wstring_view text, int pageCode) noexcept {
  HLOCAL block = New(text);
  if (!block) return false;
  const LRESULT taken =
      SendMessageW(target, WM_TURN_TO_OTHER_FORM, reinterpret_cast<WPARAM>(block), static_cast<LPARAM>(pageCode));
  if (taken != 1) {
    LocalFree(block);
    return false;
  }
  return true;
}

}  // namespace jump_command
