// The server's replies to each kind of request, read in the order a session sends them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MemoryChannel.h"
#include "datasnap/DsError.h"
#include "datasnap/MessageWriter.h"
#include "datasnap/Protocol.h"

namespace {

struct Answers : datasnap::ExecuteListener {
  std::string OnCallback(int, int, const nlohmann::json& value) override {
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return datasnap::msg::Data(static_cast<std::int64_t>(text.size()), text);
  }
  std::string OnMoreBlob(int) override { return datasnap::msg::Data(-2, "ab"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace datasnap;
  MemoryChannel ch(std::string(reinterpret_cast<const char*>(data), size), 5);
  Protocol p(ch);
  Answers answers;
  // A server error leaves the stream in step, so the next request goes on reading.
  auto step = [](auto&& f) {
    try {
      f();
    } catch (const RemoteError&) {
    }
  };
  try {
    step([&] { p.Connect({{L"HostName", L"h"}}); });
    step([&] { p.Prepare(L"DataSnap.ServerMethod", L"T.M"); });
    step([&] { p.Execute(1, "\xC0", answers); });
    step([&] { p.Next(1, 0, 1); });
    step([&] {
      std::string value;
      p.MoreBlob(value, 1, 1, 0, 0, true, 0);
    });
  } catch (const DataSnapError&) {
  }
  return 0;
}
