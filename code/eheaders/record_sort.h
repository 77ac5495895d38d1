// The external sort of variable-length records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/os/bytes.h"
#include "platform/services/values.h"

namespace orn {

// Negative when `a` comes before `b`, 0 when they are equal, else positive.
using SortCompare = std::function<int(ByteView a, ByteView b)>;

enum class SortStatus {
  Ok = 0,
  End = 1,  // no record is left
  RecordTooLong = 2,
  CannotCreate = 3,  // this and the next three are about the run file
  WriteFailed = 4,
  ReadFailed = 5,
  SeekFailed = 6,
  NoStorage = 7,
};

struct SortOptions {
  std::size_t workAreaSize = 1'024'000;  // halved while storage is short, down to 64,000
  bool spool = false;                    // the records come back in the order they were put
};

// Put any number of records, then get them until the answer is not Ok. Equal records come back in
// the order they were put. A sort that fits in its work area touches no file. After a failure
// other than RecordTooLong, every call repeats that failure.
class RecordSort;
struct RecordSortEnd {
  void operator()(RecordSort* sort) const;
};
using RecordSortPtr = std::unique_ptr<RecordSort, RecordSortEnd>;

// Both answer null when storage is exhausted. The run file goes to the work directory of the index
// with that number, or to the given directory. `recordSize` is a hint, and no limit.
RecordSortPtr g_sort_init_idxnumber(std::size_t recordSize, SortCompare compare,
                                    std::uint16_t indexNumber, SortOptions options = {});
RecordSortPtr g_sort_init_location(std::size_t recordSize, SortCompare compare,
                                   const KOVLocation& directory, SortOptions options = {});

// A record has at most 65533 bytes. A put after the first get is a logic error and throws.
[[nodiscard]] SortStatus g_sort_put(RecordSort& sort, ByteView record);
// The record stays valid until the next call.
[[nodiscard]] SortStatus g_sort_get(RecordSort& sort, ByteView& record);
// Ends the sort ahead of its owner, and with it the run file. A null sort is fine.
inline SortStatus g_sort_end(RecordSortPtr& sort) {
  sort.reset();
  return SortStatus::Ok;
}

}  // namespace orn
