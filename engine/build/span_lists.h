// Document lists, read and written one span at a time.
#pragma once

#include <functional>

#include "code/eheaders/free_span_records.h"

namespace orn {

// Is given the code of a data-set function that has failed, and throws.
using ListFailure = std::function<void(std::uint16_t rc)>;

// Readers and writers use their span buffer only during a call, so they may share one.

class SpanListReader {
 public:
  // Reads the first span. Lists that are read in turns should each have their own read buffer.
  SpanListReader(SystemCtlBlk& scb, DataSetName name, ListPosition list, SpanBuffer& buffer,
                 std::uint32_t readBuffer, ListFailure fail);

  // Null at the end.
  const Span* current() const { return current_ ? &*current_ : nullptr; }
  void advance();
  // If the current span has the number of `span`: adds its documents to that, and advances.
  void mergeInto(Span& span);

 private:
  void read(ListRead mode);

  SystemCtlBlk& scb_;
  DataSetName name_;
  ListPosition list_;
  SpanBuffer& buffer_;
  std::uint32_t readBuffer_;
  ListFailure fail_;
  SpanBookmark bookmark_;
  bool hasMore_ = false;
  std::optional<Span> current_;
};

// Only one list of a data set can be written at a time.
class SpanListWriter {
 public:
  SpanListWriter(SystemCtlBlk& scb, DataSetName name, SpanBuffer& buffer, ListFailure fail)
      : scb_(scb), name_(name), buffer_(buffer), fail_(std::move(fail)) {}

  void write(const Span& span);

  ListPosition position() const { return position_; }  // kNoList while the list is empty
  std::uint32_t documents() const { return documents_; }

 private:
  SystemCtlBlk& scb_;
  DataSetName name_;
  SpanBuffer& buffer_;
  ListFailure fail_;
  ListPosition position_ = kNoList;
  std::uint32_t documents_ = 0;
};

}  // namespace orn
