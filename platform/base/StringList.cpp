/*
 * Converts between bytes and text by byte-order mark, and keeps a list of lines that can be
 * exchanged as plain text, delimited text or name=value pairs. The text setters clear the list and
 * pass each piece through Add, so sorting and duplicate rules apply to parsed input too, and a
 * refused duplicate leaves the items added before it. Loading goes through DecodeText and SetText,
 * saving through Text and EncodeText, with encoding_ carrying the format between them. Find
 * depends on the order made by CompareStrings, which is why Put and Insert refuse while sorted_ is
 * set.
 */
#include "base/StringList.h"

#include <algorithm>

#include "base/Error.h"
#include "base/Stream.h"
#include "base/Text.h"
#include "base/Utf.h"

namespace {

// Puts each unit together by shifts, so the machine's own byte order plays no part: the
// little-endian bytes 41 00 give (0x00 << 8) | 0x41, the letter A.
std::wstring DecodeUtf16(const uint8_t* p, size_t n, bool bigEndian) {
  std::wstring out(n / 2, L'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t a = p[2 * i], b = p[2 * i + 1];
    out[i] = static_cast<wchar_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  }
  // An odd last byte cannot be half a character of valid text; keep it visible rather than drop it.
  if (n % 2) out.push_back(L'\xFFFD');
  return out;
}

}  // namespace

std::wstring DecodeText(const std::vector<uint8_t>& bytes, TTextEncoding defaultEncoding, TTextEncoding* found) {
  const uint8_t* p = bytes.data();
  const size_t n = bytes.size();
  TTextEncoding encoding = defaultEncoding;
  size_t skip = 0;
  // The length is tested first in each branch, so an empty or very short buffer is not read past
  // its end.
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    encoding = TTextEncoding::UTF8, skip = 3;
  } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    encoding = TTextEncoding::Unicode, skip = 2;
  } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
    encoding = TTextEncoding::BigEndianUnicode, skip = 2;
  }
  // Without a mark this reports the default, so the caller learns the encoding really used.
  if (found) *found = encoding;
  const std::string_view body(reinterpret_cast<const char*>(p) + skip, n - skip);
  switch (encoding) {
    case TTextEncoding::UTF8: return base::Utf8ToWide(body);
    case TTextEncoding::Unicode: return DecodeUtf16(p + skip, n - skip, false);
    case TTextEncoding::BigEndianUnicode: return DecodeUtf16(p + skip, n - skip, true);
    case TTextEncoding::Ansi: break;
  }
  return base::AnsiToWide(body);
}

std::vector<uint8_t> EncodeText(std::wstring_view text, TTextEncoding encoding, bool withBom) {
  std::vector<uint8_t> out;
  switch (encoding) {
    case TTextEncoding::Ansi: {
      // The code page has no mark, so withBom has no effect here.
      const std::string s = base::WideToAnsi(text);
      out.assign(s.begin(), s.end());
      break;
    }
    case TTextEncoding::UTF8: {
      if (withBom) out = {0xEF, 0xBB, 0xBF};
      const std::string s = base::WideToUtf8(text);
      out.insert(out.end(), s.begin(), s.end());
      break;
    }
    case TTextEncoding::Unicode:
    case TTextEncoding::BigEndianUnicode: {
      const bool big = encoding == TTextEncoding::BigEndianUnicode;
      if (withBom) out = big ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
      // Goes unit by unit, so a surrogate pair stays two units in their order; only the bytes
      // within a unit depend on the encoding.
      for (const wchar_t c : text) {
        const uint8_t hi = static_cast<uint8_t>(c >> 8), lo = static_cast<uint8_t>(c);
        out.push_back(big ? hi : lo);
        out.push_back(big ? lo : hi);
      }
      break;
    }
  }
  return out;
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) {
    throw base::Error(L"List index out of bounds (" + std::to_wstring(index) + L")");
  }
}

const std::wstring& TStringList::operator[](int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)];
}

void TStringList::Put(int index, std::wstring_view s) {
  if (sorted_) throw base::Error(L"Operation not allowed on sorted list");
  CheckIndex(index);
  items_[static_cast<size_t>(index)] = s;
}

int TStringList::CompareStrings(std::wstring_view a, std::wstring_view b) const {
  return base::CompareLocaleText(a, b, caseSensitive_);
}

// Needs the lines ordered by CompareStrings under the current case setting. Without a match, lo
// ends at the first line greater than s, or at Count(), which is where InsertSorted puts the new
// line.
bool TStringList::Find(std::wstring_view s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareStrings(items_[static_cast<size_t>(mid)], s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Ends the loop at this hit, as hi is already mid - 1. With dupAccept the search goes on
        // to the left instead: for b in a, b, b, c, mid 1 hits, hi becomes 0, a is smaller, and lo
        // ends at 1, the first b.
        if (duplicates_ != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

int TStringList::InsertSorted(std::wstring_view s) {
  int index = 0;
  if (Find(s, index)) {
    if (duplicates_ == TDuplicates::dupIgnore) return index;
    if (duplicates_ == TDuplicates::dupError) throw base::Error(L"String list does not allow duplicates");
  }
  // An accepted duplicate goes in front of its equals, because Find then gives the first of them.
  items_.insert(items_.begin() + index, std::wstring(s));
  return index;
}

int TStringList::Add(std::wstring_view s) {
  if (sorted_) return InsertSorted(s);
  items_.emplace_back(s);
  return Count() - 1;
}

void TStringList::AddStrings(const TStringList& other) {
  for (const auto& s : other.items_) Add(s);
}

void TStringList::Insert(int index, std::wstring_view s) {
  if (sorted_) throw base::Error(L"Operation not allowed on sorted list");
  // An index equal to Count() is allowed and appends; CheckIndex is called here only for its
  // exception.
  if (index < 0 || index > Count()) CheckIndex(index);
  items_.insert(items_.begin() + index, std::wstring(s));
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void TStringList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
}

int TStringList::IndexOf(std::wstring_view s) const {
  if (sorted_) {
    int index = 0;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(items_[static_cast<size_t>(i)], s) == 0) return i;
  }
  return -1;
}

void TStringList::Sort() {
  // Stable, so lines that compare equal keep their relative order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const std::wstring& a, const std::wstring& b) { return CompareStrings(a, b) < 0; });
}

void TStringList::SetSorted(bool value) {
  // Sorts only when switching from off to on. Equal lines already in the list stay, whatever the
  // duplicates setting.
  if (value && !sorted_) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  caseSensitive_ = value;
  // The order depends on the case setting, so a sorted list is sorted again; otherwise Find could
  // miss lines.
  if (sorted_) Sort();
}

std::wstring TStringList::Names(int index) const {
  const std::wstring& s = (*this)[index];
  // Only the first separator splits: a=b=c has the name a and the value b=c. A line without one
  // gives an empty name here and an empty value in ValueFromIndex.
  const size_t p = s.find(nameValueSeparator_);
  return p == std::wstring::npos ? std::wstring() : s.substr(0, p);
}

std::wstring TStringList::ValueFromIndex(int index) const {
  const std::wstring& s = (*this)[index];
  const size_t p = s.find(nameValueSeparator_);
  return p == std::wstring::npos ? std::wstring() : s.substr(p + 1);
}

// Walks the lines one by one even in a sorted list, since that is ordered by whole lines and not
// by names. Lines without a separator are passed over, and the first match wins.
int TStringList::IndexOfName(std::wstring_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::wstring& s = items_[static_cast<size_t>(i)];
    const size_t p = s.find(nameValueSeparator_);
    if (p != std::wstring::npos && CompareStrings(std::wstring_view(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

std::wstring TStringList::Values(std::wstring_view name) const {
  const int i = IndexOfName(name);
  // An empty result can mean a missing name or an empty value; IndexOfName tells the two apart.
  return i < 0 ? std::wstring() : ValueFromIndex(i);
}

void TStringList::SetValue(std::wstring_view name, std::wstring_view value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::wstring line(name);
  line.push_back(nameValueSeparator_);
  line.append(value);
  if (i < 0) {
    Add(line);
  } else if (sorted_) {
    // A new value can change the line's place in the order, so the line is removed and added again
    // rather than overwritten.
    Delete(i);
    Add(line);
  } else {
    items_[static_cast<size_t>(i)] = std::move(line);
  }
}

std::wstring TStringList::Text() const {
  std::wstring out;
  for (const auto& s : items_) out.append(s).append(L"\r\n");
  return out;
}

void TStringList::SetText(std::wstring_view text) {
  items_.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != L'\r' && text[j] != L'\n') ++j;
    Add(text.substr(i, j - i));
    // CR LF counts as one break, but LF CR as two. A final break adds no line of its own, so
    // "a\r\n\r\n" gives a and one empty line.
    if (j < text.size() && text[j] == L'\r') ++j;
    if (j < text.size() && text[j] == L'\n') ++j;
    i = j;
  }
}

std::wstring TStringList::DelimitedText() const {
  // A lone empty line is written as two quotes, because an empty string reads back as a list
  // without lines.
  if (Count() == 1 && items_[0].empty()) return std::wstring(2, quoteChar_);
  std::wstring out;
  for (size_t i = 0; i < items_.size(); ++i) {
    const std::wstring& s = items_[i];
    // Quote an item that would not come back whole: one holding the delimiter or the quote, and
    // in the non-strict form also one holding a blank or control character.
    const bool quote = std::any_of(s.begin(), s.end(), [this](wchar_t c) {
      return c == quoteChar_ || c == delimiter_ || c == L'\0' || (!strictDelimiter_ && c <= L' ');
    });
    if (i) out.push_back(delimiter_);
    if (quote) {
      out.push_back(quoteChar_);
      for (const wchar_t c : s) {
        // Doubles a quote inside the item; SetDelimitedText turns the pair back into one.
        if (c == quoteChar_) out.push_back(c);
        out.push_back(c);
      }
      out.push_back(quoteChar_);
    } else {
      out.append(s);
    }
  }
  return out;
}

// The platform's rules: in the non-strict form blanks and control characters also end an item and
// are skipped around items; a quoted item runs to its closing quote (a doubled quote is one quote
// character) and text right after it starts the next item; a delimiter at the very end adds an
// empty item.
void TStringList::SetDelimitedText(std::wstring_view text) {
  items_.clear();
  const size_t n = text.size();
  size_t p = 0;
  auto skipBlanks = [&] {
    if (!strictDelimiter_) {
      while (p < n && text[p] >= 1 && text[p] <= L' ') ++p;
    }
  };
  skipBlanks();
  // A NUL outside quotes ends the whole parse. With the comma as delimiter, "a b,c" gives a, b and
  // c in the non-strict form, but "a b" and c in the strict one.
  while (p < n && text[p] != L'\0') {
    std::wstring item;
    if (text[p] == quoteChar_) {
      ++p;
      while (p < n) {
        if (text[p] == quoteChar_) {
          if (p + 1 < n && text[p + 1] == quoteChar_) {
            item.push_back(quoteChar_);
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item.push_back(text[p++]);
      }
    } else {
      const size_t start = p;
      while (p < n && text[p] != delimiter_ && text[p] != L'\0' && (strictDelimiter_ || text[p] > L' ')) ++p;
      item.assign(text.substr(start, p - start));
    }
    Add(item);
    skipBlanks();
    if (p < n && text[p] == delimiter_) {
      // The outer loop stops when the text is used up, so the empty item after a last delimiter
      // has to be added here: "a," gives a and an empty line.
      if (p + 1 >= n || text[p + 1] == L'\0') Add(L"");
      ++p;
      skipBlanks();
    }
  }
}

std::wstring TStringList::CommaText() const {
  // A fresh list already has the comma and the double quote, so this const method leaves its own
  // settings alone. The items are assigned directly, which keeps their order and duplicates.
  TStringList copy;
  copy.items_ = items_;
  copy.strictDelimiter_ = strictDelimiter_;
  return copy.DelimitedText();
}

void TStringList::SetCommaText(std::wstring_view text) {
  // The list's own delimiter and quote come back also when a refused duplicate ends the parse.
  struct Restore {
    TStringList& list;
    wchar_t delimiter, quote;
    ~Restore() {
      list.delimiter_ = delimiter;
      list.quoteChar_ = quote;
    }
  } restore{*this, delimiter_, quoteChar_};
  delimiter_ = L',';
  quoteChar_ = L'"';
  SetDelimitedText(text);
}

void TStringList::LoadFromStream(TStream& stream) {
  const int64_t size = stream.Size() - stream.Position();
  // A position beyond the reported size gives a negative difference; it is clamped before it
  // becomes an unsigned length.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(size, 0)));
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  SetText(DecodeText(bytes, TTextEncoding::Ansi, &encoding_));
}

void TStringList::SaveToStream(TStream& stream) const {
  // Asks for the mark, so that a later load recognises a Unicode encoding instead of falling back
  // to ANSI.
  const std::vector<uint8_t> bytes = EncodeText(Text(), encoding_, true);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}
