#pragma once
// The machine's adapter address through the IP helper.
#include <string>

// The address of the first adapter that has one, in the IP helper's order: 12 upper-case hex
// digits without separators; empty when no adapter has an address.
std::wstring IpHlp_GetAdaptersInfo_GetMac();
