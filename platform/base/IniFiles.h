#pragma once
// Ini files after the platform's classes: TMemIniFile keeps the whole file in memory and writes it
// back on UpdateFile; TIniFile reads and writes the file at every call through the system's
// profile routines. Section and key names compare without regard to case in both.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/IniText.h"
#include "base/StringList.h"

class TCustomIniFile {
 public:
  explicit TCustomIniFile(std::wstring fileName) : fileName_(std::move(fileName)) {}
  virtual ~TCustomIniFile() = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const std::wstring& FileName() const { return fileName_; }

  virtual std::wstring ReadString(std::wstring_view section, std::wstring_view ident,
                                  std::wstring_view def) = 0;
  virtual void WriteString(std::wstring_view section, std::wstring_view ident, std::wstring_view value) = 0;
  // Decimal, or hexadecimal with "0x" or "$"; text that is no number gives the default.
  int32_t ReadInteger(std::wstring_view section, std::wstring_view ident, int32_t def);
  void WriteInteger(std::wstring_view section, std::wstring_view ident, int32_t value);
  // Stored as an integer: 0 is false, any other number true, text that is no number the default.
  bool ReadBool(std::wstring_view section, std::wstring_view ident, bool def);
  void WriteBool(std::wstring_view section, std::wstring_view ident, bool value);

  // The key names of a section (the list is cleared first).
  virtual void ReadSection(std::wstring_view section, TStringList& keys) = 0;
  virtual void ReadSections(TStringList& sections) = 0;
  // name=value lines of a section (the list is cleared first).
  virtual void ReadSectionValues(std::wstring_view section, TStringList& values);
  virtual void EraseSection(std::wstring_view section) = 0;
  virtual void DeleteKey(std::wstring_view section, std::wstring_view ident) = 0;
  virtual void UpdateFile() = 0;

  // True when the section holds at least one key.
  bool SectionExists(std::wstring_view section);
  virtual bool ValueExists(std::wstring_view section, std::wstring_view ident);

 protected:
  std::wstring fileName_;
};

class TMemIniFile : public TCustomIniFile {
 public:
  // Loads the file when it exists (byte-order mark, else ANSI); a missing file gives an empty ini.
  explicit TMemIniFile(std::wstring fileName);
  // The file is read and written in the given encoding (a byte-order mark in the file still wins).
  TMemIniFile(std::wstring fileName, TTextEncoding encoding);

  std::wstring ReadString(std::wstring_view section, std::wstring_view ident, std::wstring_view def) override;
  void WriteString(std::wstring_view section, std::wstring_view ident, std::wstring_view value) override;
  void ReadSection(std::wstring_view section, TStringList& keys) override;
  void ReadSections(TStringList& sections) override;
  void ReadSectionValues(std::wstring_view section, TStringList& values) override;
  void EraseSection(std::wstring_view section) override;
  void DeleteKey(std::wstring_view section, std::wstring_view ident) override;
  bool ValueExists(std::wstring_view section, std::wstring_view ident) override;
  // Writes the whole content to the file, in the encoding the file was read in (ANSI for a new file).
  void UpdateFile() override;

  void Clear() { text_.Clear(); }
  // The content as ini lines, and its replacement by the lines of a list (memory only).
  void GetStrings(TStringList& list) const;
  void SetStrings(const TStringList& list);
  // Points the ini at another file, optionally loading that file's content.
  void Rename(std::wstring fileName, bool reload);

  TTextEncoding Encoding() const { return encoding_; }

 private:
  void LoadValues();

  IniText text_;
  TTextEncoding encoding_ = TTextEncoding::Ansi;
};

class TIniFile : public TCustomIniFile {
 public:
  explicit TIniFile(std::wstring fileName) : TCustomIniFile(std::move(fileName)) {}

  std::wstring ReadString(std::wstring_view section, std::wstring_view ident, std::wstring_view def) override;
  // Throws base::Error when the system cannot write the file.
  void WriteString(std::wstring_view section, std::wstring_view ident, std::wstring_view value) override;
  void ReadSection(std::wstring_view section, TStringList& keys) override;
  void ReadSections(TStringList& sections) override;
  void EraseSection(std::wstring_view section) override;
  void DeleteKey(std::wstring_view section, std::wstring_view ident) override;
  // Flushes the system's cached copy of the file to disk.
  void UpdateFile() override;
};
