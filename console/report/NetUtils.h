#pragma once
// URL encoding of report texts: characters outside Latin-1 go as their GBK bytes, escaped.
#include <string>
#include <string_view>

// Escapes control and non-ASCII characters, the 16 unsafe ASCII characters (blank , < > # " { } %
// ~ | \ ^ [ ] `) and, outside U+00FF, the character's bytes in the ANSI code page (GBK), each as
// "%" and two upper-case hex digits. "=", "&", "?", "/" and ":" stay, so a whole query text
// keeps its structure.
std::wstring UrlEncodeGBK(std::wstring_view Text);

// The same for one value put into a query: "=" and "&" are escaped as well, so that a value
// cannot end its parameter or add another.
std::wstring UrlEncodeValueGBK(std::wstring_view Text);
