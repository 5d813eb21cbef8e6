/*
 * Builds the comma-separated request that adds a log entry and judges the reply to it. Both
 * directions use name=value items, quoted and split by the commatext helpers.
 */
#include "OpLogText.h"

#include "CommaText.h"

namespace oplog {

std::wstring BuildLine(const Record& r) {
  const std::wstring fields[] = {
      L"action=addlog",
      L"time=" + std::to_wstring(r.time),
      L"actiontype=" + std::to_wstring(r.actionType),
      L"logtype=" + r.logType,
      L"logtext=" + r.logText,
      L"loglevel=" + std::to_wstring(r.logLevel),
  };
  std::wstring line;
  for (const std::wstring& f : fields) {
    if (!line.empty()) line += L',';
    // Quotes the whole name=value pair as one item, so a comma inside logText does not start a new
    // field.
    line += commatext::QuoteItem(f);
  }
  return line;
}

// Items without "=" are skipped. "x=1,param=succed" gives true, "param=no,param=succed" gives
// false, and a reply without "param" gives false.
bool IsAcknowledgement(std::wstring_view reply) {
  for (const std::wstring& item : commatext::Split(reply)) {
    const size_t eq = item.find(L'=');
    if (eq == std::wstring::npos) continue;
    // The first "param" decides, as a name lookup does.
    if (commatext::SameTextAscii(std::wstring_view(item).substr(0, eq), L"param")) {
      return commatext::SameTextAscii(std::wstring_view(item).substr(eq + 1), L"succed");
    }
  }
  return false;
}

}  // namespace oplog
