#pragma once
// The one catch of every boundary (window, subclass and timer procedures, hooks, exports): the
// body runs inside a try; any exception is logged in one format and the boundary returns its
// documented failure value.
#include <exception>
#include <string_view>

namespace ui {

// Logs the exception in flight; called only from a catch block. Also hands it to the running
// application's exception hook when one is set.
void ReportBoundaryException(std::wstring_view where) noexcept;

template <typename R, typename F>
R Guard(std::wstring_view where, R failed, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    ReportBoundaryException(where);
    return failed;
  }
}

}  // namespace ui
