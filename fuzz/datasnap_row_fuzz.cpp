// Rows of fields decoded as every value type, and what decodes written back out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "datasnap/CodePage.h"
#include "datasnap/DsError.h"
#include "datasnap/RowCodec.h"

namespace {
constexpr int kTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 18, 19, 23, 24, 25, 26, 27, 28, 29, 33, 35, 36, 37, 38};
}

// No result is compared here, so an input fails only by crashing or by throwing something the two
// handlers do not catch.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace datasnap;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RowReader reader(bytes);
  try {
    // The index only picks the subtype below: field 0 is decoded with kSingleSub, field 1 with
    // kWideMemo, field 2 with kSingleSub again.
    for (std::size_t i = 0; !reader.AtEnd(); ++i) {
      const RawField f = reader.Next();
      for (int type : kTypes) {
        // A type that rejects the field must not stop the others, so each attempt has its own
        // handler.
        try {
          const Value v = DecodeValue(f, type, i % 2 ? dbx::kWideMemo : dbx::kSingleSub, kDefaultAnsiCodePage);
          (void)HeldSize(f, v);
          RowWriter w;
          // One decoded value goes through each writer that takes its kind, whatever type number
          // produced it.
          if (auto* s = std::get_if<std::wstring>(&v)) {
            w.WideString(*s);
            w.AnsiString(Utf16ToCodePage(kDefaultAnsiCodePage, *s));
          } else if (auto* d = std::get_if<DateTime>(&v)) {
            w.TimeStamp(*d);
            w.Date(*d);
            w.Time(*d);
          } else if (auto* n = std::get_if<std::int64_t>(&v)) {
            w.Int(*n);
          } else if (auto* x = std::get_if<double>(&v)) {
            w.Double(*x);
            w.Single(static_cast<float>(*x));
          }
        } catch (const DataSnapError&) {
        }
      }
    }
  } catch (const ProtocolError&) {
  }
  return 0;
}
