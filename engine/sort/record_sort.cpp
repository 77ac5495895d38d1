// The external sort of variable-length records.
//
// Records are collected in a work area. A full one is sorted and written to the run file as
//
//   length of the run (4 bytes), then each record behind its stored length (2 bytes)
#include "code/eheaders/record_sort.h"

#include <array>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "code/eheaders/caller_area.h"
#include "code/eheaders/logical_files.h"
#include "engine/sort/run_merge.h"
#include "platform/services/pointer_sort.h"

namespace orn {
namespace {

// Sorts records in a bounded work area and spills to a run file when a record no longer fits.
// Records arrive through put(), which has writeRun() sort and append the full area. The first
// get() ends the input: without a run file the area is sorted and read directly, otherwise the
// rest is written as a last run, the area is freed and RunMerge delivers. The steps share status_,
// so the first failure, or the end, stops all later ones.
constexpr std::size_t kLastSizeToHalve = 102'400;
constexpr std::size_t kMergeBuffersPerWorkArea = 4;
constexpr std::size_t kWriteBufferSize = 64 * 1024;
// The 16-bit stored length counts its own two bytes, so the longest record has 65535 - 2 = 65533
// bytes.
constexpr std::size_t kLongestRecord =
    std::numeric_limits<std::uint16_t>::max() - kStoredLengthSize;

using RunHeader = std::array<std::uint8_t, sizeof(std::uint32_t)>;
using RunFileMaker = std::function<std::unique_ptr<TemporaryFile>()>;

// The records stay where they were put; only the pointers to them are sorted.
class WorkArea {
 public:
  explicit WorkArea(std::size_t size) : bytes_(size) {}

  std::size_t count() const { return pointers_.size(); }
  std::size_t dataSize() const { return used_; }

  // A pointer counts against the size of the area just as its record does.
  bool hasRoomFor(ByteView record) const {
    const std::size_t pointers = (count() + 1) * sizeof(Pointer);
    // With an area of 1000 bytes and 10 records taking 900, a record of 26 bytes just fits: 28 +
    // 900 + 2 + 26 + 11 * 4 = 1000. One of 27 does not.
    return kOverhead + used_ + kStoredLengthSize + record.size() + pointers <= bytes_.span().size();
  }
  void add(ByteView record) {
    // The pointer is the offset of the stored length, so it is taken before used_ moves on. If
    // push_back throws, used_ is unchanged.
    pointers_.push_back(static_cast<Pointer>(used_));
    storeLE<std::uint16_t>(bytes_.span(), used_, kStoredLengthSize + record.size());
    storeBytes(bytes_.span(), used_ + kStoredLengthSize, record);
    used_ += kStoredLengthSize + record.size();
  }
  void clear() {
    pointers_.clear();
    used_ = 0;
  }

  void sort(const SortCompare& compare) {
    KOVQSRT1(std::span(pointers_), [&](Pointer a, Pointer b) { return compare(body(a), body(b)); });
  }
  ByteView record(std::size_t index) const { return body(pointers_[index]); }
  ByteView storedRecord(std::size_t index) const { return stored(pointers_[index]); }

 private:
  using Pointer = std::uint32_t;
  static constexpr std::size_t kOverhead = 28;

  ByteView stored(Pointer pointer) const {
    // The length counts itself, so a record of 5 bytes is stored with length 7 and the span covers
    // both parts.
    return bytes_.span().subspan(pointer, loadLE<std::uint16_t>(bytes_.span(), pointer));
  }
  ByteView body(Pointer pointer) const { return stored(pointer).subspan(kStoredLengthSize); }

  RawBytes bytes_;
  std::size_t used_ = 0;
  std::vector<Pointer> pointers_;
};

}  // namespace

class RecordSort {
 public:
  RecordSort(SortCompare compare, RunFileMaker makeRunFile, std::size_t workAreaSize)
      : compare_(std::move(compare)),
        makeRunFile_(std::move(makeRunFile)),
        workAreaSize_(workAreaSize),
        workArea_(std::in_place, workAreaSize) {}
  ~RecordSort() { KOSTmpFClose(runFile_); }

  SortStatus put(ByteView record) {
    if (reading_) throw std::logic_error("a record was put into a sort that is being read");
    if (status_ != SortStatus::Ok) return status_;
    // This status is returned without being kept in status_, so the sort goes on accepting shorter
    // records.
    if (record.size() > kLongestRecord) return SortStatus::RecordTooLong;
    if (!workArea_->hasRoomFor(record) && !step([&] { return writeRun(); })) return status_;
    // By now the area is empty if the record did not fit before. A record that still has no room
    // is larger than the whole area can take.
    if (!workArea_->hasRoomFor(record)) return SortStatus::RecordTooLong;
    // Growing the pointer list can throw std::bad_alloc, which step() turns into NoStorage.
    step([&] {
      workArea_->add(record);
      return SortStatus::Ok;
    });
    return status_;
  }

  SortStatus get(ByteView& record) {
    // Only the first call prepares the reading. The flag is set even if that fails, so put()
    // throws from then on.
    if (!std::exchange(reading_, true)) step([&] { return beginReading(); });
    // Anything but Ok, the end included, releases the storage and the run file, and later calls
    // return the same status.
    if (!step([&] { return next(record); })) finish();
    return status_;
  }

 private:
  // Once a step has failed or found the end, no other one is taken.
  template <typename Step>
  bool step(Step action) {
    try {
      if (status_ == SortStatus::Ok) status_ = action();
    } catch (const std::bad_alloc&) {
      status_ = SortStatus::NoStorage;
    }
    return status_ == SortStatus::Ok;
  }

  SortStatus writeRun() {
    if (workArea_->count() == 0) return SortStatus::Ok;
    // The file is made at the first spill. Whether it exists tells beginReading() if a merge is
    // needed.
    if (!runFile_) runFile_ = makeRunFile_();
    if (!runFile_) return SortStatus::CannotCreate;

    workArea_->sort(compare_);
    RunWriter out(runFile_->file, runFileSize_, kWriteBufferSize);
    RunHeader header;
    // The run's length leaves out this header but includes the stored lengths: records of 10 and
    // 20 bytes give 12 + 22 = 34.
    storeLE<std::uint32_t>(header, 0, workArea_->dataSize());
    out.put(header);
    for (std::size_t i = 0; i < workArea_->count(); ++i) out.put(workArea_->storedRecord(i));
    // RunWriter::put() does not report failures, so this is where they show. The file size and the
    // area change only after a successful flush.
    if (!out.flush()) return SortStatus::WriteFailed;
    runFileSize_ = out.offset();
    workArea_->clear();
    return SortStatus::Ok;
  }

  SortStatus beginReading() {
    if (!runFile_) {
      workArea_->sort(compare_);
      return SortStatus::Ok;
    }
    if (const SortStatus status = writeRun(); status != SortStatus::Ok) return status;
    // The work area is given back before the merge takes its buffers, so both are not held at
    // once.
    workArea_.reset();

    std::vector<Run> runs;
    if (const SortStatus status = findRuns(runs); status != SortStatus::Ok) return status;
    merge_.emplace(runFile_->file, runs, RunMerge::kVariableLength,
                   workAreaSize_ / kMergeBuffersPerWorkArea, compare_);
    return SortStatus::Ok;
  }

  SortStatus findRuns(std::vector<Run>& runs) const {
    std::uint64_t offset = 0;
    while (offset < runFileSize_) {
      RunHeader header;
      if (runFile_->file.readAt(offset, header).count != header.size())
        return SortStatus::ReadFailed;
      // With a length of 34 in the header at offset 0, the run starts at 4 and the next header is
      // expected at 38.
      runs.push_back({offset + header.size(), loadLE<std::uint32_t>(header, 0)});
      offset = runs.back().offset + runs.back().length;
    }
    // The last run must end exactly at the size that was written. A wrong length in a header would
    // overshoot it.
    return offset == runFileSize_ ? SortStatus::Ok : SortStatus::SeekFailed;
  }

  SortStatus next(ByteView& record) {
    if (merge_) return merge_->next(record);
    if (delivered_ == workArea_->count()) return SortStatus::End;
    record = workArea_->record(delivered_++);
    return SortStatus::Ok;
  }

  void finish() {
    merge_.reset();
    workArea_.reset();
    KOSTmpFClose(runFile_);
  }

  SortCompare compare_;
  RunFileMaker makeRunFile_;
  std::size_t workAreaSize_;
  std::optional<WorkArea> workArea_;
  std::unique_ptr<TemporaryFile> runFile_;
  std::uint64_t runFileSize_ = 0;
  std::optional<RunMerge> merge_;
  std::size_t delivered_ = 0;  // from the work area, when there is no run file
  bool reading_ = false;
  SortStatus status_ = SortStatus::Ok;
};

namespace {

RecordSortPtr makeSort(SortCompare compare, const RunFileMaker& makeRunFile, SortOptions options) {
  // With all records equal, RunMerge delivers the runs one after another in the order they were
  // written.
  if (options.spool) compare = [](ByteView, ByteView) { return 0; };
  for (std::size_t size = options.workAreaSize;; size /= 2) {
    try {
      // The comparison is copied, not moved, because a failed attempt is followed by another one.
      return RecordSortPtr(std::make_unique<RecordSort>(compare, makeRunFile, size).release());
    } catch (const std::bad_alloc&) {
      // A size of 400,000 is followed by 200,000 and 100,000. The last is not above the limit, so
      // its failure ends the attempts.
      if (size <= kLastSizeToHalve) return nullptr;
    }
  }
}

}  // namespace

void RecordSortEnd::operator()(RecordSort* sort) const { std::default_delete<RecordSort>()(sort); }

RecordSortPtr g_sort_init_idxnumber(std::size_t, SortCompare compare, std::uint16_t indexNumber,
                                    SortOptions options) {
  const auto makeRunFile = [indexNumber] { return KOSTmpFileIndexNumber(indexNumber); };
  return makeSort(std::move(compare), makeRunFile, options);
}

RecordSortPtr g_sort_init_location(std::size_t, SortCompare compare, const KOVLocation& directory,
                                   SortOptions options) {
  // The directory is captured by value, since the run file may be made long after this call has
  // returned.
  const auto makeRunFile = [directory] { return KOSTmpFileLocation(directory); };
  return makeSort(std::move(compare), makeRunFile, options);
}

SortStatus g_sort_put(RecordSort& sort, ByteView record) { return sort.put(record); }
SortStatus g_sort_get(RecordSort& sort, ByteView& record) { return sort.get(record); }

}  // namespace orn
