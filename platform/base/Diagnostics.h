#pragma once
// Hooks through which the layers below the logger report and learn of the program's end without
// depending on the logger or the application object above them. Both are set at unit start-up.
#include <functional>
#include <string>
#include <string_view>

#include "base/Format.h"

namespace base {

// toFile: the line also goes to the daily log (Trace2File), else to the debugger only (Trace).
using TraceSink = void (*)(std::wstring_view line, bool toFile);
void SetTraceSink(TraceSink sink);
void TraceLine(std::wstring_view line, bool toFile);

// Formats like the logger; a formatting fault becomes part of the line instead of an exception.
template <typename... A>
void TraceFormat(bool toFile, std::wstring_view fmt, const A&... args) noexcept {
  try {
    TraceLine(FormatText(fmt, FormatArgs{FormatArg(args)...}), toFile);
  } catch (...) {
    TraceLine(fmt, toFile);
  }
}

// The application object answers whether the program is terminating; false when none is set.
void SetTerminatedQuery(std::function<bool()> query);
bool ApplicationTerminated();

}  // namespace base
