// Writing sorted runs, and merging them.
#include "engine/sort/run_merge.h"

#include <algorithm>

namespace orn {

// Merges sorted runs through one buffer per run and a binary heap of the runs' current records.
// The first next() loads a record from each run; later calls first replace the one delivered
// before, which is why that record stays valid until then. The heap points into inputs_, so that
// vector must not grow after construction. RunWriter is the writing side: it gathers bytes and
// remembers a failed write until flush() reports it.
RunMerge::RunMerge(const os::File& file, const std::vector<Run>& runs, std::size_t recordLength,
                   std::size_t bufferSize, SortCompare compare)
    : file_(file), recordLength_(recordLength), compare_(std::move(compare)) {
  inputs_.reserve(runs.size());
  heap_.reserve(runs.size());
  for (const Run& run : runs) {
    inputs_.push_back({run, Bytes(std::min<std::uint64_t>(bufferSize, run.length))});
  }
}

SortStatus RunMerge::next(ByteView& record) {
  const SortStatus status = started_ ? replaceSmallest() : start();
  if (status != SortStatus::Ok) return status;
  if (heap_.empty()) return SortStatus::End;
  record = heap_.front()->record;
  return SortStatus::Ok;
}

SortStatus RunMerge::start() {
  started_ = true;
  for (Input& input : inputs_) {
    const SortStatus status = advance(input);
    if (status == SortStatus::ReadFailed) return status;
    // An empty run gives End at once and never enters the heap.
    if (status == SortStatus::Ok) heap_.push_back(&input);
  }
  // Places without children are heaps already, so the work starts at the last parent: with 5 runs,
  // at place 1, then 0.
  for (std::size_t place = heap_.size() / 2; place > 0; --place) siftDown(place - 1);
  return SortStatus::Ok;
}

SortStatus RunMerge::replaceSmallest() {
  if (heap_.empty()) return SortStatus::End;
  const SortStatus status = advance(*heap_.front());
  if (status == SortStatus::ReadFailed) return status;
  if (status == SortStatus::End) {
    // The run is used up, so the last entry takes its place and sinks to where it belongs.
    heap_.front() = heap_.back();
    heap_.pop_back();
  }
  siftDown(0);
  return SortStatus::Ok;
}

SortStatus RunMerge::advance(Input& input) {
  if (input.held.empty() && input.unread.length == 0) return SortStatus::End;

  std::size_t start = 0;
  std::size_t end = recordLength_;
  if (recordLength_ == kVariableLength) {
    if (!hold(input, kStoredLengthSize)) return SortStatus::ReadFailed;
    start = kStoredLengthSize;
    end = loadLE<std::uint16_t>(input.held, 0);
  }
  // A stored length below 2 cannot even cover itself and counts as a damaged run.
  if (end < start || !hold(input, end)) return SortStatus::ReadFailed;
  input.record = input.held.subspan(start, end - start);
  input.held = input.held.subspan(end);
  return SortStatus::Ok;
}

// Sees to it that the buffer holds the run's next `length` bytes.
bool RunMerge::hold(Input& input, std::size_t length) {
  const std::size_t kept = input.held.size();
  if (kept >= length) return true;

  // The rest must move to the front before the buffer is resized, because held points into that
  // buffer.
  storeBytes(input.buffer, 0, input.held);
  if (input.buffer.size() < length) input.buffer.resize(length);
  const std::size_t count =
      std::min<std::uint64_t>(input.buffer.size() - kept, input.unread.length);
  const ByteSpan filled = ByteSpan(input.buffer).first(kept + count);
  if (file_.readAt(input.unread.offset, filled.last(count)).count != count) return false;
  input.unread = {input.unread.offset + count, input.unread.length - count};
  input.held = filled;
  // False here means that the run ends in the middle of a record.
  return filled.size() >= length;
}

bool RunMerge::before(const Input* a, const Input* b) const {
  const int order = compare_(a->record, b->record);
  // The inputs lie in one vector in the order of the runs, so the lower address is the earlier
  // run.
  return order < 0 || (order == 0 && a < b);
}

void RunMerge::siftDown(std::size_t place) {
  for (std::size_t child = 2 * place + 1; child < heap_.size(); child = 2 * place + 1) {
    if (child + 1 < heap_.size() && before(heap_[child + 1], heap_[child])) ++child;
    if (!before(heap_[child], heap_[place])) return;
    std::swap(heap_[child], heap_[place]);
    place = child;
  }
}

RunWriter::RunWriter(os::File& file, std::uint64_t offset, std::size_t bufferSize)
    : file_(file), offset_(offset) {
  buffer_.reserve(bufferSize);
}

void RunWriter::put(ByteView bytes) {
  // A piece larger than the buffer's capacity is still taken whole; the buffer grows for it.
  if (buffer_.size() + bytes.size() > buffer_.capacity()) (void)flush();
  appendBytes(buffer_, bytes);
}

bool RunWriter::flush() {
  // After one failure nothing more is written, and every later flush() returns false as well.
  failed_ = failed_ || (!buffer_.empty() && file_.writeAt(offset_, buffer_) != 0);
  offset_ += buffer_.size();
  buffer_.clear();
  return !failed_;
}

}  // namespace orn
