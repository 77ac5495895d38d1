// The first step of a reorganisation: decides the new numbering and starts the new DOX.
#include "code/eheaders/reorganisation.h"
#include "engine/build/current_generations.h"
#include "engine/build/free_number_list.h"
#include "engine/build/numbering.h"

namespace orn {
namespace {

constexpr ReasonId kNoStorage = "RI101";
constexpr DoxReasons kUpdateDox{"RI102", "RI103"};
constexpr DoxReasons kPrimaryDox{"RI104", "RI105"};
constexpr ReasonId kTargetOpen = "RI106";
constexpr ReasonId kTargetControlWrite = "RI107";
constexpr ReasonId kTargetControlRead = "RI108";
constexpr ReasonId kTargetControlUpdate = "RI109";
constexpr ReasonId kSpanFailed = "RI113";
constexpr ReasonId kSessionRecordPut = "RI114";
constexpr ReasonId kDataSetsClose = "RI115";

// The four lists are read in turns, each through a read buffer of its own.
struct ListChannel {
  std::uint32_t readBuffer;
  ReasonId reason;
};
constexpr ListChannel kDeletedUpdate{1, "RI110"};
constexpr ListChannel kVacantUpdate{2, "RI111"};
constexpr ListChannel kDeletedPrimary{3, "RI112"};
constexpr ListChannel kVacantPrimary{4, kSpanFailed};

ListFailure failWith(ReasonId reason) {
  // The return code is dropped; the reason alone tells which list failed.
  return [reason](std::uint16_t) { throw StepFailure{reason}; };
}

// The free numbers of the current generations, span by span. Each span that is produced is also
// stored as a session record.
class FreeSpans final : public OldFreeNumbers {
 public:
  FreeSpans(KOVIndexType type, SystemCtlBlk& scb, Sdmibuff& session,
            const CurrentGenerations& current, SpanBuffer& buffer)
      : type_(type),
        scb_(scb),
        session_(session),
        buffer_(buffer),
        lastPrimarySpan_(spanOf(current.primary.highestDocument)),
        lastUpdateSpan_(spanOf(current.highestNumber())),
        nextUpdateSpan_(lastPrimarySpan_ + 1),
        deletedUpdate_(
            read("UDOX", current.update ? current.update->deletedUpdate : kNoList, kDeletedUpdate)),
        vacantUpdate_(
            read("UDOX", current.update ? current.update->vacant : kNoList, kVacantUpdate)),
        deletedPrimary_(
            read(current.newest().name, current.newest().deletedPrimary, kDeletedPrimary)),
        vacantPrimary_(read("PDOX", current.primary.vacant, kVacantPrimary)) {}

  std::uint32_t lastPrimarySpan() const override { return lastPrimarySpan_; }

  // Gives only the spans that a list mentions, while genupdat() gives each span of its range. An
  // update span without free numbers is full of live documents, and the compaction has to see
  // those to move them.
  std::optional<Span> genprime() override {
    const Span* deleted = deletedPrimary_.current();
    const Span* vacant = vacantPrimary_.current();
    if (deleted == nullptr && vacant == nullptr) return std::nullopt;

    // A list that has ended counts as kMaxSpanNumber and so cannot hide a lower span of the other.
    // With deleted at 3 and vacant at 7 this gives 3, and the vacant list waits for its turn.
    const std::uint32_t number = std::min(deleted ? deleted->number : kMaxSpanNumber,
                                          vacant ? vacant->number : kMaxSpanNumber);
    // A higher span would run into the update range, which starts at lastPrimarySpan_ + 1.
    require(number <= lastPrimarySpan_, kSpanFailed);
    return produce(number, deletedPrimary_, vacantPrimary_, kFreePrimaryItem);
  }

  std::optional<Span> genupdat() override {
    if (nextUpdateSpan_ > lastUpdateSpan_) return std::nullopt;
    return produce(nextUpdateSpan_++, deletedUpdate_, vacantUpdate_, kFreeUpdateItem);
  }

 private:
  SpanListReader read(DataSetName dox, ListPosition list, const ListChannel& channel) {
    return {scb_, dox, list, buffer_, channel.readBuffer, failWith(channel.reason)};
  }

  Span produce(std::uint32_t number, SpanListReader& deleted, SpanListReader& vacant,
               std::string_view item) {
    Span span{number};
    deleted.mergeInto(span);
    // For an n-gram index the session gets the deleted numbers alone, so they are stored before
    // the vacant ones join them, and only if there are some. The other types store the union, even
    // when it is empty.
    if (isNgramIndex(type_) && span.count() > 0) store(item, span);
    vacant.mergeInto(span);
    // Stored before the span is returned, because the compaction then clears bits in the span it
    // receives, while the session is to keep the old state.
    if (!isNgramIndex(type_)) store(item, span);
    return span;
  }

  void store(std::string_view item, const Span& span) {
    require(!session_.put(scb_, item, span).failed(), kSessionRecordPut);
  }

  KOVIndexType type_;
  SystemCtlBlk& scb_;
  Sdmibuff& session_;
  SpanBuffer& buffer_;
  std::uint32_t lastPrimarySpan_;
  std::uint32_t lastUpdateSpan_;
  std::uint32_t nextUpdateSpan_;
  // The four readers come after scb_ and buffer_ because read(), which builds them, uses both.
  SpanListReader deletedUpdate_;
  SpanListReader vacantUpdate_;
  SpanListReader deletedPrimary_;
  SpanListReader vacantPrimary_;
};

// Writes the new numbering as the new generation's list of free numbers.
class FreeNumbersWriter final : public NewNumbering {
 public:
  explicit FreeNumbersWriter(FreeNumberList& list) : list_(list) {}

  void primarySpan(const Span& free) override { list_.add(free); }
  void endOfPrimaryRange(std::uint32_t firstUpdateSpan) override { list_.skipTo(firstUpdateSpan); }
  // Nothing to write for a move: the new number has already been cleared in the span that
  // primarySpan() gets next.
  void moved(std::uint32_t, std::uint32_t) override {}
  // The span already carries its new number, so the old one is ignored. Span 9 with two spans
  // removed below it arrives as span 7.
  void updateSpan(std::uint32_t, const Span& renumbered) override { list_.add(renumbered); }

 private:
  FreeNumberList& list_;
};

// Both deleted lists are set to kNoList because FreeSpans::produce() has united deleted and vacant
// numbers, and what is still free stands in the vacant list.
void completeControlRecord(SystemCtlBlk& scb, DataSetName target, const FreeNumberList& list,
                           std::uint32_t highest, std::uint16_t level) {
  require(tryCloseDataSets(scb), kDataSetsClose);
  openDataSet(scb, target, DataSetMode::Update, kTargetOpen);
  readControl(scb, target, {}, kTargetControlRead);
  updateControl(scb, target,
                {{control::kDeletedPrimaryList, kNoList},
                 {control::kDeletedUpdateList, kNoList},
                 {control::kVacantList, list.position()},
                 {control::kSectionCount, level},
                 {control::kHighestDocument, highest},
                 {control::kDocumentCount, list.documents()}},
                kTargetControlUpdate);
}

void reorganiseLists(KOVIndexType type, SystemCtlBlk& scb, ReorgCounts& counts, Sdmibuff& session) {
  // Lives until the function ends, since the four readers and the list writer all work in it
  // through `buffer`.
  const StorageBlock storage = g_eye_allocate(scb, SpanBuffer::kUsualSize, {});
  require(storage.size() > 0, kNoStorage, kStepOutOfStorage);
  SpanBuffer buffer(storage.bytes());

  const CurrentGenerations current(scb, kPrimaryDox, kUpdateDox);
  KOVDBAR& access = *scb.accessRecord;
  // Taken from the current generations before the renumbering, so these are limits of the old
  // numbers and not of the new ones.
  access.highestPrimaryDocument = current.primary.highestDocument;
  access.highestUpdateDocument = current.highestNumber();
  access.primaryStamp = current.stampToFollow(access.primaryStamp);

  // `old` still reads the PDOX while `list` writes, so the target has to be a different data set.
  const DataSetName target(otherPrimaryGeneration(access), "DOX");
  createDataSet(scb, target, kTargetOpen, kTargetControlWrite);
  FreeSpans old(type, scb, session, current, buffer);
  FreeNumberList list({scb, target, buffer, failWith(kSpanFailed)});

  FreeNumbersWriter writer(list);
  // Drives both sides: it pulls spans out of `old` and pushes the results through `writer` into
  // `list`.
  const NumberingOutcome outcome = renumber(type, old, writer);
  // Ends the list before its counts, highest number and position are used below.
  list.finish();
  counts = {.emptiedUpdateSpans = outcome.emptiedUpdateSpans,
            .lastMovedDocument = outcome.lastMovedDocument,
            .documents = list.documents()};
  // If the last update span stays, the highest number only moves down by the spans removed below
  // it: with 2 removed, a number in span 9 lands at the same place in span 7. Otherwise the list
  // itself supplies the highest number.
  const std::uint32_t highest =
      outcome.spansRemovedBelowLast
          ? current.highestNumber() - *outcome.spansRemovedBelowLast * kDocumentsPerSpan
          : list.highestDocument();
  completeControlRecord(scb, target, list, highest, current.primary.level);
}

}  // namespace

std::uint32_t reorgDox(KOVIndexType type, SystemCtlBlk& scb, ReorgCounts& counts, Sdmibuff& session,
                       ReasonId& reason) {
  const auto failure =
      runStep(scb, kDataSetsClose, [&] { reorganiseLists(type, scb, counts, session); });
  if (!failure) return 0;
  // Set only on failure; after a success the caller gets 0 and `reason` is left as it was.
  reason = failure->reason;
  g_ctrace(scb, reason.view(), std::string("error: rc:").append(reason.view()), TraceLevel::Error);
  return failure->code;
}

}  // namespace orn
