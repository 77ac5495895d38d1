// The merge of sorted runs that lie in one file, which both sorts end with.
#pragma once

#include <vector>

#include "code/eheaders/record_sort.h"
#include "platform/os/file.h"

namespace orn {

// In a run, a record without a fixed length stands behind a 16-bit length that counts itself.
inline constexpr std::size_t kStoredLengthSize = sizeof(std::uint16_t);

struct Run {
  std::uint64_t offset;
  std::uint64_t length;
};

// Of equal records, the one from the earlier run comes first.
class RunMerge {
 public:
  static constexpr std::size_t kVariableLength = 0;

  // Takes a buffer of `bufferSize` for each run, or throws std::bad_alloc.
  RunMerge(const os::File& file, const std::vector<Run>& runs, std::size_t recordLength,
           std::size_t bufferSize, SortCompare compare);

  // Ok, End or ReadFailed. The record stays valid until the next call.
  SortStatus next(ByteView& record);

 private:
  struct Input {
    Run unread;  // the part of the run that is still in the file
    Bytes buffer;
    ByteView held;  // the part in the buffer, behind the current record
    ByteView record;
  };

  SortStatus start();
  SortStatus replaceSmallest();
  SortStatus advance(Input& input);
  bool hold(Input& input, std::size_t length);
  bool before(const Input* a, const Input* b) const;
  void siftDown(std::size_t place);

  const os::File& file_;
  std::size_t recordLength_;
  SortCompare compare_;
  std::vector<Input> inputs_;  // in the order of the runs
  std::vector<Input*> heap_;   // those with a current record, the smallest first
  bool started_ = false;
};

// Collects records, and writes them to a file in large pieces.
class RunWriter {
 public:
  RunWriter(os::File& file, std::uint64_t offset, std::size_t bufferSize);

  void put(ByteView bytes);
  [[nodiscard]] bool flush();  // false when any write has failed
  std::uint64_t offset() const { return offset_ + buffer_.size(); }

 private:
  os::File& file_;
  std::uint64_t offset_;
  Bytes buffer_;
  bool failed_ = false;
};

}  // namespace orn
