/*
 * Translates between stored profile values and the names shown for them, and writes profile
 * choices per client into an ini file. A stored value is tried as a built-in code first and then
 * as the identifier of a custom profile. Assigning checks each client separately and sorts its MAC
 * into one of three result lists. Nothing here keeps state between calls; the pointers answered by
 * the searches point into the caller's vectors and last only as long as those stay unchanged.
 */
#include "GameProfileModel.h"

#include <cmath>

#include "base/Format.h"
#include "base/Text.h"

const TBuiltInProfile kBuiltInProfiles[4] = {
    {L"", L"自适应"}, {L"$LOW$", L"低"}, {L"$MID$", L"中"}, {L"$HIGH$", L"高"}};
const wchar_t* const kDefaultProfileGames[5] = {L"英雄联盟", L"穿越火线", L"魔兽世界", L"剑灵", L"使命召唤OL"};

namespace {
constexpr size_t kMaxCodeLength = 6;

const TBuiltInProfile* FindByCode(const std::wstring& text) {
  const std::wstring t = base::Trim(text);
  // The longest code, $HIGH$, has exactly 6 characters, so a longer text cannot match.
  if (t.size() > kMaxCodeLength) return nullptr;
  for (const auto& p : kBuiltInProfiles)
    if (base::SameText(t, p.code)) return &p;
  return nullptr;
}

bool HasLineBreak(const std::wstring& s) { return s.find_first_of(L"\r\n") != std::wstring::npos; }
bool HasOuterSpace(const std::wstring& s) { return base::Trim(s) != s; }
}  // namespace

std::wstring ProfileCodeToName(const std::wstring& text) {
  const TBuiltInProfile* p = FindByCode(text);
  return p ? p->name : text;
}

std::wstring ProfileNameToCode(const std::wstring& name) {
  for (const auto& p : kBuiltInProfiles)
    if (name == p.name) return p.code;
  return name;
}

bool IsBuiltInProfileCode(const std::wstring& text) { return FindByCode(text) != nullptr; }

std::wstring ShownProfile(const std::wstring& stored, const std::vector<TGameProfile>& profiles) {
  if (const TBuiltInProfile* p = FindByCode(stored)) return p->name;
  // Identifiers are compared exactly, unlike the codes, where case does not matter.
  for (const auto& p : profiles)
    if (p.Id == stored) return p.ShowName;
  return L"";
}

const TGameProfile* FindCustomProfile(const std::vector<TGameProfile>& profiles, const std::wstring& game,
                                      const std::wstring& showName) {
  for (const auto& p : profiles)
    if (base::SameText(p.ShowName, showName) && base::SameText(p.GameName, game)) return &p;
  return nullptr;
}

std::wstring MemoryText(std::int64_t megabytes) {
  if (megabytes == 0) return L"";
  // Scaling by 10 around the rounding keeps one decimal: 7990 MB is 7.803, then 78, then 7.8. %g
  // drops a trailing zero, so 8192 MB gives "8G".
  const double gb = std::round(static_cast<double>(megabytes) / 1024.0 * 10.0) / 10.0;
  return base::Format(L"%gG", gb);
}

bool IsSafeIniSection(const std::wstring& name) {
  return !name.empty() && !HasOuterSpace(name) && !HasLineBreak(name) && name.find(L']') == std::wstring::npos &&
         name.find(L'\0') == std::wstring::npos;
}

bool IsSafeIniKey(const std::wstring& name) {
  return !name.empty() && !HasOuterSpace(name) && !HasLineBreak(name) && name.find(L'=') == std::wstring::npos &&
         name.find(L'\0') == std::wstring::npos && name[0] != L'[' && name[0] != L';';
}

TAssignResult AssignProfile(TCustomIniFile& gameSet, const std::vector<std::wstring>& macs, const std::wstring& game,
                            const std::wstring& value) {
  TAssignResult r;
  for (const auto& mac : macs) {
    if (mac == kZeroMac) {
      r.zeroMacs.push_back(mac);
    } else if (!IsSafeIniSection(mac) || !IsSafeIniKey(game) || HasLineBreak(value)) {
      // Only this MAC is refused; the loop goes on with the rest.
      r.refused.push_back(mac);
    } else {
      gameSet.WriteString(mac, game, value);
      r.written.push_back(mac);
    }
  }
  return r;
}

const TClientShowData* FindClientByName(const std::vector<TClientShowData>& clients, const std::wstring& computer) {
  for (const auto& c : clients)
    if (base::SameText(c.Name, computer)) return &c;
  return nullptr;
}
