/*
 * Creates a list with strict delimiting already on; the caller owns it.
 */
#include "StringListHelper.h"

std::unique_ptr<TStringList> TStringsHelper::Create() {
  auto list = std::make_unique<TStringList>();
  list->SetStrictDelimiter(true);
  return list;
}
