#include "ReplyDecoder.h"

#include "DsError.h"
#include "RowCodec.h"

namespace datasnap {

namespace {

[[noreturn]] void Malformed(const std::wstring& what) {
  throw ProtocolError(L"Malformed reply from the server: " + what + L".");
}

bool IsOutput(int direction) { return direction != dbx::kIn; }

// One field's value; a string or stream with more to come is completed with more_blob first.
Value DecodeField(Protocol& protocol, const RawField& f, int type, int subType, unsigned codePage,
                  const std::function<void(std::string&)>& fetchRest) {
  Value v;
  if (f.more && IsChunkedType(type)) {
    std::string full(f.data);
    fetchRest(full);
    if (f.kind == RawField::Kind::BlobHeader && full.size() != f.blobTotal) Malformed(L"blob length does not match");
    v = DecodeValue(f, type, subType, codePage, &full);
  } else {
    v = DecodeValue(f, type, subType, codePage);
  }
  protocol.Charge(HeldSize(f, v));
  return v;
}

}  // namespace

DecodedBatch DecodeBatch(Protocol& protocol, const TableMeta& meta, const Block& batch, std::int64_t position,
                         BlobCounter& blobs, unsigned codePage) {
  DecodedBatch out;
  out.last = batch.Last();
  RowReader reader(batch.bytes);
  if (meta.columns.empty() && !reader.AtEnd()) Malformed(L"rows in a table without columns");
  while (!reader.AtEnd()) {
    Row row;
    row.reserve(meta.columns.size());
    for (std::size_t c = 0; c < meta.columns.size(); ++c) {
      const Column& col = meta.columns[c];
      // The server serves the rest of a long column from the reader's current row.
      row.push_back(DecodeField(protocol, reader.Next(), col.type, col.subType, codePage, [&](std::string& full) {
        protocol.MoreBlob(full, meta.commandHandle, ++blobs.next, position, static_cast<std::int32_t>(c), false,
                          meta.rowHandle);
      }));
    }
    protocol.Charge(sizeof(Row) + sizeof(void*) * 4);  // the row's own bookkeeping
    out.rows.push_back(std::move(row));
    ++position;
  }
  // A batch that promises more must carry rows, or a broken server could keep us asking.
  if (!out.last && out.rows.empty()) Malformed(L"empty row batch");
  return out;
}

namespace {

CallOutputs DecodeAll(Protocol& protocol, const std::vector<ParamMeta>& params, ExecuteReply& reply,
                      std::int32_t commandHandle, BlobCounter& blobs, unsigned codePage) {
  CallOutputs out;
  if (reply.rowsAffected) out.rowsAffected = *reply.rowsAffected;
  // The table parameters that got a reader: a nil data set or reader is null in the row and
  // has no table element, so the readers belong to the non-null ones, in parameter order.
  std::vector<std::size_t> tableOrdinals;
  if (reply.row) {
    RowReader r(*reply.row);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const ParamMeta& meta = params[i];
      if (r.AtEnd()) Malformed(L"too few values in the result row");
      const RawField f = r.Next();
      if (!IsOutput(meta.direction)) continue;
      if (meta.type == dbx::kTable) {
        if (f.kind != RawField::Kind::Null) tableOrdinals.push_back(i);
        continue;
      }
      // A parameter's row is registered under row handle 0 on the server.
      out.values.emplace_back(i, DecodeField(protocol, f, meta.type, meta.subType, codePage, [&](std::string& full) {
        protocol.MoreBlob(full, commandHandle, ++blobs.next, 0, static_cast<std::int32_t>(i), true, 0);
      }));
    }
    if (!r.AtEnd()) Malformed(L"too many values in the result row");
  }
  if (tableOrdinals.size() != reply.tables.size())
    Malformed(std::to_wstring(reply.tables.size()) + L" tables for " + std::to_wstring(tableOrdinals.size()) +
              L" table results");
  for (std::size_t t = 0; t < reply.tables.size(); ++t) {
    DecodedTable table;
    table.ordinal = tableOrdinals[t];
    table.first = DecodeBatch(protocol, reply.tables[t], reply.firstBatches[t], 0, blobs, codePage);
    table.meta = reply.tables[t];
    out.tables.push_back(std::move(table));
  }
  return out;
}

}  // namespace

CallOutputs DecodeOutputs(Protocol& protocol, const std::vector<ParamMeta>& params, ExecuteReply& reply,
                          std::int32_t commandHandle, BlobCounter& blobs, unsigned codePage) {
  try {
    return DecodeAll(protocol, params, reply, commandHandle, blobs, codePage);
  } catch (const UnsupportedValueError&) {
    // The call fails but the connection stays: the server need not keep its readers.
    for (const TableMeta& t : reply.tables) protocol.ReaderClose(t.rowHandle, t.commandHandle);
    throw;
  }
}

}  // namespace datasnap
