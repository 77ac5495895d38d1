// Deleted-document removal: the lists of deleted documents and vacant numbers of a new generation.
#include "code/eheaders/collection.h"
#include "code/eheaders/collection_files.h"
#include "code/eheaders/file_sort.h"
#include "code/eheaders/logical_files.h"
#include "code/eheaders/messages.h"
#include "engine/build/current_generations.h"
#include "engine/build/span_lists.h"

namespace orn {
namespace {

constexpr std::string_view kModule = "KOVUP70";
constexpr int kTraceClass = 2;

constexpr ReasonId kSortFailed = "UP101";
constexpr ReasonId kSortWithoutStorage = "UP102";
constexpr ReasonId kSortWithoutFile = "UP103";
constexpr ReasonId kNgramDoxCreate = "UP211";
constexpr ReasonId kNoStorage = "UP701";
constexpr ReasonId kWorkFileOpen = "UP702";
constexpr ReasonId kWorkFileRead = "UP705";
constexpr ReasonId kWorkFileClose = "UP706";
constexpr ReasonId kDataSetFailed = "UP711";

// Abnormal ends
constexpr std::string_view kNoHeader = "UP703";
constexpr std::string_view kDeletedListWrite = "UP713";
constexpr std::string_view kDeletedListRead = "UP714";
constexpr std::string_view kVacantListRead = "UP715";
constexpr std::string_view kVacantListWrite = "UP716";
constexpr std::string_view kCancelledUnmarked = "UP717";
constexpr std::string_view kRemovedUnmarked = "UP718";

// One above the highest real span, so std::min prefers a real span, and a result equal to it means
// that every source has ended.
constexpr std::uint32_t kNoSpan = kMaxSpanNumber + 1;

// The numbers in a work file, which ascend.
class NumberStream {
 public:
  NumberStream(SystemCtlBlk& scb, const NumberFile& format, std::string_view unmarkedAbend)
      : scb_(scb),
        format_(format),
        unmarkedAbend_(unmarkedAbend),
        file_(g_fopen(scb, format.name, "rb")) {
    if (file_ == nullptr) fail(kWorkFileOpen);
    format_.skipHeader(*file_);
    // A file without its header ends abnormally here, so that it is not taken for an empty list.
    if (file_->eof()) g_abend_func(scb_, kNoHeader, format_.name);
    advance();
  }

  std::uint32_t nextSpan() const { return next_ ? spanOf(next_->number) : kNoSpan; }

  // Expects a span no higher than nextSpan(). A number left behind in a lower span would stop the
  // loop at once and hold up the stream; writeDeletedLists() prevents this by taking the lowest
  // span each time.
  void mergeInto(Span& span) {
    for (; nextSpan() == span.number; advance()) setDocument(span.bitmap, next_->number);
  }

  void closeAndErase() {
    if (!file_->close()) fail(kWorkFileClose);
    g_ferase(scb_, format_.name);
  }

 private:
  void advance() {
    next_ = format_.read(*file_);
    // An empty next_ counts as the end of the list, so a failed read has to be caught first.
    if (file_->fail()) fail(kWorkFileRead);
    if (next_ && !next_->isMarked) g_abend_func(scb_, unmarkedAbend_, format_.name);
  }

  [[noreturn]] void fail(ReasonId reason) {
    kovputMsg(scb_, kModule, reason.view(), Severity::Severe,
              {MessageInsert::characters(format_.name)});
    throw StepFailure{reason, static_cast<std::uint32_t>(Severity::Severe)};
  }

  SystemCtlBlk& scb_;
  const NumberFile& format_;
  std::string_view unmarkedAbend_;
  std::unique_ptr<KOVFstream> file_;
  std::optional<NumberFile::Record> next_;
};

class DocumentRemoval {
 public:
  explicit DocumentRemoval(const CollectionContext& context)
      : scb_(context.scb),
        dbd_(scb_.commonWorkArea->dbd),
        cso_(scb_.commonWorkArea->cso),
        target_(dbd_.targetGeneration, "DOX"),
        writeBuffer_(takeSpanBuffer(context.table), "*DSAPSPAN BUFFER"),
        readBuffer_(takeSpanBuffer(context.table), "*DSAGSPAN BUFFER"),
        deletedPrimary_(scb_, target_, writeBuffer_, abendWith(kDeletedListWrite)),
        deletedUpdate_(scb_, target_, writeBuffer_, abendWith(kDeletedListWrite)),
        vacant_(scb_, target_, writeBuffer_, abendWith(kVacantListWrite)) {}

  void run(KOVIndexType type) {
    // An n-gram index gets its DOX created here; for the other types it is only opened and must
    // exist already.
    if (isNgramIndex(type)) {
      createDataSet(scb_, target_, kNgramDoxCreate, kNgramDoxCreate);
    } else {
      openDataSet(scb_, target_, DataSetMode::Write, kDataSetFailed);
    }

    if (dbd_.mode == BuildMode::Update) {
      writeListsOfUpdate();
    } else {
      writeListsOfNewIndex();
    }
    cso_.deletedPrimary = deletedPrimary_.documents();
    cso_.deletedUpdate = deletedUpdate_.documents();
    recordListPositions();
  }

 private:
  ByteSpan takeSpanBuffer(Pavalct& table) {
    const ByteSpan storage = table.take(SpanBuffer::kUsualSize, KovAllocationType::Step);
    if (storage.empty()) kovputMsg(scb_, kModule, kNoStorage.view(), Severity::Error);
    require(!storage.empty(), kNoStorage, kStepOutOfStorage);
    return storage;
  }

  ListFailure abendWith(std::string_view id) {
    // Captures the control block rather than this object. A return code other than kRcFailed
    // becomes the code of the step failure.
    return [&scb = scb_, id](std::uint16_t rc) {
      if (rc == kRcFailed) g_abend_func(scb, id);
      throw StepFailure{kDataSetFailed, rc};
    };
  }

  SpanListReader readList(DataSetName dox, ListPosition list, std::string_view abendId) {
    return {scb_, dox, list, readBuffer_, 1, abendWith(abendId)};
  }

  void writeListsOfNewIndex() {
    // A new index has no update range. With the limit at the span of the highest number, the spans
    // up to there go to deletedPrimary_.
    lastPrimarySpan_ = spanOf(dbd_.highestDocument);
    if (cso_.superseded > 0) {
      openRemovedDocuments();
    } else {
      g_fmark(scb_, kSortedRemovedFile.name);
      g_ferase(scb_, kSortedRemovedFile.name);
    }
    writeDeletedLists({});

    // Number 0 is never given.
    Span first{0};
    Span last = numbersAboveHighest();
    // If the highest number lies in span 0, `last` is that span and takes the bit, so the span is
    // written once. Otherwise `first` carries the bit alone and is written ahead of `last`, which
    // keeps the spans ascending.
    setDocument(last.number == 0 ? last.bitmap : first.bitmap, 0);
    if (last.number != 0) vacant_.write(first);
    // The span is empty when the highest number is the last one that fits in it.
    if (last.count() > 0) vacant_.write(last);
    cso_.vacantPrimary = vacant_.documents();
  }

  void writeListsOfUpdate() {
    lastPrimarySpan_ = spanOf(scb_.accessRecord->highestPrimaryDocument);
    // Unlike a new index, an update sorts the removed file whatever cso_.superseded holds.
    openRemovedDocuments();
    constexpr DoxReasons kReasons{kDataSetFailed, kDataSetFailed};
    const CurrentGenerations current(scb_, kReasons, kReasons);
    const DoxControl& newest = current.newest();
    std::array oldLists = {readList(newest.name, newest.deletedPrimary, kDeletedListRead),
                           readList(newest.name, newest.deletedUpdate, kDeletedListRead)};
    // The lists of the newest generation are carried over together with the new deletions, so the
    // new DOX holds full lists and not just the changes.
    writeDeletedLists(oldLists);

    if (const Span last = numbersAboveHighest(); last.count() > 0) vacant_.write(last);
    cso_.vacantUpdate = vacant_.documents();

    SpanListReader vacant = readList("PDOX", current.primary.vacant, kVacantListRead);
    // The vacant numbers of the primary generation are only counted here; its list stays in the
    // PDOX and is not copied.
    for (; vacant.current(); vacant.advance()) cso_.vacantPrimary += vacant.current()->count();
  }

  void openRemovedDocuments() {
    // NumberStream needs ascending numbers, hence the sort. The input is erased only after the
    // sort is done, so a failed sort does not erase it.
    const FileSortResult sorted =
        G_SEQ_FILE_SORT(scb_, kRemovedFile.name, kSortedRemovedFile.name, NumberFile::kRecordLength,
                        kRemovedFile.headerLength);
    if (sorted != FileSortResult::Done) failSort(sorted);
    g_ferase(scb_, kRemovedFile.name);
    newLists_.emplace_back(scb_, kSortedRemovedFile, kRemovedUnmarked);
  }

  [[noreturn]] void failSort(FileSortResult sorted) {
    // The value of the sort result serves both as the severity of the message and, below, as the
    // code of the failure.
    kovputMsg(scb_, kModule, kWorkFileOpen.view(), static_cast<Severity>(sorted),
              {MessageInsert::characters(kRemovedFile.name)});
    const auto code = static_cast<std::uint32_t>(sorted);
    if (sorted == FileSortResult::WriteFailed) throw StepFailure{kSortWithoutFile, code};
    if (sorted == FileSortResult::NoStorage) throw StepFailure{kSortWithoutStorage, code};
    throw StepFailure{kSortFailed, code};
  }

  // One pass over the old lists and the work files together, a span at a time.
  void writeDeletedLists(std::span<SpanListReader> oldLists) {
    // This file is not sorted here, so its numbers must already ascend.
    newLists_.emplace_back(scb_, kCancelledFile, kCancelledUnmarked);
    // Each round takes the lowest span that a source still has, so the spans are written in
    // ascending order and those that no source mentions are left out. If an old list has spans 2
    // and 5 and a work file has span 5, there are two rounds, and the second unites the bits of
    // both. A number found in several sources just sets the same bit again.
    for (Span span{nextSpan(oldLists)}; span.number != kNoSpan; span = {nextSpan(oldLists)}) {
      for (SpanListReader& list : oldLists) list.mergeInto(span);
      for (NumberStream& list : newLists_) list.mergeInto(span);
      (span.number <= lastPrimarySpan_ ? deletedPrimary_ : deletedUpdate_).write(span);
    }
    // The work files go only after the last span has been handed to a writer, so a failure during
    // the pass leaves them in place.
    for (NumberStream& list : newLists_) list.closeAndErase();
  }

  std::uint32_t nextSpan(std::span<const SpanListReader> oldLists) const {
    std::uint32_t lowest = kNoSpan;
    for (const SpanListReader& list : oldLists) {
      if (list.current()) lowest = std::min(lowest, list.current()->number);
    }
    for (const NumberStream& list : newLists_) lowest = std::min(lowest, list.nextSpan());
    return lowest;
  }

  // The rest of the span in which the highest number lies.
  Span numbersAboveHighest() const {
    Span span{spanOf(dbd_.highestDocument)};
    // A highest number of two spans plus 5 gives span 2 and a first index of 6, so the bits from 6
    // to the end of the span are set. If it is the last number of its span, the first index equals
    // kDocumentsPerSpan and the bitmap stays empty.
    const std::uint32_t first = dbd_.highestDocument % kDocumentsPerSpan + 1;
    for (std::uint32_t index = first; index < kDocumentsPerSpan; ++index) {
      setDocument(span.bitmap, index);
    }
    return span;
  }

  void recordListPositions() {
    // The positions are known only now that the lists are written. The target was open for writing
    // them, so it is closed and opened again in update mode for the control record.
    require(tryCloseDataSets(scb_), kDataSetFailed);
    openDataSet(scb_, target_, DataSetMode::Update, kDataSetFailed);
    readControl(scb_, target_, {}, kDataSetFailed);
    updateControl(scb_, target_,
                  {{control::kDeletedPrimaryList, deletedPrimary_.position()},
                   {control::kDeletedUpdateList, deletedUpdate_.position()},
                   {control::kVacantList, vacant_.position()}},
                  kDataSetFailed);
  }

  SystemCtlBlk& scb_;
  const DbdArea& dbd_;
  CsoArea& cso_;
  DataSetName target_;
  // Declared ahead of the writers, which are built on it. All three share it in turn: as the spans
  // ascend, deletedPrimary_ has received its last span before deletedUpdate_ gets its first, and
  // vacant_ follows both.
  SpanBuffer writeBuffer_;
  SpanBuffer readBuffer_;
  SpanListWriter deletedPrimary_;
  SpanListWriter deletedUpdate_;
  SpanListWriter vacant_;
  std::vector<NumberStream> newLists_;
  // Must be set before writeDeletedLists(), which sends spans up to and including this one to the
  // primary list and higher ones to the update list.
  std::uint32_t lastPrimarySpan_ = 0;
};

}  // namespace

std::uint32_t biUp70(KOVIndexType type, const CollectionContext& context, Pavseqrb& result) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "biUp70");
  // The constructor runs inside the step too, so missing storage comes back as a failure like the
  // others.
  const auto failure =
      runStep(context.scb, kDataSetFailed, [&] { DocumentRemoval(context).run(type); });
  if (!failure) return 0;

  trace.write(TraceLevel::Error, "error: rc:", failure->reason);
  g_ctrace(context.scb, "UP70ERR", "error: rc:" + std::to_string(failure->code), TraceLevel::Error);
  result.fail(failure->reason, failure->code);
  return failure->code;
}

}  // namespace orn
