/*
 * Finds a network adapter's hardware address and writes it as hex text, by fetching the system's
 * adapter list into a growing buffer and taking the first entry with an address.
 */
#include "IPHelperMac.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

std::wstring IpHlp_GetAdaptersInfo_GetMac() {
  ULONG size = 0;
  std::vector<unsigned char> buffer;
  DWORD rc = ERROR_BUFFER_OVERFLOW;
  // The list may grow between the size query and the read: ask again a few times.
  for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
    // The first pass offers room for one adapter. When that is too small, the call stores the
    // needed size in size and the next pass allocates it; any other result ends the loop.
    buffer.resize(size ? size : sizeof(IP_ADAPTER_INFO));
    size = static_cast<ULONG>(buffer.size());
    rc = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
  }
  if (rc != ERROR_SUCCESS) return {};
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  for (auto* a = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()); a; a = a->Next) {
    if (a->AddressLength == 0) continue;
    std::wstring mac;
    for (UINT i = 0; i < a->AddressLength && i < MAX_ADAPTER_ADDRESS_LENGTH; ++i) {
      // High digit first, so the byte 0x0A becomes "0A" and each byte keeps two digits.
      mac += kHex[a->Address[i] >> 4];
      mac += kHex[a->Address[i] & 0x0F];
    }
    return mac;
  }
  return {};
}
