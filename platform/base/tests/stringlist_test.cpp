/*
 * Exercises TStringList from outside: splitting and joining delimited text, name=value lines, line
 * breaks, lookup, sorted order, index checks and encoded streams. Each test builds its own lists,
 * so no state passes between tests and they can run in any order. Options such as delimiter,
 * strictness or sorting are set before the text or items go in, because they govern how input is
 * taken. Several tests also write the list out again and compare, which ties the reading rules to
 * the writing rules.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Stream.h"
#include "base/StringList.h"

namespace {

// The delimiter and strictness go in first so that they apply when the text is parsed. The items
// are returned by value because the list dies here.
std::vector<std::wstring> Split(std::wstring_view text, wchar_t delimiter, bool strict) {
  TStringList list;
  list.SetDelimiter(delimiter);
  list.SetStrictDelimiter(strict);
  list.SetDelimitedText(text);
  return list.Items();
}

using Lines = std::vector<std::wstring>;

struct SplitCase {
  const wchar_t* text;
  wchar_t delimiter;
  bool strict;
  Lines expected;
};

TEST(StringList, DelimitedTextSplitsAsThePlatform) {
  // Empty text gives no items, yet "a," gives two: the last empty item exists only because a
  // delimiter came before it.
  const SplitCase cases[] = {
      {L"a=1,b=2", L',', true, {L"a=1", L"b=2"}},
      // Non-strict: blanks split too and are skipped around items.
      {L"AppTitle=My Bar&ver=2", L'&', false, {L"AppTitle=My", L"Bar", L"ver=2"}},
      {L"AppTitle=My Bar&ver=2", L'&', true, {L"AppTitle=My Bar", L"ver=2"}},
      {L"  a ,  b  ", L',', false, {L"a", L"b"}},
      {L" a , b ", L',', true, {L" a ", L" b "}},
      // Quoted items keep delimiters and blanks; a doubled quote is one quote.
      {L"\"x,y\",\"say \"\"hi\"\"\",z", L',', false, {L"x,y", L"say \"hi\"", L"z"}},
      {L"C,\"1,2\"", L',', true, {L"C", L"1,2"}},
      // Empty items in the middle stay; a delimiter at the end adds one empty item.
      {L"a,,b,", L',', true, {L"a", L"", L"b", L""}},
      {L"a,", L',', false, {L"a", L""}},
      {L"", L',', false, {}},
      // Control characters also split the non-strict form.
      {L"a\tb", L',', false, {L"a", L"b"}},
      // Text right after a closing quote starts the next item.
      {L"\"a\"b,c", L',', false, {L"a", L"b", L"c"}},
      // An unterminated quote runs to the end.
      {L"\"abc", L',', true, {L"abc"}},
  };
  for (const auto& c : cases) {
    // The rows share one assertion, so the message carries the input text to show which row
    // failed.
    EXPECT_EQ(Split(c.text, c.delimiter, c.strict), c.expected) << testing::PrintToString(std::wstring(c.text));
  }
}

// Quoting depends on strictness: "b c" needs quotes only when blanks split. A lone empty item is
// written as a pair of quotes, since empty text would mean no items, while in ",x" the delimiter
// already marks the empty one.
TEST(StringList, DelimitedTextQuotesWhatWouldNotComeBack) {
  struct Case {
    Lines items;
    bool strict;
    const wchar_t* expected;
  } cases[] = {
      {{L"a", L"b c", L"d,e", L"q\"x"}, false, L"a,\"b c\",\"d,e\",\"q\"\"x\""},
      {{L"a", L"b c"}, true, L"a,b c"},
      {{L""}, false, L"\"\""},
      {{L"", L"x"}, false, L",x"},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetStrictDelimiter(c.strict);
    for (const auto& s : c.items) list.Add(s);
    EXPECT_EQ(list.DelimitedText(), c.expected);
    // What is written reads back the same.
    TStringList back;
    back.SetStrictDelimiter(c.strict);
    back.SetDelimitedText(list.DelimitedText());
    // The list with one empty item is left out of the round trip. Reading items[0] relies on no
    // row having an empty item list.
    if (c.items.size() > 1 || !c.items[0].empty()) {
      EXPECT_EQ(back.Items(), c.items);
    }
  }
}

// Comma text replaces only the delimiter. The strict flag still holds, so "name=a b" stays one
// item and is written without quotes.
TEST(StringList, CommaTextUsesCommaAndKeepsOwnDelimiter) {
  TStringList list;
  list.SetDelimiter(L'&');
  list.SetStrictDelimiter(true);
  list.SetCommaText(L"name=a b,gid=7");
  EXPECT_EQ(list.Items(), (Lines{L"name=a b", L"gid=7"}));
  EXPECT_EQ(list.Delimiter(), L'&');
  EXPECT_EQ(list.CommaText(), L"name=a b,gid=7");
}

// The second "a" makes SetCommaText leave by an exception, and the list's own delimiter and quote
// character must survive that path too.
TEST(StringList, CommaTextKeepsOwnDelimiterWhenADuplicateIsRefused) {
  TStringList list;
  list.SetDelimiter(L';');
  list.SetQuoteChar(L'\'');
  list.SetSorted(true);
  list.SetDuplicates(TDuplicates::dupError);
  EXPECT_ANY_THROW(list.SetCommaText(L"a,a"));
  EXPECT_EQ(list.Delimiter(), L';');
  EXPECT_EQ(list.QuoteChar(), L'\'');
}

// Names match without regard to case and end at the first equals sign, so "url=a=b" has the value
// "a=b". A line without an equals sign has an empty name and an empty value.
TEST(StringList, NameValueLines) {
  TStringList list;
  list.SetText(L"Gid=12\r\nurl=a=b\r\nplain\r\n");
  EXPECT_EQ(list.Values(L"GID"), L"12");
  EXPECT_EQ(list.Values(L"url"), L"a=b");
  EXPECT_EQ(list.Values(L"plain"), L"");
  EXPECT_EQ(list.Names(1), L"url");
  EXPECT_EQ(list.Names(2), L"");
  EXPECT_EQ(list.ValueFromIndex(1), L"a=b");
  // The whole line is rewritten, so the name takes the caller's spelling: "Gid=12" becomes
  // "gid=13".
  list.SetValue(L"gid", L"13");
  EXPECT_EQ(list[0], L"gid=13");
  list.SetValue(L"new", L"x");
  EXPECT_EQ(list[3], L"new=x");
  // Setting an empty value deletes the line, taking the count from four to three.
  list.SetValue(L"url", L"");
  EXPECT_EQ(list.IndexOfName(L"url"), -1);
  EXPECT_EQ(list.Count(), 3);
}

// CR LF counts as one break, so only the doubled pair yields an empty item. Writing ends every
// item with CR LF, even the last, which had no break in the input.
TEST(StringList, TextSplitsAtAnyLineBreak) {
  TStringList list;
  list.SetText(L"a\r\nb\nc\rd\r\n\r\ne");
  EXPECT_EQ(list.Items(), (Lines{L"a", L"b", L"c", L"d", L"", L"e"}));
  EXPECT_EQ(list.Text(), L"a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
  list.SetText(L"");
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexOfIgnoresCaseUnlessAsked) {
  TStringList list;
  list.Add(L"Alpha");
  list.Add(L"中文");
  EXPECT_EQ(list.IndexOf(L"ALPHA"), 0);
  EXPECT_EQ(list.IndexOf(L"中文"), 1);
  EXPECT_EQ(list.IndexOf(L"beta"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf(L"ALPHA"), -1);
}

// "apple" equals the stored "Apple" and is dropped silently by default, leaving three items with
// the first spelling. dupAccept then lets a second "fig" in, making four. Insert throws because a
// chosen position could break the order.
TEST(StringList, SortedListKeepsOrderAndHandlesDuplicates) {
  TStringList list;
  list.SetSorted(true);
  for (const wchar_t* s : {L"pear", L"Apple", L"fig", L"apple"}) list.Add(s);
  EXPECT_EQ(list.Items(), (Lines{L"Apple", L"fig", L"pear"}));
  EXPECT_EQ(list.IndexOf(L"FIG"), 1);
  list.SetDuplicates(TDuplicates::dupError);
  EXPECT_ANY_THROW(list.Add(L"PEAR"));
  list.SetDuplicates(TDuplicates::dupAccept);
  list.Add(L"fig");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_ANY_THROW(list.Insert(0, L"x"));
}

// With one item, only index 0 is valid, so 1 and -1 probe just past both ends.
TEST(StringList, OutOfRangeIndexThrows) {
  TStringList list;
  list.Add(L"a");
  EXPECT_ANY_THROW(list[1]);
  EXPECT_ANY_THROW(list.Delete(-1));
}

// A literal passed here ends at its first zero byte, which is why the UTF-16 rows below are
// spelled out as byte lists.
std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(StringList, LoadDecodesByByteOrderMarkElseAnsi) {
  struct Case {
    std::vector<uint8_t> bytes;
    TTextEncoding encoding;
  } cases[] = {
      {Bytes("\xD6\xD0\xCE\xC4\r\nx"), TTextEncoding::Ansi},  // 中文 in code page 936
      {Bytes("\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87\r\nx"), TTextEncoding::UTF8},
      {{0xFF, 0xFE, 0x2D, 0x4E, 0x87, 0x65, '\r', 0, '\n', 0, 'x', 0}, TTextEncoding::Unicode},
      {{0xFE, 0xFF, 0x4E, 0x2D, 0x65, 0x87, 0, '\r', 0, '\n', 0, 'x'}, TTextEncoding::BigEndianUnicode},
  };
  for (const auto& c : cases) {
    TMemoryStream stream;
    stream.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    // Writing left the position at the end, so rewind to let the load see the bytes.
    stream.SetPosition(0);
    TStringList list;
    list.LoadFromStream(stream);
    EXPECT_EQ(list.Items(), (Lines{L"中文", L"x"}));
    EXPECT_EQ(list.Encoding(), c.encoding);
    // Saving writes back the same bytes (with a final line break).
    TMemoryStream out;
    list.SaveToStream(out);
    std::vector<uint8_t> expected = c.bytes;
    // The added break must be in the row's own encoding, two bytes or four, and without a mark,
    // because the mark already leads c.bytes.
    const std::vector<uint8_t> crlf = EncodeText(L"\r\n", c.encoding, false);
    expected.insert(expected.end(), crlf.begin(), crlf.end());
    EXPECT_EQ(out.Bytes(), expected);
  }
}

// With no load to set an encoding, saving falls back to ANSI without a mark. The expected bytes
// assume that ANSI means code page 936.
TEST(StringList, NewListSavesAnsi) {
  TStringList list;
  list.Add(L"中文");
  TMemoryStream out;
  list.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), Bytes("\xD6\xD0\xCE\xC4\r\n"));
}

}  // namespace
