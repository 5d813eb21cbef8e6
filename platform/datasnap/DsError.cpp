/*
 * Builds the error objects; the UTF-8 text is made from message_, which is declared first and so
 * already filled.
 */
#include "DsError.h"

#include <utility>

#include "base/Utf.h"

namespace datasnap {

DataSnapError::DataSnapError(std::wstring message)
    : message_(std::move(message)), utf8_(base::WideToUtf8(message_)) {}

RemoteError::RemoteError(std::wstring name, int code, std::wstring message)
    : DataSnapError(std::move(message)), name_(std::move(name)), code_(code) {}

}  // namespace datasnap
