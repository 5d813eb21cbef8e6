/*
 * Forwards both conversions to the base layer, passing the code page and text through unchanged.
 */
#include "CodePage.h"

#include "base/Text.h"

namespace datasnap {

std::wstring CodePageToUtf16(unsigned codePage, std::string_view bytes) { return base::CodePageToWide(codePage, bytes); }

std::string Utf16ToCodePage(unsigned codePage, std::wstring_view text) { return base::WideToCodePage(codePage, text); }

}  // namespace datasnap
