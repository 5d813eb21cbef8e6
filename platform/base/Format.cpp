/*
 * Builds text from a format and a list of arguments that carry their own kind. FormatText walks
 * the format once: plain characters are copied, and each specifier is parsed for index, width and
 * precision, matched against the kind of its argument, turned into a body by Digits or Float or
 * taken from the text, and then padded. The position of the next argument is shared by values, "*"
 * widths and explicit indexes, so the order of parsing decides which argument is used. A mismatch
 * ends in FormatError, and no partial text is returned.
 */
#include "base/Format.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

#include "base/Utf.h"

namespace base {

// The base class is initialized first, so WideToUtf8 still reads the full message before it is
// moved into message_.
FormatError::FormatError(std::wstring message) : std::runtime_error(WideToUtf8(message)), message_(std::move(message)) {}

// 15 significant digits without trailing zeros, an exponent only for very large or small values.
std::wstring FloatToText(double v) {
  if (std::isnan(v)) return L"NAN";
  if (std::isinf(v)) return v > 0 ? L"INF" : L"-INF";
  wchar_t buffer[64];
  std::swprintf(buffer, 64, L"%.15G", v);
  std::wstring s(buffer);
  const size_t e = s.find(L'E');
  if (e != std::wstring::npos) {
    // "1.5E-007" / "1E+020" -> "1.5E-7" / "1E20"
    std::wstring mantissa = s.substr(0, e);
    // printf writes a sign after the E in every case, so e + 1 is the sign and the digits start at
    // e + 2. The loop below leaves at least one digit: "1.5E-07" becomes "1.5E-7".
    const bool negative = s[e + 1] == L'-';
    size_t digits = e + 2;
    while (digits + 1 < s.size() && s[digits] == L'0') ++digits;
    s = mantissa + L"E" + (negative ? L"-" : L"") + s.substr(digits);
  }
  return s;
}

// Quotes inside a text are not escaped, and a pointer shows as a decimal number here, unlike with
// %p.
std::wstring FormatArg::Print() const {
  switch (kind_) {
    case Kind::Int: return std::to_wstring(int_);
    case Kind::UInt: return std::to_wstring(uint_);
    case Kind::Bool: return uint_ ? L"True" : L"False";
    case Kind::Float: return FloatToText(float_);
    case Kind::Pointer: return std::to_wstring(uint_);
    case Kind::Char:
    case Kind::Text: return L"\"" + text_ + L"\"";
  }
  return {};
}

std::wstring PrintArgs(const FormatArgs& args) {
  std::wstring out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += L", ";
    out += args[i].Print();
  }
  return out;
}

namespace {

// Being noreturn, it lets callers end a branch without a value, as takeInt does, and leave v unset
// in the hex case.
[[noreturn]] void Invalid(std::wstring_view spec) {
  throw FormatError(L"Format '" + std::wstring(spec) + L"' invalid or incompatible with argument");
}

// The width is a minimum: a longer body is returned uncut.
std::wstring Pad(std::wstring body, int width, bool left) {
  if (width > 0 && body.size() < static_cast<size_t>(width)) {
    const std::wstring fill(static_cast<size_t>(width) - body.size(), L' ');
    body = left ? body + fill : fill + body;
  }
  return body;
}

// Precision on integers is a minimum digit count, zeros going after the sign.
std::wstring Digits(uint64_t magnitude, bool negative, int precision, int radix, bool upper) {
  std::wstring digits;
  // The loop runs at least once so that zero gives "0". With precision 4, magnitude 7 and negative
  // set, the result is "-0007".
  do {
    const int d = static_cast<int>(magnitude % radix);
    digits.insert(digits.begin(), static_cast<wchar_t>(d < 10 ? L'0' + d : (upper ? L'A' : L'a') + d - 10));
    magnitude /= radix;
  } while (magnitude);
  if (precision > 0 && digits.size() < static_cast<size_t>(precision)) {
    digits.insert(0, static_cast<size_t>(precision) - digits.size(), L'0');
  }
  return negative ? L"-" + digits : digits;
}

std::wstring Float(wchar_t type, double v, int precision) {
  wchar_t buf[400];
  switch (type) {
    case L'f':
      std::swprintf(buf, 400, L"%.*f", precision < 0 ? 2 : precision, v);
      return buf;
    case L'e':
      // Precision for 'e' counts significant digits, while C counts those after the point, hence
      // the minus one: precision 3 prints 1234.5 as "1.23E+03".
      std::swprintf(buf, 400, L"%.*E", precision < 0 ? 15 : (precision > 0 ? precision - 1 : 0), v);
      return buf;
    case L'g':
      std::swprintf(buf, 400, L"%.*G", precision < 0 ? 15 : precision, v);
      return buf;
    default: {  // 'n': fixed with thousands separators
      std::swprintf(buf, 400, L"%.*f", precision < 0 ? 2 : precision, v);
      std::wstring s = buf;
      size_t start = s[0] == L'-' ? 1 : 0;
      size_t dot = s.find(L'.');
      if (dot == std::wstring::npos) dot = s.size();
      // Commas go in from right to left, so the positions still to be visited do not shift.
      // "1234567.89" has its point at 7: a comma at 4, then one at 1, gives "1,234,567.89".
      // Starting after the sign keeps "-123.00" from becoming "-,123.00".
      for (size_t i = dot; i > start + 3; i -= 3) s.insert(i - 3, 1, L',');
      return s;
    }
  }
}

}  // namespace

std::wstring FormatText(std::wstring_view fmt, const FormatArgs& args) {
  std::wstring out;
  out.reserve(fmt.size() + 16);
  size_t next = 0;  // index of the next argument
  size_t i = 0;
  while (i < fmt.size()) {
    const wchar_t c = fmt[i];
    if (c != L'%') {
      out.push_back(c);
      ++i;
      continue;
    }
    const size_t start = i++;
    if (i < fmt.size() && fmt[i] == L'%') {
      out.push_back(L'%');
      ++i;
      continue;
    }
    // The specifier as read so far, from its percent sign through the current character, for the
    // error message.
    auto spec = [&] { return fmt.substr(start, i - start + 1); };
    // Takes a "*" value from the argument list, which moves next on; the value to be printed is
    // therefore the argument after it.
    auto takeInt = [&]() -> int {
      if (next >= args.size()) Invalid(spec());
      const FormatArg& a = args[next++];
      if (a.kind() == FormatArg::Kind::Int) return static_cast<int>(a.AsInt());
      if (a.kind() == FormatArg::Kind::UInt) return static_cast<int>(a.AsUInt());
      Invalid(spec());
    };
    // Reads digits or "*" into value and tells whether there was either. Without them value
    // becomes 0, so "%.s" has precision 0 and prints nothing.
    auto number = [&](int& value) -> bool {
      if (i < fmt.size() && fmt[i] == L'*') {
        value = takeInt();
        ++i;
        return true;
      }
      bool any = false;
      value = 0;
      while (i < fmt.size() && fmt[i] >= L'0' && fmt[i] <= L'9') {
        value = value * 10 + (fmt[i] - L'0');
        // The limit is checked after each digit, long before the int could overflow.
        if (value > 100000) Invalid(spec());
        any = true;
        ++i;
      }
      return any;
    };

    int value = 0;
    // A width written with a leading zero pads numbers with zeros, as C's "%08X" does.
    bool zeroPad = i < fmt.size() && fmt[i] == L'0';
    // The first number may be an argument index or the width; only a following colon tells. An
    // index also moves the running position, so "%1:s %s" prints arguments 1 and 2, counted from
    // 0.
    if (number(value) && i < fmt.size() && fmt[i] == L':') {
      zeroPad = false;
      next = static_cast<size_t>(value);
      ++i;
      value = 0;
      number(value);
    }
    bool left = false;
    int width = value;
    if (i < fmt.size() && fmt[i] == L'-') {
      left = true;
      ++i;
      number(width);
    } else if (width == 0) {
      zeroPad = zeroPad || (i < fmt.size() && fmt[i] == L'0');
      number(width);
    }
    // A negative width can come from a "*" argument: -5 means left-aligned in 5 columns.
    if (width < 0) {
      left = true;
      width = -width;
    }
    // -1 stands for no precision. A negative "*" precision has the same effect, as the code below
    // tests for it by sign or range.
    int precision = -1;
    if (i < fmt.size() && fmt[i] == L'.') {
      ++i;
      number(precision);
    }
    // A lone percent sign at the end, as in "100%", is an error; it has to be written "%%".
    if (i >= fmt.size()) Invalid(fmt.substr(start));
    const wchar_t type = fmt[i];
    // Too few arguments raise an error, while arguments left over at the end are ignored.
    if (next >= args.size()) Invalid(spec());
    const FormatArg& a = args[next++];
    std::wstring body;
    using K = FormatArg::Kind;
    switch (type) {
      case L'd':
      case L'D':
        if (a.kind() == K::Int) {
          // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
          // magnitude does not fit a signed one.
          body = Digits(a.AsInt() < 0 ? 0 - static_cast<uint64_t>(a.AsInt()) : a.AsInt(), a.AsInt() < 0, precision, 10, false);
        } else if (a.kind() == K::UInt) {
          body = Digits(a.AsUInt(), false, precision, 10, false);
        } else {
          Invalid(spec());
        }
        break;
      case L'u':
      case L'U':
        if (a.kind() == K::Int) {
          // A signed argument is taken as its low 32 bits, so -1 prints as 4294967295.
          body = Digits(static_cast<uint32_t>(a.AsInt()), false, precision, 10, false);
        } else if (a.kind() == K::UInt) {
          body = Digits(a.AsUInt(), false, precision, 10, false);
        } else {
          Invalid(spec());
        }
        break;
      case L'x':
      case L'X': {
        uint64_t v;
        if (a.kind() == K::Int) {
          // Negative 32-bit values print as their 32-bit pattern, as the suite's programs show them.
          v = (a.AsInt() >= INT32_MIN && a.AsInt() <= INT32_MAX) ? static_cast<uint32_t>(a.AsInt())
                                                                   : static_cast<uint64_t>(a.AsInt());
        } else if (a.kind() == K::UInt) {
          v = a.AsUInt();
        } else {
          Invalid(spec());
        }
        body = Digits(v, false, precision, 16, type == L'X');
        break;
      }
      case L'e':
      case L'E':
      case L'f':
      case L'F':
      case L'g':
      case L'G':
      case L'n':
      case L'N':
        // There is no conversion between kinds: an integer passed to %f is rejected, and a Bool
        // argument fits none of the types.
        if (a.kind() != K::Float) Invalid(spec());
        body = Float(static_cast<wchar_t>(std::towlower(type)), a.AsFloat(), precision);
        break;
      case L's':
      case L'S':
        if (a.kind() != K::Text && a.kind() != K::Char) Invalid(spec());
        body = a.AsText();
        // For text the precision is a maximum length: "%.2s" turns "abc" into "ab".
        if (precision >= 0 && body.size() > static_cast<size_t>(precision)) body.resize(static_cast<size_t>(precision));
        break;
      case L'c':
      case L'C':
        if (a.kind() != K::Char) Invalid(spec());
        body = a.AsText();
        break;
      case L'p':
      case L'P':
        if (a.kind() != K::Pointer) Invalid(spec());
        body = Digits(a.AsUInt(), false, 8, 16, true);
        break;
      default:
        Invalid(spec());
    }
    const bool numeric = type != L's' && type != L'S' && type != L'c' && type != L'C';
    // Zeros go after the sign: "%06d" with -42 gives "-00042". Left alignment is left out because
    // zeros added behind a number would change its value. The body then fills the width, and Pad
    // adds nothing.
    if (zeroPad && numeric && !left && width > 0 && body.size() < static_cast<size_t>(width)) {
      const size_t at = (!body.empty() && body[0] == L'-') ? 1 : 0;
      body.insert(at, static_cast<size_t>(width) - body.size(), L'0');
    }
    out += Pad(std::move(body), width, left);
    ++i;
  }
  return out;
}

}  // namespace base
