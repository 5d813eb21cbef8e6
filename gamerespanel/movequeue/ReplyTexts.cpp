/*
 * Takes apart texts received from the services: a list of drive letters, the sections of a profile
 * text, a time and an uploaded file's name. The functions share no state, and input that does not
 * fit gives an empty or unshortened result instead of an error.
 */
#include "ReplyTexts.h"

#include <algorithm>
#include <cwctype>

#include "base/Format.h"
#include "base/Text.h"

std::vector<wchar_t> ParseGameDiskList(const std::wstring& reply) {
  std::vector<wchar_t> letters;
  std::wstring item;
  auto flush = [&] {
    const std::wstring t = base::Trim(item);
    // Cleared before the checks, so a rejected item cannot run into the next one.
    item.clear();
    // An item is a drive letter, alone or followed by ":" or ":\".
    const bool letter = !t.empty() && ((t[0] >= L'A' && t[0] <= L'Z') || (t[0] >= L'a' && t[0] <= L'z'));
    if (!letter || t.size() > 3) return;
    if (t.size() >= 2 && t[1] != L':') return;
    if (t.size() == 3 && t[2] != L'\\') return;
    const wchar_t upper = static_cast<wchar_t>(std::towupper(t[0]));
    if (std::find(letters.begin(), letters.end(), upper) == letters.end()) letters.push_back(upper);
  };
  for (wchar_t c : reply) {
    if (c == L',' || c == L';' || c == L'|' || c == L'\r' || c == L'\n' || c == L' ') flush();
    else item += c;
  }
  // The last item has no separator after it and needs its own flush.
  flush();
  return letters;
}

std::vector<TGameProfile> ReadGameProfiles(const IniText& profiles) {
  std::vector<TGameProfile> out;
  for (const auto& section : profiles.Sections()) {
    auto value = [&](const wchar_t* key) {
      const IniText::Line* line = profiles.FindLine(section.name, key);
      return line ? line->value : std::wstring();
    };
    out.push_back({section.name, value(L"GameName"), value(L"ShowName"), value(L"TimeStr"), value(L"ProfileName")});
  }
  return out;
}

std::wstring ProfileTimeText(const std::wstring& t) {
  // Only the length is checked; the characters are cut out as they are.
  if (t.size() != 14) return L"";
  return base::Format(L"%s-%s-%s %s:%s:%s", t.substr(0, 4), t.substr(4, 2), t.substr(6, 2), t.substr(8, 2),
                      t.substr(10, 2), t.substr(12, 2));
}

std::wstring ProfileComputer(const std::wstring& profileName, const std::wstring& timeStr) {
  std::wstring name = profileName;
  // Only the end of the name is compared, so "KF-001-20261201093005.zip" keeps its inner hyphen
  // and gives "KF-001".
  const std::wstring tail = L"-" + timeStr + L".zip";
  if (name.size() >= tail.size() && base::SameText(name.substr(name.size() - tail.size()), tail))
    return name.substr(0, name.size() - tail.size());
  if (name.size() >= 4 && base::SameText(name.substr(name.size() - 4), L".zip")) name.resize(name.size() - 4);
  return name;
}
