#pragma once
// The cafe group id that the suite's installer keeps in the registry.
#include <string>

// HKEY_LOCAL_MACHINE "SOFTWARE\Dravsen" value "GID", read in the 64-bit view; empty when absent.
std::wstring GetGID();
