/*
 * Builds errors holding wide and UTF-8 text, and extracts messages from exceptions.
 */
#include "base/Error.h"

#include "base/Utf.h"

namespace base {

Error::Error(std::wstring message, unsigned long code)
    : message_(std::move(message)), utf8_(WideToUtf8(message_)), code_(code) {}

std::wstring ExceptionMessage(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Error*>(&e)) return own->Message();
  return Utf8ToWide(e.what());
}

std::wstring CurrentExceptionMessage() {
  try {
    // Rethrows the exception being handled to find its type; outside a handler this would
    // terminate the program.
    throw;
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  } catch (...) {
    return L"unknown exception";
  }
}

}  // namespace base
