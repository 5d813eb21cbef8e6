// Ini files from disk: decoded as the string list loads them, parsed, written out and parsed again;
// the second parse must give what the first one wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/IniText.h"
#include "base/Stream.h"
#include "base/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  TStringList list;
  list.LoadFromStream(stream);

  IniText ini;
  ini.Parse(list.Items());
  const auto lines = ini.Lines();
  IniText again;
  again.Parse(lines);
  if (again.Lines() != lines) std::abort();

  for (const auto& section : ini.Sections()) {
    for (const auto& line : section.lines) {
      if (!line.hasValue) continue;
      const IniText::Line* found = ini.FindLine(section.name, line.key);
      if (!found || !found->hasValue) std::abort();
    }
  }
  if (!ini.Sections().empty()) {
    const std::wstring name = ini.Sections().front().name;
    again.Write(name, L"k", L"v");
    const IniText::Line* written = again.FindLine(name, L"k");
    if (!written || written->value != L"v") std::abort();
    again.EraseSection(name);
    if (again.FindSection(name)) std::abort();
  }
  return 0;
}
