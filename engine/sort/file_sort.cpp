// The sort of a file of fixed-length records: runs are sorted in place, then merged into the
// output.
#include "code/eheaders/file_sort.h"

#include <algorithm>
#include <cstring>

#include "code/eheaders/caller_area.h"
#include "code/eheaders/logical_files.h"
#include "code/eheaders/system_control_block.h"
#include "engine/sort/run_merge.h"

namespace orn {
namespace {

// Sorts a file by the bytes of its whole records, behind a header that is copied unchanged. The
// input is divided into runs that fit one block; each is read, sorted and written back to its
// place, and then all are merged into the output. The input is therefore overwritten with sorted
// runs. Each step returns an Outcome, and the first failure ends the sort and is traced by
// `G_SEQ_FILE_SORT`.
constexpr std::size_t kBlockSize = 0x60000;
constexpr std::size_t kMostRuns = 512;
constexpr std::size_t kMergeBufferSize = 0xC000;
constexpr std::size_t kSmallestMergeBuffer = 300;

// Several failures share one result for the caller; the trace id tells them apart.
struct Outcome {
  bool failed() const { return result != FileSortResult::Done; }

  FileSortResult result;
  std::string_view traceId;
};
constexpr Outcome kDone{FileSortResult::Done, {}};
constexpr Outcome kNoStorage{FileSortResult::NoStorage, "UPS11"};
constexpr Outcome kOpenFailed{FileSortResult::WriteFailed, "UPS13"};
constexpr Outcome kPositioningFailed{FileSortResult::ReadFailed, "UPS16"};
constexpr Outcome kReadFailed{FileSortResult::ReadFailed, "UPS17"};
constexpr Outcome kWriteFailed{FileSortResult::WriteFailed, "UPS18"};
constexpr Outcome kTooManyRuns{FileSortResult::ReadFailed, "UPS19"};

// Compares as unsigned bytes and relies on equal lengths. Records that compare equal are
// identical, so their order after the sort does not matter.
int compareRecords(ByteView a, ByteView b) { return std::memcmp(a.data(), b.data(), a.size()); }

class FileSort {
 public:
  FileSort(os::File input, os::File output, std::size_t recordLength, std::size_t headerLength)
      : input_(std::move(input)),
        output_(std::move(output)),
        recordLength_(recordLength),
        headerLength_(headerLength) {}

  Outcome run() {
    // Comes first so that a file of the wrong size or with too many runs is refused before the
    // input is changed.
    if (const Outcome outcome = findRuns(); outcome.failed()) return outcome;
    if (const Outcome outcome = copyHeader(); outcome.failed()) return outcome;
    for (const Run& run : runs_) {
      if (const Outcome outcome = sortInPlace(run); outcome.failed()) return outcome;
    }
    if (const Outcome outcome = merge(); outcome.failed()) return outcome;
    return input_.close() == 0 && output_.close() == 0 ? kDone : kWriteFailed;
  }

 private:
  Outcome findRuns() {
    const auto size = input_.size();
    if (!size) return kPositioningFailed;
    // The first test also protects the subtraction, which is unsigned and would wrap for a file
    // shorter than its header.
    if (*size < headerLength_ || (*size - headerLength_) % recordLength_ != 0) return kReadFailed;
    // Rounded down to whole records, so no record is split between runs. Records of 1000 bytes
    // give runs of 393000; with a header of 10 and 800000 bytes of data they start at 10, 393010
    // and 786010, the last with 14000 bytes.
    const std::uint64_t runLength = kBlockSize / recordLength_ * recordLength_;
    for (std::uint64_t offset = headerLength_; offset < *size; offset += runLength) {
      if (runs_.size() == kMostRuns) return kTooManyRuns;
      runs_.push_back({offset, std::min(runLength, *size - offset)});
    }
    return kDone;
  }

  Outcome copyHeader() {
    Bytes header(headerLength_);
    if (input_.readAt(0, header).count != header.size()) return kReadFailed;
    return output_.writeAt(0, header) == 0 ? kDone : kWriteFailed;
  }

  Outcome sortInPlace(const Run& run) {
    const ByteSpan block = block_.span().first(run.length);
    if (input_.readAt(run.offset, block).count != block.size()) return kReadFailed;

    // Only the views are sorted; the records themselves stay in the block until they are written
    // out in order.
    std::vector<ByteView> records(block.size() / recordLength_);
    for (std::size_t i = 0; i < records.size(); ++i) {
      records[i] = block.subspan(i * recordLength_, recordLength_);
    }
    std::ranges::sort(records, [](ByteView a, ByteView b) { return compareRecords(a, b) < 0; });

    // Goes back to the same offset with the same length, so the entries of `runs_` still hold for
    // the merge.
    RunWriter out(input_, run.offset, block.size());
    for (const ByteView record : records) out.put(record);
    return out.flush() ? kDone : kWriteFailed;
  }

  std::optional<RunMerge> startMerge() const {
    // When storage runs out, tries again with two thirds of the size: 49152, 32768, 21845 and so
    // on down to 378. The next step, 252, is below the minimum and ends the attempts.
    for (std::size_t size = kMergeBufferSize; size >= kSmallestMergeBuffer; size = size * 2 / 3) {
      try {
        return std::make_optional<RunMerge>(input_, runs_, recordLength_, size, compareRecords);
      } catch (const std::bad_alloc&) {
        // Smaller buffers only take longer.
      }
    }
    return std::nullopt;
  }

  Outcome merge() {
    RunWriter out(output_, headerLength_, kBlockSize);
    std::optional<RunMerge> merge = startMerge();
    if (!merge) return kNoStorage;
    ByteView record;
    SortStatus status;
    while ((status = merge->next(record)) == SortStatus::Ok) out.put(record);
    // The loop also stops on an error, so anything but a regular end counts as a failed read.
    if (status != SortStatus::End) return kReadFailed;
    return out.flush() ? kDone : kWriteFailed;
  }

  os::File input_;
  os::File output_;
  std::size_t recordLength_;
  std::size_t headerLength_;
  std::vector<Run> runs_;
  RawBytes block_{kBlockSize};
};

Outcome sortFile(SystemCtlBlk& scb, std::string_view input, std::string_view output,
                 std::size_t recordLength, std::size_t headerLength) {
  // A length of zero would divide by zero in `findRuns`, and one above the block size would give
  // runs of length 0. Both are refused before a file is opened.
  if (recordLength == 0 || recordLength > kBlockSize) return kReadFailed;
  os::File from = g_lopen(scb, input, os::OpenMode::ReadWrite);
  if (!from.isOpen()) return kOpenFailed;
  // Opened after the input, so that an input that cannot be opened leaves the existing output as
  // it was.
  os::File to = g_lopen(scb, output, os::OpenMode::Truncate);
  if (!to.isOpen()) return kOpenFailed;
  // Covers the block allocated with the FileSort object as well as the lists built while it runs.
  try {
    return FileSort(std::move(from), std::move(to), recordLength, headerLength).run();
  } catch (const std::bad_alloc&) {
    return kNoStorage;
  }
}

}  // namespace

FileSortResult G_SEQ_FILE_SORT(SystemCtlBlk& scb, std::string_view input, std::string_view output,
                               std::size_t recordLength, std::size_t headerLength) {
  g_ctrace(scb, "UPS00", input, TraceLevel::Entry);
  const Outcome outcome = sortFile(scb, input, output, recordLength, headerLength);
  if (outcome.failed()) g_ctrace(scb, outcome.traceId, input, TraceLevel::Error);
  g_ctrace(scb, "UPS99", output, TraceLevel::Exit);
  return outcome.result;
}

}  // namespace orn
