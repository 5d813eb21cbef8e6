#pragma once
// The windowless part of the game profiles of client machines: the built-in levels and their
// codes, the custom profiles that client machines uploaded, and the per-client assignments kept
// in "ClientGameSet.ini". Plain C++ without the Windows headers.
#include <cstdint>
#include <string>
#include <vector>

#include "ReplyTexts.h"
#include "base/IniFiles.h"

constexpr const wchar_t* kClientGameSetFile = L"ClientGameSet.ini";
constexpr const wchar_t* kSetMenuFile = L"Setmenu.dat";
constexpr const wchar_t* kZeroMac = L"00-00-00-00-00-00";

struct TBuiltInProfile {
  const wchar_t* code;
  const wchar_t* name;
};
// ("", "自适应"), ("$LOW$", "低"), ("$MID$", "中"), ("$HIGH$", "高").
extern const TBuiltInProfile kBuiltInProfiles[4];
// 英雄联盟, 穿越火线, 魔兽世界, 剑灵, 使命召唤OL.
extern const wchar_t* const kDefaultProfileGames[5];

// A stored text of at most 6 characters (trimmed) that is a built-in code shows as its name;
// other texts pass unchanged.
std::wstring ProfileCodeToName(const std::wstring& text);
// A built-in name is stored as its code; other texts pass unchanged.
std::wstring ProfileNameToCode(const std::wstring& name);
bool IsBuiltInProfileCode(const std::wstring& text);

// What the profile column shows for a stored value: a built-in name, else the custom profile's
// shown name, empty when no profile has that identifier.
std::wstring ShownProfile(const std::wstring& stored, const std::vector<TGameProfile>& profiles);
// The first custom profile of the game with that shown name (both without regard to case).
const TGameProfile* FindCustomProfile(const std::vector<TGameProfile>& profiles, const std::wstring& game,
                                      const std::wstring& showName);

// Memory in MB as gigabytes with one decimal ("7.8G"); empty for 0.
std::wstring MemoryText(std::int64_t megabytes);

// Names that become ini sections or keys. A section name may not hold "]" or a line break; a key
// may not hold "=" or a line break nor begin with "[" or ";". Neither may be empty or carry
// spaces at its ends (the reader trims them). Such a name is refused, never written.
bool IsSafeIniSection(const std::wstring& name);
bool IsSafeIniKey(const std::wstring& name);

// Writes [mac] game = value for every client whose MAC is usable. Clients with the zero MAC are
// left out (answered in zeroMacs); a MAC or game name that cannot be stored safely is refused
// (answered in refused). Answers the MACs written.
struct TAssignResult {
  std::vector<std::wstring> written, zeroMacs, refused;
};
TAssignResult AssignProfile(TCustomIniFile& gameSet, const std::vector<std::wstring>& macs, const std::wstring& game,
                            const std::wstring& value);

// One client machine of the profile dialog.
struct TClientShowData {
  std::wstring Name, IP, Mac, WorkGroupName, Cpu, Gpu, GameProfileSet;
  std::int32_t WorkGroupId = 0;
  std::int32_t Memory = 0;  // MB
};
// The client of that computer name (without regard to case), or null.
const TClientShowData* FindClientByName(const std::vector<TClientShowData>& clients, const std::wstring& computer);
