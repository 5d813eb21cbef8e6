#pragma once
// Type-safe formatting with the suite's format texts ("%-26s %-8d", "%.4x", "%s", "%*d", "%1:s").
// Arguments carry their kind, so outside text is only ever an argument, never a format, and a
// specifier that does not fit its argument raises FormatError instead of reading garbage.
//
// Specifier: "%" [index ":"] ["-"] [width] ["." precision] type, width and precision may be "*".
// Types: d (signed), u (unsigned), x / X (hex, lower / upper case), e, f, g, n (floats), s (text),
// p (pointer, 8 upper-case hex digits), c (character). "%%" is a percent sign.
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base {

class FormatArg {
 public:
  enum class Kind { Int, UInt, Bool, Float, Char, Text, Pointer };

  template <std::signed_integral T>
    requires(!std::same_as<T, wchar_t> && !std::same_as<T, char>)
  FormatArg(T v) : kind_(Kind::Int), int_(v) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, wchar_t>)
  FormatArg(T v) : kind_(Kind::UInt), uint_(v) {}
  template <typename T>
    requires std::same_as<T, bool>
  FormatArg(T v) : kind_(Kind::Bool), uint_(v ? 1 : 0) {}
  FormatArg(double v) : kind_(Kind::Float), float_(v) {}
  FormatArg(wchar_t v) : kind_(Kind::Char), text_(1, v) {}
  FormatArg(const wchar_t* v) : kind_(Kind::Text), text_(v ? v : L"") {}
  FormatArg(std::wstring_view v) : kind_(Kind::Text), text_(v) {}
  FormatArg(const std::wstring& v) : kind_(Kind::Text), text_(v) {}
  template <typename T>
    requires(!std::same_as<std::remove_cv_t<T>, wchar_t> && !std::same_as<std::remove_cv_t<T>, char>)
  FormatArg(T* v) : kind_(Kind::Pointer), uint_(reinterpret_cast<uintptr_t>(v)) {}

  Kind kind() const noexcept { return kind_; }
  int64_t AsInt() const noexcept { return int_; }
  uint64_t AsUInt() const noexcept { return uint_; }
  double AsFloat() const noexcept { return float_; }
  const std::wstring& AsText() const noexcept { return text_; }

  // The argument as the error text of a failed format shows it (strings in double quotes).
  std::wstring Print() const;

 private:
  Kind kind_;
  int64_t int_ = 0;
  uint64_t uint_ = 0;
  double float_ = 0;
  std::wstring text_;
};

using FormatArgs = std::vector<FormatArg>;

class FormatError : public std::runtime_error {
 public:
  explicit FormatError(std::wstring message);
  const std::wstring& Message() const noexcept { return message_; }

 private:
  std::wstring message_;
};

// Throws FormatError when a specifier is malformed or does not fit its argument.
std::wstring FormatText(std::wstring_view fmt, const FormatArgs& args);

template <typename... Args>
std::wstring Format(std::wstring_view fmt, const Args&... args) {
  return FormatText(fmt, FormatArgs{FormatArg(args)...});
}

// Every argument printed and joined with ", ".
std::wstring PrintArgs(const FormatArgs& args);

// The default text of a floating value (up to 15 significant digits, as the suite prints them).
std::wstring FloatToText(double v);

}  // namespace base
