/*
 * Hands out the rows of a table one at a time from a queue, and asks the server for another batch
 * through the link when the queue is empty and the last batch has not been seen. Next must succeed
 * before Get can return a value. Closing drops the queued rows and sends the server a close
 * without waiting for a reply.
 */
#include "TableReader.h"

#include "DsError.h"
#include "Link.h"
#include "base/Text.h"

namespace datasnap {

TableReader::~TableReader() { Close(); }

int TableReader::ColumnIndex(std::wstring_view name) const {
  for (std::size_t i = 0; i < meta_.columns.size(); ++i)
    if (base::SameText(meta_.columns[i].name, name)) return static_cast<int>(i);
  return -1;
}

// position_ counts rows_, not first.rows, which has been moved from by then; this relies on rows_
// being declared before position_.
TableReader::TableReader(std::shared_ptr<detail::Link> link, std::uint64_t generation, TableMeta meta,
                         DecodedBatch first, unsigned codePage)
    : link_(std::move(link)), generation_(generation), meta_(std::move(meta)), codePage_(codePage),
      rows_(std::move(first.rows)), last_(first.last), position_(static_cast<std::int64_t>(rows_.size())) {}

bool TableReader::Next() {
  if (closed_) return false;
  if (rows_.empty() && !last_) {
    DecodedBatch batch = link_->Run(generation_, [&](Protocol& p) {
      try {
        return DecodeBatch(p, meta_, p.Next(meta_.rowHandle, position_, meta_.commandHandle), position_, blobs_,
                           codePage_);
      } catch (const UnsupportedValueError&) {
        // This reader cannot go on; the connection can.
        closed_ = true;
        // closed_ is already set, so the destructor will not send a second close.
        p.ReaderClose(meta_.rowHandle, meta_.commandHandle);
        throw;
      }
    });
    // Reached only when the fetch succeeded, so a failed one leaves the position unchanged.
    position_ += static_cast<std::int64_t>(batch.rows.size());
    last_ = batch.last;
    rows_ = std::move(batch.rows);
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
