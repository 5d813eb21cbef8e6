/*
 * Turns numeric error codes into display text. Download codes are looked up by position in a dense
 * table, KavoNet codes by binary search in a sparse sorted one, and what neither table knows falls
 * through to the Windows system message. Texts come back as new strings that the caller owns.
 */
#include "ErrorTexts.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

#include "base/Format.h"

namespace {

// This value itself has no text; the table starts at the next code.
constexpr std::uint32_t kDownloadBase = 0xA000F000u;

// The order is the lookup: the entry at index i belongs to code kDownloadBase + 1 + i. Inserting
// or removing an entry in the middle shifts the text of every code after it, so new ones go at the
// end.
constexpr const wchar_t* kDownloadTexts[] = {
    L"UNKNOWN_ERROR",      L"NODE_UNREACHABLE",      L"ROOTER_UNREACHABLE",   L"TRACKER_UNREACHABLE",
    L"PUBLISHER_UNREACHABLE", L"CUSTOMER_UNREACHABLE", L"NODE_NOT_FOUND",     L"ROOTER_NOT_FOUND",
    L"TRACKER_NOT_FOUND",  L"PUBLISHER_NOT_FOUND",   L"CUSTOMER_NOT_FOUND",   L"RES_ID_NOT_FOUND",
    L"FILE_ID_NOT_FOUND",  L"SEGMENT_NOT_FOUND",     L"快照或文件系统损坏",   L"BAD_FILE_SNAPSHOT",
    L"BAD_SEGMENT_CRC32",  L"SEGMENT_NOT_READY",     L"RES_OUT_OF_DATE",      L"BANDWIDTH_LIMIT",
    L"RES_SNPSHOT_DIRTY",  L"BAD_NODE_TYPE",         L"BAD_NODE_ATTRIB",      L"INVALID_HOST_TIME",
    L"OUT_OF_SERVE_LIST",  L"BAD_FILE_TYPE",         L"FILE_TYPE_NOT_MATCHES", L"FILE_BLOCK_NOT_FOUND",
    L"DISK_BUSY",          L"SYSTEM_BUSY",           L"REQUEST_ABORTED",
};
// Catches a dropped or added entry at compile time, though not two that were swapped.
static_assert(std::size(kDownloadTexts) == 31);

// Both bounds are inclusive. Raise the upper one when a higher code is added to the table, or the
// search will never be reached for it.
constexpr std::uint32_t kKavoNetFirst = 0xE0010000u;
constexpr std::uint32_t kKavoNetLast = 0xE0010258u;

// The text points to a string literal, so entries own nothing and the table can be constexpr.
struct CodeText {
  std::uint32_t code;
  const wchar_t* text;
};

// Sorted by code.
constexpr CodeText kKavoNetTexts[] = {
    {0xE0010001, L"KVN_ERROR_ERROR"},
    {0xE0010003, L"解包失败 ERROR_UNPACK_FAILURE"},
    {0xE0010064, L"请求退出 KVN_ERROR_REQUEST_ABORTED"},
    {0xE0010065, L"系统时间不正确 KVN_ERROR_INVALID_HOST_TIME"},
    {0xE0010066, L"错误的集群 KVN_ERROR_INVALID_CLUSTER"},
    {0xE0010067, L"错误的TRACKER KVN_ERROR_INVALID_TRACKER_TAG"},
    {0xE0010068, L"超出服务列表 KVN_ERROR_OUT_OF_SERVE_LIST"},
    {0xE0010069, L"服务未准备好 KVN_ERROR_SERVICE_NOT_READY"},
    {0xE001006A, L"Agent不存在 KVN_ERROR_AGENT_NOT_EXIST"},
    {0xE001006C, L"系统繁忙 KVN_ERROR_SYSTEM_BUSY"},
    {0xE001006D, L"磁盘繁忙 KVN_ERROR_DISK_BUSY"},
    {0xE001006E, L"网络繁忙 KVN_ERROR_NETWORK_BUSY"},
    {0xE00100C8, L"无法连接节点服务器 请尝试检查网络后重启资源更新服务KVN_ERROR_NODE_UNREACHABLE"},
    {0xE00100C9, L"无法连接ROOTER服务器 请尝试检查网络后重启资源更新服务 KVN_ERROR_ROOTER_UNREACHABLE"},
    {0xE00100CA, L"无法连接TRACKER服务器 请尝试检查网络后重启资源更新服务KVN_ERROR_TRACKER_UNREACHABLE"},
    {0xE00100CB, L"无法连接PUBLISHER服务器 请尝试检查网络后重启资源更新服务KVN_ERROR_PUBLISHER_UNREACHABLE"},
    {0xE00100CC, L"无法连接MIRROR服务器 请尝试检查网络后重启资源更新服务KVN_ERROR_MIRROR_UNREACHABLE"},
    {0xE00100CD, L"无法连接FLOWKEEP服务器 请尝试检查网络后重启资源更新服务KVN_ERROR_FLOWKEEP_UNREACHABLE"},
    {0xE00100CE, L"无法连接GUEST服务器 请尝试检查网络后重启资源更新服务KVN_ERROR_GUEST_UNREACHABLE"},
    {0xE001012C, L"未找到NODE服务器 请检查网络(DNS) KVN_ERROR_NODE_NOT_FOUND"},
    {0xE001012D, L"未找到ROOTER服务器 请检查网络(DNS) KVN_ERROR_ROOTER_NOT_FOUND"},
    {0xE001012E, L"未找到TRACKER服务器 请检查网络(DNS) KVN_ERROR_TRACKER_NOT_FOUND"},
    {0xE001012F, L"未找到PUBLISHER服务器 请检查网络(DNS) KVN_ERROR_PUBLISHER_NOT_FOUND"},
    {0xE0010130, L"未找到MIRROR服务器 请检查网络(DNS) KVN_ERROR_MIRROR_NOT_FOUND"},
    {0xE0010131, L"未找到FLOWKEEP服务器 请检查网络(DNS) KVN_ERROR_FLOWKEEP_NOT_FOUND"},
    {0xE0010132, L"未找到GUEST服务器 请检查网络(DNS) KVN_ERROR_GUEST_NOT_FOUND"},
    {0xE0010190, L"资源未找到 KVN_ERROR_RES_NOT_FOUND"},
    {0xE0010191, L"文件未找到 KVN_ERROR_FILE_NOT_FOUND"},
    {0xE0010192, L"分片未找到 KVN_ERROR_SEGMENT_NOT_FOUND"},
    {0xE0010193, L" KVN_ERROR_END_OF_FILE"},
    {0xE0010194, L"资源已过期 KVN_ERROR_RES_OUT_OF_DATE"},
    {0xE0010195, L"文件已过期 KVN_ERROR_FILE_OUT_OF_DATE"},
    {0xE0010196, L"资源未同步 KVN_ERROR_RES_NOT_SYNCED"},
    {0xE0010197, L"文件未同步 KVN_ERROR_FILE_NOT_SYNCED"},
    {0xE0010198, L"分片未同步 KVN_ERROR_SEGMENT_NOT_SYNCED"},
    {0xE00101F4, L"节点服务器类型错误 KVN_ERROR_BAD_NODE_TYPE"},
    {0xE00101F5, L"节点服务器属性错误 KVN_ERROR_BAD_NODE_ATTR"},
    {0xE00101F6, L"资源快照损坏 请尝试修复更新 KVN_ERROR_BAD_RES_SNAPSHOT"},
    {0xE00101F7, L"文件快照损坏 请尝试修复更新 KVN_ERROR_BAD_FILE_SNAPSHOT"},
    {0xE00101F8, L"CRC效验失败 KVN_ERROR_BAD_CRC32_CHKSUM"},
    {0xE00101F9, L"信息熵效验失败 KVN_ERROR_BAD_ENTROPY_CHKSUM"},
    {0xE0010258, L"网络连接不稳定 KVN_ERROR_INFERIOR_CONNECTION"},
};

// Eight upper-case hex digits, padded with zeros: 0xA000F000 ends in A000F000.
std::wstring UndefinedCodeText(std::uint32_t code) { return base::Format(L"UnDefine Error Code:%.8X", code); }

}  // namespace

// The decimal code always comes first, so a code without a system message still gives something
// readable: FormatMessageW returns 0 and only the number in brackets remains.
std::wstring SysErrorText(std::uint32_t code) {
  constexpr DWORD kMaxChars = 400;
  wchar_t buffer[kMaxChars + 1] = {};
  // Inserts are ignored because no arguments are passed; a message with placeholders such as %1
  // would otherwise have nothing to fill them. The language is left to the system's own search
  // order.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                 buffer, kMaxChars, nullptr);
  return L"(" + std::to_wstring(code) + L")" + std::wstring(buffer, n);
}

std::wstring DownloadErrorText(std::uint32_t code) {
  if (code == kDownloadBase) return UndefinedCodeText(code);
  // The greater-than test comes first so that the unsigned subtraction cannot wrap. Code
  // 0xA000F001 has offset 1 and takes entry 0, 0xA000F01F has offset 31 and takes the last entry,
  // and 0xA000F020 goes to the system text.
  if (code > kDownloadBase && code - kDownloadBase <= std::size(kDownloadTexts)) {
    return kDownloadTexts[code - kDownloadBase - 1];
  }
  return SysErrorText(code);
}

std::wstring KavoNetErrorText(std::uint32_t code) {
  try {
    if (code >= kKavoNetFirst && code <= kKavoNetLast) {
      const auto* end = std::end(kKavoNetTexts);
      // lower_bound gives the first entry not below the code, which need not be the code itself:
      // 0xE0010002 lands on 0xE0010003, fails the equality test and gets the system text. The
      // search depends on the table staying sorted.
      const auto* it = std::lower_bound(std::begin(kKavoNetTexts), end, code,
                                        [](const CodeText& e, std::uint32_t c) { return e.code < c; });
      if (it != end && it->code == code) return it->text;
    }
    return SysErrorText(code);
  } catch (...) {
    // An exception while the text is being built, such as a failed allocation, is answered with
    // the plain hex form instead of reaching the caller from here.
    return UndefinedCodeText(code);
  }
}
