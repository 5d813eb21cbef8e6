/*
 * Tests two ini classes: TMemIniFile, which works on lines in memory until UpdateFile(), and
 * TIniFile, which goes through the system. Tests that need files write exact bytes into a TempDir,
 * open the ini on them and compare what is read, or the bytes written back. Others give
 * TMemIniFile an empty name and fill it by SetStrings() or the Write methods.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/IniFiles.h"
#include "base/Stream.h"

namespace {

using Lines = std::vector<std::wstring>;

// Owns one scratch directory per instance. The destructor deletes the files directly inside it but
// not subdirectories, so tests must not create any.
class TempDir {
 public:
  TempDir() {
    wchar_t buffer[MAX_PATH];
    GetTempPathW(MAX_PATH, buffer);
    // Process id and counter make the name unique between runs and within one; the closing
    // backslash lets File() simply append a name.
    path_ = std::wstring(buffer) + L"initest_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(counter_++) + L"\\";
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempDir() {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((path_ + L"*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        // The search also returns "." and "..", on which DeleteFileW just fails.
        DeleteFileW((path_ + data.cFileName).c_str());
      } while (FindNextFileW(h, &data));
      // An open search can keep the directory from being removed, so it is closed before
      // RemoveDirectoryW.
      FindClose(h);
    }
    RemoveDirectoryW(path_.c_str());
  }
  std::wstring File(const wchar_t* name) const { return path_ + name; }

 private:
  static inline int counter_ = 0;
  std::wstring path_;
};

// Writes the bytes without any text conversion, so a test decides the encoding. The stream closes
// on return, before an ini object opens the file.
void WriteBytes(const std::wstring& file, std::string_view bytes) {
  TFileStream f(file, fmCreate);
  f.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::string ReadBytes(const std::wstring& file) {
  TMemoryStream m;
  m.LoadFromFile(file);
  return std::string(m.Bytes().begin(), m.Bytes().end());
}

TEST(MemIniFile, ReadsSettingsWithDefaults) {
  TempDir dir;
  const std::wstring file = dir.File(L"MenuChk.ini");
  WriteBytes(file, "[System]\r\n cmdsendmode = 0 \r\n[menuchk]\r\nClickTotal=0\r\n");
  TMemIniFile ini(file);
  // Section and key names ignore case, and the blanks around the key and value in the file are
  // dropped.
  EXPECT_EQ(ini.ReadInteger(L"system", L"cmdsendmode", 1), 0);
  EXPECT_FALSE(ini.ReadBool(L"Menuchk", L"ClickTotal", true));
  EXPECT_EQ(ini.ReadString(L"SYSTEM", L"CMDSENDMODE", L"x"), L"0");
  EXPECT_EQ(ini.ReadString(L"system", L"missing", L"dflt"), L"dflt");

  // A file that does not exist raises nothing; reads return their defaults.
  TMemIniFile none(dir.File(L"absent.ini"));
  EXPECT_EQ(none.ReadInteger(L"system", L"cmdsendmode", 1), 1);
  EXPECT_TRUE(none.ReadBool(L"Menuchk", L"ClickTotal", true));
}

TEST(MemIniFile, IntegerAndBoolValues) {
  // Text that is no integer, or does not fit in 32 bits like 99999999999, gives the default. As a
  // boolean a nonzero number is true, so -5 is true under either default.
  struct Case {
    const wchar_t* value;
    int32_t asInt;  // default 7
    bool asBoolDefaultTrue;
    bool asBoolDefaultFalse;
  } cases[] = {
      {L"0", 0, false, false},   {L"1", 1, true, true},     {L"-5", -5, true, true},
      {L"0x1F", 31, true, true}, {L"$10", 16, true, true},  {L"abc", 7, true, false},
      {L"", 7, true, false},     {L"1.5", 7, true, false},  {L"99999999999", 7, true, false},
  };
  for (const auto& c : cases) {
    TMemIniFile ini(L"");
    ini.WriteString(L"s", L"k", c.value);
    EXPECT_EQ(ini.ReadInteger(L"s", L"k", 7), c.asInt) << c.value;
    EXPECT_EQ(ini.ReadBool(L"s", L"k", true), c.asBoolDefaultTrue) << c.value;
    EXPECT_EQ(ini.ReadBool(L"s", L"k", false), c.asBoolDefaultFalse) << c.value;
  }
  TMemIniFile ini(L"");
  ini.WriteBool(L"s", L"b", true);
  ini.WriteInteger(L"s", L"i", -3);
  // Booleans are stored as numbers: true is written as "1".
  EXPECT_EQ(ini.ReadString(L"s", L"b", L""), L"1");
  EXPECT_EQ(ini.ReadString(L"s", L"i", L""), L"-3");
}

TEST(MemIniFile, ParsesAsThePlatform) {
  TStringList lines;
  // The lines cover a key before the first section, blanks around names, a line without "=", an
  // empty value, a second "=" in a value, and a section that comes twice in different case.
  lines.SetText(
      L"orphan=dropped\r\n"
      L"; comment\r\n"
      L"[ LOCALDISKSET ]\r\n"
      L"  D  =  0,\"1,2\",x  \r\n"
      L"\r\n"
      L"bare line\r\n"
      L"E=\r\n"
      L"[Other]\r\n"
      L"k=v=w\r\n"
      L"[localdiskset]\r\n"
      L"F=9\r\n");
  TMemIniFile ini(L"");
  ini.SetStrings(lines);

  TStringList sections;
  ini.ReadSections(sections);
  // The repeated section is merged into the first, whose spelling is kept; its key F joins D and
  // E.
  EXPECT_EQ(sections.Items(), (Lines{L"LOCALDISKSET", L"Other"}));

  TStringList keys;
  ini.ReadSection(L"localDiskSet", keys);
  EXPECT_EQ(keys.Items(), (Lines{L"D", L"E", L"F"}));
  EXPECT_EQ(ini.ReadString(L"LOCALDISKSET", L"d", L""), L"0,\"1,2\",x");
  // The first "=" splits the line, so the rest of the value keeps its own.
  EXPECT_EQ(ini.ReadString(L"Other", L"k", L""), L"v=w");
  EXPECT_TRUE(ini.ValueExists(L"LOCALDISKSET", L"E"));
  // A line without "=" is no key, yet it survives in the section's lines and in the output below.
  EXPECT_FALSE(ini.ValueExists(L"LOCALDISKSET", L"bare line"));
  EXPECT_FALSE(ini.ValueExists(L"nosection", L"E"));

  TStringList values;
  ini.ReadSectionValues(L"LOCALDISKSET", values);
  EXPECT_EQ(values.Items(), (Lines{L"D=0,\"1,2\",x", L"bare line", L"E=", L"F=9"}));

  TStringList out;
  ini.GetStrings(out);
  // Lines before the first section are gone, names are trimmed, and each section ends with a blank
  // line.
  EXPECT_EQ(out.Text(), L"[LOCALDISKSET]\r\nD=0,\"1,2\",x\r\nbare line\r\nE=\r\nF=9\r\n\r\n[Other]\r\nk=v=w\r\n\r\n");
}

TEST(MemIniFile, EditsAndSectionTests) {
  TMemIniFile ini(L"");
  ini.WriteString(L"A", L"x", L"1");
  // Names match without case, so this overwrites the first value instead of adding a key.
  ini.WriteString(L"a", L"X", L"2");
  ini.WriteString(L"B", L"y", L"3");
  EXPECT_EQ(ini.ReadString(L"A", L"x", L""), L"2");
  EXPECT_TRUE(ini.SectionExists(L"b"));
  ini.DeleteKey(L"b", L"Y");
  EXPECT_FALSE(ini.ValueExists(L"B", L"y"));
  // A section whose last key was deleted no longer counts as existing, though ReadSections() below
  // still lists it.
  EXPECT_FALSE(ini.SectionExists(L"B"));
  ini.EraseSection(L"a");
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.Items(), (Lines{L"B"}));
}

TEST(MemIniFile, UpdateFileKeepsTheFilesEncoding) {
  TempDir dir;
  // Both files hold the same character: D6 D0 in code page 936 and E4 B8 AD in UTF-8. The leading
  // EF BB BF marks the second as UTF-8 and must be written back. The ANSI case needs a machine
  // whose code page is 936.
  struct Case {
    const wchar_t* name;
    std::string content;
    std::string expected;
  } cases[] = {
      {L"ansi.ini", "[s]\r\nk=\xD6\xD0\r\n", "[s]\r\nk=\xD6\xD0\r\nn=\xCE\xC4\r\n\r\n"},
      {L"utf8.ini", "\xEF\xBB\xBF[s]\r\nk=\xE4\xB8\xAD\r\n", "\xEF\xBB\xBF[s]\r\nk=\xE4\xB8\xAD\r\nn=\xE6\x96\x87\r\n\r\n"},
  };
  for (const auto& c : cases) {
    const std::wstring file = dir.File(c.name);
    WriteBytes(file, c.content);
    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(L"s", L"k", L""), L"中");
    ini.WriteString(L"s", L"n", L"文");
    ini.UpdateFile();
    // The rewritten file also gains the blank line that ends a section.
    EXPECT_EQ(ReadBytes(file), c.expected);
  }
  // A new file is written in ANSI.
  TMemIniFile fresh(dir.File(L"new.ini"));
  fresh.WriteString(L"s", L"k", L"中");
  fresh.UpdateFile();
  EXPECT_EQ(ReadBytes(dir.File(L"new.ini")), "[s]\r\nk=\xD6\xD0\r\n\r\n");
}

TEST(IniFile, ReadsAndWritesThroughTheSystem) {
  TempDir dir;
  const std::wstring file = dir.File(L"KavoNetConfig.ini");
  WriteBytes(file, "[KAVONETSET]\r\nForSyncNodeServer=0\r\n[TrackerToLoad]\r\na=1\r\nb=2\r\n");
  TIniFile ini(file);
  EXPECT_FALSE(ini.ReadBool(L"kavonetset", L"ForSyncNodeServer", true));
  EXPECT_TRUE(ini.SectionExists(L"TrackerToLoad"));
  TStringList keys;
  ini.ReadSection(L"TrackerToLoad", keys);
  EXPECT_EQ(keys.Items(), (Lines{L"a", L"b"}));
  TStringList values;
  ini.ReadSectionValues(L"TrackerToLoad", values);
  EXPECT_EQ(values.Items(), (Lines{L"a=1", L"b=2"}));

  // Erasing removes the section along with its keys, so just KAVONETSET is listed afterwards.
  ini.EraseSection(L"TrackerToLoad");
  ini.WriteString(L"KAVONETSET", L"Name", L"中文");
  ini.UpdateFile();
  EXPECT_FALSE(ini.SectionExists(L"TrackerToLoad"));
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.Items(), (Lines{L"KAVONETSET"}));
  // A separate reader opens the file itself, which proves that the text reached the disk and not
  // just the first object.
  TMemIniFile check(file);
  EXPECT_EQ(check.ReadString(L"KAVONETSET", L"Name", L""), L"中文");

  // Values longer than the first buffer come back whole.
  const std::wstring longValue(5000, L'x');
  ini.WriteString(L"big", L"v", longValue);
  EXPECT_EQ(ini.ReadString(L"big", L"v", L""), longValue);
}

}  // namespace
