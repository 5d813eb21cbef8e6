/*
 * Spells text in pinyin, giving one "initials=full" line for each combination of its characters'
 * readings, up to kMaxSpellLines. Each character is converted to its GBK code, which indexes a
 * table loaded from the module's "charlib" resource. GetSpell builds the shared table on first use
 * and Finalize releases it; a later GetSpell would load it again.
 */
#include "SpellUtils.h"

#include <windows.h>

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/Utf.h"

namespace {

constexpr unsigned kGbkCodePage = 936;

std::unique_ptr<THZSpell>& Holder() {
  static std::unique_ptr<THZSpell> instance;
  return instance;
}

// The view points into the module's resource data, not a copy, so it is valid only while the
// module stays loaded.
std::string_view LoadCharLib() {
  const HMODULE module = base::ThisModule();
  const HRSRC info = FindResourceW(module, L"charlib", L"FILE");
  base::ThrowLastErrorIf(info == nullptr, L"FindResourceW", L"charlib");
  const HGLOBAL data = LoadResource(module, info);
  base::ThrowLastErrorIf(data == nullptr, L"LoadResource", L"charlib");
  const void* bytes = LockResource(data);
  if (!bytes) throw base::Error(L"The pinyin table resource is empty.");
  return {static_cast<const char*>(bytes), SizeofResource(module, info)};
}

// Without a "=", find gives npos and the whole line is parsed; no number gives 0.
int LeadingNumber(const std::wstring& line) {
  return base::StrToIntDef(std::wstring_view(line).substr(0, line.find(L'=')), 0);
}

}  // namespace

// The character 啊 has bytes B0 A1, so its code is 176 * 256 + 161 = 45217. A single-byte character
// has trail 0: "A" gives 65 * 256 = 16640.
int GbkCode(wchar_t c) {
  const std::string bytes = base::WideToCodePage(kGbkCodePage, std::wstring_view(&c, 1));
  if (bytes.empty()) return 0;
  const int lead = static_cast<unsigned char>(bytes[0]);
  const int trail = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
  return lead * 256 + trail;
}

// Only the first and last lines' codes are read, so the table needs one line per code, ascending
// without gaps, for Readings to find a line by subtraction.
THZSpell::THZSpell(std::string_view tableText) {
  FCharacterLibrary.SetText(base::Utf8ToWide(tableText));
  if (FCharacterLibrary.Count() > 0) {
    FFirstHZCode = LeadingNumber(FCharacterLibrary[0]);
    FLastHZCode = LeadingNumber(FCharacterLibrary[FCharacterLibrary.Count() - 1]);
  }
}

THZSpell& THZSpell::GetInstance() {
  auto& instance = Holder();
  if (!instance) instance = std::make_unique<THZSpell>(LoadCharLib());
  return *instance;
}

void THZSpell::FreeInstance() { Holder().reset(); }

std::vector<std::wstring> THZSpell::Readings(int code) const {
  std::vector<std::wstring> readings;
  const int index = code - FFirstHZCode;
  if (code < FFirstHZCode || code > FLastHZCode || index >= FCharacterLibrary.Count()) return readings;
  const std::wstring& line = FCharacterLibrary[index];
  const size_t eq = line.find(L'=');
  if (eq == std::wstring::npos) return readings;
  size_t start = eq + 1;
  while (start < line.size()) {
    size_t comma = line.find(L',', start);
    if (comma == std::wstring::npos) comma = line.size();
    // Empty pieces between commas are skipped; Expand takes front() of each reading and needs it
    // non-empty.
    if (comma > start) readings.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  return readings;
}

TStringList THZSpell::GetSpell(std::wstring_view hz) {
  TStringList result;
  GetInstance().Expand(hz, {}, {}, result);
  return result;
}

// Recurses one character at a time, once per reading: "chong" and "zhong" for a single character
// give "c=chong" and "z=zhong". Empty input gives the line "=".
void THZSpell::Expand(std::wstring_view rest, const std::wstring& initials, const std::wstring& full,
                      TStringList& out) const {
  if (out.Count() >= kMaxSpellLines) return;
  if (rest.empty()) {
    out.Add(initials + L"=" + full);
    return;
  }
  const wchar_t c = rest.front();
  const std::vector<std::wstring> readings = Readings(GbkCode(c));
  // A character without readings, such as a Latin letter or digit, is copied unchanged into both
  // halves.
  if (readings.empty()) {
    Expand(rest.substr(1), initials + c, full + c, out);
    return;
  }
  for (const std::wstring& r : readings) {
    Expand(rest.substr(1), initials + r.front(), full + r, out);
    if (out.Count() >= kMaxSpellLines) return;
  }
}

namespace SpellUtilsUnit {
void Finalize() { THZSpell::FreeInstance(); }
}  // namespace SpellUtilsUnit
