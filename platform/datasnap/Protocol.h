#pragma once
// The client side of the DBX JSON message exchange over one channel: each operation writes
// its request and reads exactly its reply. Plain C++. A ProtocolError leaves the stream
// unusable; a RemoteError (the server's error reply) leaves it in step.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Channel.h"
#include "Tokenizer.h"

namespace datasnap {

struct ParamMeta {
  int type = 0;
  int subType = 0;
  int direction = 0;
  std::int64_t precision = 0;
  int scale = 0;
  std::wstring name;
  int childPosition = 0;
  std::int64_t size = 0;
  int flags = 0;
};

struct Column {
  std::wstring name;
  int type = 0;
  int subType = 0;
  std::int64_t precision = 0;
  int scale = 0;
  std::int64_t size = 0;
  int flags = 0;
  int direction = 0;
};

struct TableMeta {
  std::int32_t commandHandle = 0;
  std::int32_t rowHandle = 0;
  std::vector<Column> columns;
};

struct ExecuteReply {
  std::optional<std::int64_t> rowsAffected;
  std::optional<std::vector<ParamMeta>> parameters;
  std::optional<std::string> row;  // absent for a method without outputs
  std::vector<TableMeta> tables;
  std::vector<Block> firstBatches;  // one per table
};

// Answers the server's own requests that arrive while a command runs. Each returns the whole
// message to send back (data or the error form).
class ExecuteListener {
 public:
  virtual ~ExecuteListener() = default;
  virtual std::string OnCallback(int ordinal, int argKind, const nlohmann::json& value) = 0;
  virtual std::string OnMoreBlob(int ordinal) = 0;
};

class Protocol {
 public:
  static constexpr std::size_t kMaxValue = 64u << 20;  // one value assembled from more_blob chunks
  static constexpr std::size_t kMaxParams = 4096;

  explicit Protocol(ByteChannel& channel) : channel_(channel), in_(channel) {}

  struct ConnectReply {
    std::int32_t handle = 0;
    std::wstring product;
    std::int32_t version = 0;
  };
  ConnectReply Connect(const std::vector<std::pair<std::wstring, std::wstring>>& properties);

  struct PrepareReply {
    std::int32_t handle = 0;
    std::vector<ParamMeta> parameters;
  };
  PrepareReply Prepare(std::wstring_view commandType, std::wstring_view text);

  ExecuteReply Execute(std::int32_t commandHandle, std::string_view row, ExecuteListener& listener);
  Block Next(std::int32_t rowHandle, std::int64_t position, std::int32_t commandHandle);
  // The rest of a long value: every more_blob chunk, appended to `value`.
  void MoreBlob(std::string& value, std::int32_t commandHandle, std::int32_t blobHandle, std::int64_t row,
                std::int32_t ordinal, bool isOutParam, std::int32_t rowHandle);

  // Connect, Prepare, Execute and Next each start a request: what its reply makes the client
  // hold is counted from zero, and decoders add what they build from it. more_blob chunks
  // belong to the request that needed them.
  void Charge(std::size_t bytes) { in_.Charge(bytes); }

  // These three have no reply.
  void ReaderClose(std::int32_t rowHandle, std::int32_t commandHandle);
  void CommandClose(std::int32_t commandHandle);
  void Disconnect(std::int32_t connectionHandle);

 private:
  // Reads '{' and the first key; an error reply is raised as RemoteError here.
  std::wstring ReadMessageKey();
  [[noreturn]] void ThrowRemoteError();
  std::vector<ParamMeta> ReadParameterList();
  TableMeta ReadTable();
  Block ReadDataMessage();

  ByteChannel& channel_;
  Tokenizer in_;
};

}  // namespace datasnap
