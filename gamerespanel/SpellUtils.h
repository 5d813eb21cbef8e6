#pragma once
// Pinyin spellings of a game name, for the search by full syllables or initials. The readings
// come from the module's "charlib" resource (type "FILE"), generated at build time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/StringList.h"

class THZSpell {
 public:
  // Lines at most: each character multiplies the count by its readings (up to five), so one name
  // could otherwise make millions of lines on the window thread. The first lines are kept.
  static constexpr int kMaxSpellLines = 512;

  THZSpell(const THZSpell&) = delete;
  THZSpell& operator=(const THZSpell&) = delete;

  // Every spelling of hz: one line per combination of readings, initials "=" full spelling,
  // the readings of earlier characters varying slowest. Raises when the table is missing.
  static TStringList GetSpell(std::wstring_view hz);

  // The module's one instance; loads the table on the first call.
  static THZSpell& GetInstance();
  static void FreeInstance();

  // The readings of a GBK code, in table order; empty outside the table or for no reading.
  std::vector<std::wstring> Readings(int code) const;
  int FirstHZCode() const { return FFirstHZCode; }
  int LastHZCode() const { return FLastHZCode; }
  const TStringList& CharacterLibrary() const { return FCharacterLibrary; }

  // Builds a table from the resource's text (exposed so a table can be checked without the module).
  explicit THZSpell(std::string_view tableText);

 private:
  void Expand(std::wstring_view rest, const std::wstring& initials, const std::wstring& full, TStringList& out) const;

  TStringList FCharacterLibrary;
  int FFirstHZCode = 0;
  int FLastHZCode = -1;
};

// The GBK code of one UTF-16 unit (lead byte * 256 + trail byte; trail 0 for one byte), whatever
// the system's ANSI code page.
int GbkCode(wchar_t c);

namespace SpellUtilsUnit {
void Finalize();
}  // namespace SpellUtilsUnit
