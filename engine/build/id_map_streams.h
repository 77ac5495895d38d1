// The id maps and the sort of ids as streams of entries. A failure throws the stream's reason.
//
// A reader's `current` is null at the end, and otherwise valid until `advance`. It stands before
// the first entry until `advance` has been called once.
#pragma once

#include <functional>

#include "code/eheaders/id_maps.h"
#include "code/eheaders/record_sort.h"
#include "engine/build/build_step.h"

namespace orn {

// Reads a map that is open for reading, in its own order. `Buffer` is DixBuffer or DexBuffer.
template <typename Buffer>
class MapInput {
 public:
  MapInput(SystemCtlBlk& scb, DataSetName name, ByteSpan storage)
      : scb_(scb), name_(name), buffer_(storage), position_(buffer_) {}
  MapInput(const MapInput&) = delete;

  const IdMapEntry* current() const { return position_ == buffer_.end() ? nullptr : &*position_; }
  void advance(ReasonId reason);

 private:
  SystemCtlBlk& scb_;
  DataSetName name_;
  Buffer buffer_;
  IdMapBuffer::Iterator position_;
};

// Writes a map that was just created. The entries come in its order, and `flush` ends them.
template <typename Buffer>
class MapOutput {
 public:
  MapOutput(SystemCtlBlk& scb, DataSetName name, ByteSpan storage, std::string_view eyeCatcher,
            ReasonId reason)
      : scb_(scb), name_(name), buffer_(storage, eyeCatcher), reason_(reason) {}

  void add(const IdMapEntry& entry);
  void flush();

 private:
  SystemCtlBlk& scb_;
  DataSetName name_;
  Buffer buffer_;
  ReasonId reason_;
};

// A sort of ids with their numbers, into the order of a DEX with the control block's separator.
RecordSortPtr startIdSort(const SystemCtlBlk& scb, ReasonId reason);
void putToIdSort(RecordSort& sort, const IdMapEntry& entry, ReasonId reason);

// Reads that sort, one entry for each key: the one that was put last. The numbers of the others go
// to `superseded`.
class SortedIds {
 public:
  SortedIds(RecordSort& sort, char separator, ReasonId reason,
            std::function<void(std::uint32_t)> superseded = {});
  SortedIds(const SortedIds&) = delete;

  const IdMapEntry* current() const { return current_ ? &*current_ : nullptr; }
  void advance();

 private:
  void fetch();

  RecordSort& sort_;
  char separator_;
  ReasonId reason_;
  std::function<void(std::uint32_t)> superseded_;
  std::optional<IdMapEntry> next_;  // its id lies in the sort
  std::optional<IdMapEntry> current_;
  std::string currentId_;
};

}  // namespace orn
