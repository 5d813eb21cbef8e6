#pragma once
// A read-only data set over a table reader that it owns: columns from the reader's metadata,
// rows fetched from the reader as the cursor reaches them.
#include <memory>

#include "TableReader.h"
#include "base/DataSet.h"

namespace datasnap {

class ReaderDataSet : public TDataSet {
 public:
  explicit ReaderDataSet(std::unique_ptr<TableReader> reader);

 protected:
  bool FetchRow(std::vector<TFieldValue>& row) override;

 private:
  std::unique_ptr<TableReader> reader_;
};

// The proxies' step for a data-set result: take the reader over and open a data set on it.
std::unique_ptr<ReaderDataSet> OpenReaderDataSet(std::unique_ptr<TableReader> reader);

}  // namespace datasnap
