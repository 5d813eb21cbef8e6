// Delimited and comma text from servers and settings: whatever a list splits into must come back
// whole when the list writes its text and splits that again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/StringList.h"
#include "base/Utf.h"

namespace {

// Delimiter and quote are printable and differ, as every caller sets them.
wchar_t Printable(uint8_t b) { return static_cast<wchar_t>(L'!' + b % 94); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const wchar_t delimiter = Printable(data[0]);
  const wchar_t quote = Printable(data[1]);
  if (delimiter == quote) return 0;
  const bool strict = data[2] & 1;
  const std::wstring text = base::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3));

  TStringList list;
  list.SetDelimiter(delimiter);
  list.SetQuoteChar(quote);
  list.SetStrictDelimiter(strict);
  list.SetDelimitedText(text);
  TStringList back;
  back.SetDelimiter(delimiter);
  back.SetQuoteChar(quote);
  back.SetStrictDelimiter(strict);
  back.SetDelimitedText(list.DelimitedText());
  if (back.Items() != list.Items()) std::abort();

  TStringList comma;
  comma.SetStrictDelimiter(strict);
  comma.SetCommaText(text);
  TStringList commaBack;
  commaBack.SetStrictDelimiter(strict);
  commaBack.SetCommaText(comma.CommaText());
  if (commaBack.Items() != comma.Items()) std::abort();

  TStringList lines;
  lines.SetText(text);
  TStringList linesBack;
  linesBack.SetText(lines.Text());
  if (linesBack.Items() != lines.Items()) std::abort();
  return 0;
}
