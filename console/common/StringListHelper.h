#pragma once
// A string list whose delimited text is split only at the delimiter (blanks stay inside items).
#include <memory>

#include "base/StringList.h"

struct TStringsHelper {
  static std::unique_ptr<TStringList> Create();
};
