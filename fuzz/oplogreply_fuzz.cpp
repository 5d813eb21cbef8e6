// Replies of the operation-log listener and values of the local-disk configuration: any text.
// A record built from the text must round-trip through the comma-text splitter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CommaText.h"
#include "GameDiskConfig.h"
#include "OpLogText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text(data, data + size);
  (void)oplog::IsAcknowledgement(text);
  (void)gamedisk::ServiceType(text);

  // The log text as one field: quoting must keep it whole (blanks and control characters split
  // unquoted items, so only texts without them are compared).
  const std::wstring line = oplog::BuildLine({1, 1, L"t", text, 1});
  bool plain = true;
  for (const wchar_t c : text) plain = plain && c > L' ';
  if (plain) {
    bool found = text.empty();
    for (const std::wstring& item : commatext::Split(line)) found = found || item == L"logtext=" + text;
    if (!found) std::abort();
  }
  return 0;
}
