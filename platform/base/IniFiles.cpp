/*
 * Implements ini access twice over one base class. The base turns integers and booleans into text
 * and back through the virtual ReadString and WriteString, so both kinds of file share those
 * rules. TMemIniFile loads the file into an IniText, and its edits reach the disk only through
 * UpdateFile. TIniFile holds no content and hands each call to the system's profile routines,
 * where a null section, key or value selects listing, deleting or flushing.
 */
#include "base/IniFiles.h"

#include <windows.h>

#include "base/Error.h"
#include "base/Stream.h"
#include "base/Text.h"

int32_t TCustomIniFile::ReadInteger(std::wstring_view section, std::wstring_view ident, int32_t def) {
  // ReadString gets no default of its own; def is applied in StrToIntDef, which covers a missing
  // key and unreadable text alike.
  return base::StrToIntDef(ReadString(section, ident, L""), def);
}

void TCustomIniFile::WriteInteger(std::wstring_view section, std::wstring_view ident, int32_t value) {
  WriteString(section, ident, std::to_wstring(value));
}

bool TCustomIniFile::ReadBool(std::wstring_view section, std::wstring_view ident, bool def) {
  // The default travels as 1 or 0. A stored 2 reads as true, while a word such as "yes" is no
  // number and gives def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(std::wstring_view section, std::wstring_view ident, bool value) {
  WriteString(section, ident, value ? L"1" : L"0");
}

// Lists the keys first and then looks up each one, which costs one read per key. TMemIniFile
// overrides this to copy its lines directly.
void TCustomIniFile::ReadSectionValues(std::wstring_view section, TStringList& values) {
  TStringList keys;
  ReadSection(section, keys);
  values.Clear();
  for (int i = 0; i < keys.Count(); ++i) values.Add(keys[i] + L"=" + ReadString(section, keys[i], L""));
}

bool TCustomIniFile::SectionExists(std::wstring_view section) {
  TStringList keys;
  ReadSection(section, keys);
  // A section that is present but has no keys counts as missing here.
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(std::wstring_view section, std::wstring_view ident) {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(ident) >= 0;
}

// ---- TMemIniFile

TMemIniFile::TMemIniFile(std::wstring fileName) : TCustomIniFile(std::move(fileName)) { LoadValues(); }

TMemIniFile::TMemIniFile(std::wstring fileName, TTextEncoding encoding)
    : TCustomIniFile(std::move(fileName)), encoding_(encoding) {
  // Called in the body, after encoding_ has been set, because loading uses it as the fallback
  // encoding.
  LoadValues();
}

// The old content goes first, so an empty name, a missing file or a folder of that name leaves an
// empty ini and raises no error. A file that exists but cannot be opened or read throws.
void TMemIniFile::LoadValues() {
  text_.Clear();
  if (fileName_.empty()) return;
  const DWORD attributes = GetFileAttributesW(fileName_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  TStringList list;
  list.SetEncoding(encoding_);
  TFileStream file(fileName_, fmOpenRead | fmShareDenyWrite);
  // A file without byte-order mark is read in the encoding chosen for this ini.
  const int64_t size = file.Size();
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size) file.ReadBuffer(bytes.data(), size);
  // encoding_ goes in as the fallback and is passed again by address to take the encoding found,
  // which UpdateFile later writes in.
  list.SetText(DecodeText(bytes, encoding_, &encoding_));
  SetStrings(list);
}

std::wstring TMemIniFile::ReadString(std::wstring_view section, std::wstring_view ident, std::wstring_view def) {
  const IniText::Line* line = text_.FindLine(section, ident);
  // The default is for a missing key only; "key=" is found and gives its empty value.
  return line ? line->value : std::wstring(def);
}

void TMemIniFile::WriteString(std::wstring_view section, std::wstring_view ident, std::wstring_view value) {
  text_.Write(section, ident, value);
}

void TMemIniFile::ReadSection(std::wstring_view section, TStringList& keys) {
  keys.Clear();
  if (const IniText::Section* s = text_.FindSection(section)) {
    for (const auto& line : s->lines) {
      // Lines without "=" are no keys and are left out here, while ReadSectionValues returns them
      // as they stand.
      if (line.hasValue) keys.Add(line.key);
    }
  }
}

void TMemIniFile::ReadSections(TStringList& sections) {
  sections.Clear();
  for (const auto& s : text_.Sections()) sections.Add(s.name);
}

void TMemIniFile::ReadSectionValues(std::wstring_view section, TStringList& values) {
  values.Clear();
  if (const IniText::Section* s = text_.FindSection(section)) {
    for (const auto& line : s->lines) values.Add(line.hasValue ? line.key + L"=" + line.value : line.key);
  }
}

void TMemIniFile::EraseSection(std::wstring_view section) { text_.EraseSection(section); }

void TMemIniFile::DeleteKey(std::wstring_view section, std::wstring_view ident) { text_.DeleteKey(section, ident); }

bool TMemIniFile::ValueExists(std::wstring_view section, std::wstring_view ident) {
  return text_.FindLine(section, ident) != nullptr;
}

// Replaces the whole file with the content in memory, so changes made to the file by others since
// loading are overwritten.
void TMemIniFile::UpdateFile() {
  TStringList list;
  GetStrings(list);
  list.SetEncoding(encoding_);
  list.SaveToFile(fileName_);
}

void TMemIniFile::GetStrings(TStringList& list) const {
  list.Clear();
  for (const auto& line : text_.Lines()) list.Add(line);
}

void TMemIniFile::SetStrings(const TStringList& list) { text_.Parse(list.Items()); }

// Without reload the content stays, and the next UpdateFile writes it to the new name. With
// reload, edits not yet saved are dropped.
void TMemIniFile::Rename(std::wstring fileName, bool reload) {
  fileName_ = std::move(fileName);
  if (reload) LoadValues();
}

// ---- TIniFile

namespace {

// The profile routines cut a result that does not fit and then return the buffer size less one
// (less two for lists of names); grow until the whole result fits.
std::wstring ReadProfile(const std::wstring* section, const std::wstring* key, const std::wstring& def,
                         const std::wstring& file) {
  // A null section asks for all section names and a null key for all keys of a section; both come
  // back as names separated by null characters.
  const bool list = section == nullptr || key == nullptr;
  std::wstring buffer(2048, L'\0');
  for (;;) {
    const DWORD n = GetPrivateProfileStringW(section ? section->c_str() : nullptr, key ? key->c_str() : nullptr,
                                             def.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                             file.c_str());
    // With 2048 characters a cut value returns 2047 and a cut list 2046, so either fails this test
    // and the buffer doubles. A value of exactly 2047 characters looks the same as a cut one and
    // is simply read again.
    if (n + (list ? 2 : 1) < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(buffer.size() * 2, L'\0');
  }
}

// Splits at null characters and skips empty pieces: "a", null, "b", null gives the two names a and
// b. A last name without a null is taken as well.
void SplitNames(const std::wstring& block, TStringList& out) {
  out.Clear();
  size_t i = 0;
  while (i < block.size()) {
    const size_t end = block.find(L'\0', i);
    const size_t stop = end == std::wstring::npos ? block.size() : end;
    if (stop > i) out.Add(std::wstring_view(block).substr(i, stop - i));
    i = stop + 1;
  }
}

}  // namespace

std::wstring TIniFile::ReadString(std::wstring_view section, std::wstring_view ident, std::wstring_view def) {
  // The views need not end in a null character, which the system call requires, hence the copies.
  // The system also strips quotes around a value, which TMemIniFile keeps.
  const std::wstring s(section), k(ident);
  return ReadProfile(&s, &k, std::wstring(def), fileName_);
}

void TIniFile::WriteString(std::wstring_view section, std::wstring_view ident, std::wstring_view value) {
  // An empty value still passes a non-null pointer, so it is stored as empty; a null pointer would
  // delete the key.
  const std::wstring s(section), k(ident), v(value);
  base::ThrowLastErrorIf(!WritePrivateProfileStringW(s.c_str(), k.c_str(), v.c_str(), fileName_.c_str()),
                         L"Write ini file", fileName_);
}

void TIniFile::ReadSection(std::wstring_view section, TStringList& keys) {
  const std::wstring s(section);
  SplitNames(ReadProfile(&s, nullptr, L"", fileName_), keys);
}

void TIniFile::ReadSections(TStringList& sections) {
  SplitNames(ReadProfile(nullptr, nullptr, L"", fileName_), sections);
}

void TIniFile::EraseSection(std::wstring_view section) {
  const std::wstring s(section);
  // A null key makes the routine remove the section with all its keys.
  base::ThrowLastErrorIf(!WritePrivateProfileStringW(s.c_str(), nullptr, nullptr, fileName_.c_str()),
                         L"Erase ini section", fileName_);
}

void TIniFile::DeleteKey(std::wstring_view section, std::wstring_view ident) {
  const std::wstring s(section), k(ident);
  // A null value makes the routine remove the key.
  WritePrivateProfileStringW(s.c_str(), k.c_str(), nullptr, fileName_.c_str());
}

// With all three names null the routine writes no entry and only flushes.
void TIniFile::UpdateFile() { WritePrivateProfileStringW(nullptr, nullptr, nullptr, fileName_.c_str()); }
