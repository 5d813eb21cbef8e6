#pragma once
// A list of UTF-16 lines after the platform's string list: name=value lines, delimited text with
// the platform's exact splitting rules, optional sorting, and loading and saving as text in the
// ANSI code page or a Unicode encoding marked by its byte-order mark.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// Text encodings of files and streams. Ansi is the system code page and has no byte-order mark.
enum class TTextEncoding { Ansi, UTF8, Unicode, BigEndianUnicode };

// Decodes text bytes: a byte-order mark wins, else the given default applies.
std::wstring DecodeText(const std::vector<uint8_t>& bytes, TTextEncoding defaultEncoding, TTextEncoding* found);
// Encodes text, with the byte-order mark of a Unicode encoding when withBom is set.
std::vector<uint8_t> EncodeText(std::wstring_view text, TTextEncoding encoding, bool withBom);

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
 public:
  TStringList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::wstring& operator[](int index) const;
  const std::wstring& Strings(int index) const { return (*this)[index]; }
  void Put(int index, std::wstring_view s);
  const std::vector<std::wstring>& Items() const { return items_; }

  // The index of the new line; with Sorted on it goes to its place (and dupIgnore may drop it, giving
  // the index of the line already there).
  int Add(std::wstring_view s);
  void AddStrings(const TStringList& other);
  void Insert(int index, std::wstring_view s);
  void Delete(int index);
  void Clear() { items_.clear(); }
  void Exchange(int a, int b);
  int IndexOf(std::wstring_view s) const;
  // Binary search of a sorted list: true when found; index is where s is or would go.
  bool Find(std::wstring_view s, int& index) const;
  void Sort();

  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates value) { duplicates_ = value; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);

  // name=value lines (the separator is the first '=').
  wchar_t NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(wchar_t c) { nameValueSeparator_ = c; }
  std::wstring Names(int index) const;
  std::wstring ValueFromIndex(int index) const;
  std::wstring Values(std::wstring_view name) const;
  // An empty value removes the line, as the platform does.
  void SetValue(std::wstring_view name, std::wstring_view value);
  int IndexOfName(std::wstring_view name) const;

  // Lines joined by CR LF, each line ended by it; setting splits at CR LF, CR or LF.
  std::wstring Text() const;
  void SetText(std::wstring_view text);

  wchar_t Delimiter() const { return delimiter_; }
  void SetDelimiter(wchar_t c) { delimiter_ = c; }
  wchar_t QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(wchar_t c) { quoteChar_ = c; }
  bool StrictDelimiter() const { return strictDelimiter_; }
  void SetStrictDelimiter(bool value) { strictDelimiter_ = value; }
  std::wstring DelimitedText() const;
  void SetDelimitedText(std::wstring_view text);
  // Delimited text with ',' and '"' (the strict setting still applies).
  std::wstring CommaText() const;
  void SetCommaText(std::wstring_view text);

  // Loading decodes from the stream's position to its end (byte-order mark, else ANSI) and remembers
  // the encoding found; saving writes in that encoding (ANSI for a list never loaded).
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::wstring& fileName);
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const std::wstring& fileName) const;
  TTextEncoding Encoding() const { return encoding_; }
  void SetEncoding(TTextEncoding value) { encoding_ = value; }

  int CompareStrings(std::wstring_view a, std::wstring_view b) const;

 private:
  void CheckIndex(int index) const;
  int InsertSorted(std::wstring_view s);

  std::vector<std::wstring> items_;
  bool sorted_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  bool caseSensitive_ = false;
  wchar_t nameValueSeparator_ = L'=';
  wchar_t delimiter_ = L',';
  wchar_t quoteChar_ = L'"';
  bool strictDelimiter_ = false;
  TTextEncoding encoding_ = TTextEncoding::Ansi;
};
