#include "TableReader.h"

#include "DsError.h"
#include "Link.h"
#include "RowCodec.h"
#include "base/Text.h"

namespace datasnap {

TableReader::~TableReader() { Close(); }

int TableReader::ColumnIndex(std::wstring_view name) const {
  for (std::size_t i = 0; i < meta_.columns.size(); ++i)
    if (base::SameText(meta_.columns[i].name, name)) return static_cast<int>(i);
  return -1;
}

void TableReader::AppendBatch(Protocol& protocol, const Block& batch) {
  last_ = batch.Last();
  RowReader reader(batch.bytes);
  if (meta_.columns.empty() && !reader.AtEnd()) throw ProtocolError(L"Rows in a table without columns.");
  std::size_t added = 0;
  while (!reader.AtEnd()) {
    std::vector<Value> row;
    row.reserve(meta_.columns.size());
    for (std::size_t c = 0; c < meta_.columns.size(); ++c) {
      const Column& col = meta_.columns[c];
      const RawField f = reader.Next();
      if (f.more && IsChunkedType(col.type)) {
        // The server serves the rest of a long column from its current row.
        std::string full(f.data);
        protocol.MoreBlob(full, meta_.commandHandle, ++nextBlobHandle_, position_, static_cast<std::int32_t>(c),
                          false, meta_.rowHandle);
        row.push_back(DecodeValue(f, col.type, col.subType, &full));
      } else {
        row.push_back(DecodeValue(f, col.type, col.subType));
      }
    }
    rows_.push_back(std::move(row));
    ++position_;
    ++added;
  }
  // A batch that promises more must carry rows, or a broken server could keep us asking.
  if (!last_ && added == 0) throw ProtocolError(L"Malformed reply from the server: empty row batch.");
}

bool TableReader::Next() {
  if (closed_) return false;
  if (rows_.empty() && !last_) {
    link_->Run(generation_, [&](Protocol& p) {
      AppendBatch(p, p.Next(meta_.rowHandle, position_, meta_.commandHandle));
      return 0;
    });
  }
  if (rows_.empty()) {
    haveCurrent_ = false;
    return false;
  }
  current_ = std::move(rows_.front());
  rows_.pop_front();
  haveCurrent_ = true;
  return true;
}

const Value& TableReader::Get(std::size_t column) const {
  if (!haveCurrent_) throw DataSnapError(L"The reader has no current row.");
  if (column >= current_.size()) throw DataSnapError(L"Column index out of range.");
  return current_[column];
}

void TableReader::Close() {
  if (closed_) return;
  closed_ = true;
  rows_.clear();
  haveCurrent_ = false;
  if (link_->IsOpen())
    link_->TryRunNoReply(generation_, [&](Protocol& p) {
      p.ReaderClose(meta_.rowHandle, meta_.commandHandle);
      return 0;
    });
}

}  // namespace datasnap
