// The client's side of one call over a fake socket: the input is everything the server sends
// back (connect, prepare, execute with its callbacks and more_blob requests, then the readers'
// batches), decoded as the command and its readers decode it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MemoryChannel.h"
#include "datasnap/CodePage.h"
#include "datasnap/DsError.h"
#include "datasnap/MessageWriter.h"
#include "datasnap/ReplyDecoder.h"
#include "datasnap/RowCodec.h"

namespace {

struct Answers : datasnap::ExecuteListener {
  std::string OnCallback(int, int, const nlohmann::json&) override { return datasnap::msg::Data(4, "null"); }
  std::string OnMoreBlob(int) override { return datasnap::msg::Data(-1, "z"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace datasnap;
  MemoryChannel ch(std::string(reinterpret_cast<const char*>(data), size), 11);
  Protocol p(ch);
  Answers answers;
  try {
    p.Connect({{L"HostName", L"h"}});
    const Protocol::PrepareReply prepared = p.Prepare(L"DataSnap.ServerMethod", L"T.M");
    RowWriter w;
    for (std::size_t i = 0; i < prepared.parameters.size(); ++i) w.Null();
    ExecuteReply reply = p.Execute(prepared.handle, w.Bytes(), answers);
    BlobCounter blobs;
    CallOutputs out = DecodeOutputs(p, prepared.parameters, reply, prepared.handle, blobs, kDefaultAnsiCodePage);
    for (DecodedTable& t : out.tables) {
      std::int64_t position = static_cast<std::int64_t>(t.first.rows.size());
      for (bool last = t.first.last; !last;) {
        const DecodedBatch batch =
            DecodeBatch(p, t.meta, p.Next(t.meta.rowHandle, position, t.meta.commandHandle), position, blobs,
                        kDefaultAnsiCodePage);
        position += static_cast<std::int64_t>(batch.rows.size());
        last = batch.last;
      }
      p.ReaderClose(t.meta.rowHandle, t.meta.commandHandle);
    }
  } catch (const DataSnapError&) {
  }
  return 0;
}
