#pragma once
// Readers of the services' replies that the move and profile dialogs take apart: the download
// service's game-disk list and the main service's custom-profile text. Plain C++ without the
// Windows headers.
#include <string>
#include <vector>

#include "base/IniText.h"

// The drive letters of a game-disk list reply ("D,E" or "D:\|E:\" and the like), upper case,
// in reply order, each once.
std::vector<wchar_t> ParseGameDiskList(const std::wstring& reply);

// One custom profile of the main service's profile text (section = identifier).
struct TGameProfile {
  std::wstring Id, GameName, ShowName, TimeStr, ProfileName;
};
std::vector<TGameProfile> ReadGameProfiles(const IniText& profiles);
// "yyyy-mm-dd hh:nn:ss" of a 14-digit time text; empty for any other text.
std::wstring ProfileTimeText(const std::wstring& timeStr);
// The uploading computer: the file name without "-", the time text and ".zip".
std::wstring ProfileComputer(const std::wstring& profileName, const std::wstring& timeStr);
