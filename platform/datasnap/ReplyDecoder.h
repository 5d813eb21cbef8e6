#pragma once
// Turns what a call returned into values: the result row (the rest of long values fetched with
// more_blob), and the readers' batches of rows. Plain C++ over Protocol. Everything decoded is
// counted against the reply's bound.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Protocol.h"
#include "Value.h"

namespace datasnap {

using Row = std::vector<Value>;

struct DecodedBatch {
  std::deque<Row> rows;
  bool last = false;
};

struct DecodedTable {
  std::size_t ordinal = 0;  // the table parameter it belongs to
  TableMeta meta;
  DecodedBatch first;
};

struct CallOutputs {
  std::int64_t rowsAffected = -1;
  std::vector<std::pair<std::size_t, Value>> values;  // out, in/out and return values by ordinal
  std::vector<DecodedTable> tables;
};

// Numbers the more_blob requests of one command or reader.
struct BlobCounter {
  std::int32_t next = 0;
};

// The rows of one batch of a reader whose first row is number `position`.
DecodedBatch DecodeBatch(Protocol& protocol, const TableMeta& meta, const Block& batch, std::int64_t position,
                         BlobCounter& blobs, unsigned codePage);

// The outputs of an execute reply for the parameters the command was prepared with.
CallOutputs DecodeOutputs(Protocol& protocol, const std::vector<ParamMeta>& params, ExecuteReply& reply,
                          std::int32_t commandHandle, BlobCounter& blobs, unsigned codePage);

}  // namespace datasnap
