#pragma once
// A table that a call returned: its column metadata and its rows, fetched batch by batch
// with "next" as the caller moves on. Closing it (or destroying it) tells the server.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Protocol.h"
#include "ReplyDecoder.h"
#include "Value.h"

namespace datasnap {

namespace detail {
class Link;
}

class TableReader {
 public:
  ~TableReader();
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  const std::vector<Column>& Columns() const { return meta_.columns; }
  std::size_t ColumnCount() const { return meta_.columns.size(); }
  // Index of the column with this name (without regard to case), or -1.
  int ColumnIndex(std::wstring_view name) const;

  // Moves to the next row; false when there is none.
  bool Next();
  // A value of the current row.
  const Value& Get(std::size_t column) const;
  void Close();

 private:
  friend class Command;
  TableReader(std::shared_ptr<detail::Link> link, std::uint64_t generation, TableMeta meta, DecodedBatch first,
              unsigned codePage);

  std::shared_ptr<detail::Link> link_;
  std::uint64_t generation_;
  TableMeta meta_;
  unsigned codePage_;
  std::deque<Row> rows_;
  Row current_;
  bool haveCurrent_ = false;
  bool last_ = false;
  bool closed_ = false;
  std::int64_t position_ = 0;  // rows received so far
  BlobCounter blobs_;
};

}  // namespace datasnap
