// Requests to the console's notification service as the serving thread handles them: whole
// messages read by the processor, the request handed to the handler and shown in the log. A
// request written out again must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ConsoleNotify.h"
#include "MemoryTransport.h"

namespace {

class Handler : public TConsoleNotify::Iface {
 public:
  void Notify(const INotifyReq& req) override {
    thrift_test::MemoryTransport written;
    thrift::TBinaryProtocol out(written);
    req.Write(out);
    thrift_test::MemoryTransport again(written.Written());
    thrift::TBinaryProtocol in(again);
    TNotifyReqImpl back;
    back.Read(in);
    if (back.ToString() != req.ToString() || back.IsSetNotifyID() != req.IsSetNotifyID() ||
        back.IsSetParams() != req.IsSetParams())
      std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  thrift_test::MemoryTransport input(std::string(reinterpret_cast<const char*>(data), size));
  thrift_test::MemoryTransport output;
  thrift::TBinaryProtocol in(input);
  thrift::TBinaryProtocol out(output);
  Handler handler;
  TConsoleNotify::TProcessorImpl processor(handler);
  try {
    while (input.Left() > 0 && processor.Process(in, out)) {
    }
  } catch (const thrift::TException&) {
  }
  return 0;
}
