// The first step of a reorganisation: decides the new numbering and starts the new DOX.
#include "code/eheaders/reorganisation.h"
#include "engine/build/current_generations.h"
#include "engine/build/free_number_list.h"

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
  return [reason](std::uint16_t) { throw StepFailure{reason}; };
}

// The free numbers of the current generations, span by span. Each span that is produced is also
// stored as a session record.
class FreeSpans {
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

  std::uint32_t lastPrimarySpan() const { return lastPrimarySpan_; }

  // The next span of the primary range that has free numbers.
  std::optional<Span> genprime() {
    const Span* deleted = deletedPrimary_.current();
    const Span* vacant = vacantPrimary_.current();
    if (deleted == nullptr && vacant == nullptr) return std::nullopt;

    const std::uint32_t number = std::min(deleted ? deleted->number : kMaxSpanNumber,
                                          vacant ? vacant->number : kMaxSpanNumber);
    require(number <= lastPrimarySpan_, kSpanFailed);
    return produce(number, deletedPrimary_, vacantPrimary_, kFreePrimaryItem);
  }

  // The next span of the update range, with or without free numbers.
  std::optional<Span> genupdat() {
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
    if (isNgramIndex(type_) && span.count() > 0) store(item, span);
    vacant.mergeInto(span);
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
  SpanListReader deletedUpdate_;
  SpanListReader vacantUpdate_;
  SpanListReader deletedPrimary_;
  SpanListReader vacantPrimary_;
};

// The numbering of a word index. `Renumbering` retraces it from the session records and the counts.
class Compaction {
 public:
  Compaction(FreeSpans& old, FreeNumberList& list, ReorgCounts& counts)
      : old_(old), list_(list), counts_(counts), update_(old.genupdat()) {}

  // Returns the new highest number, given the old one.
  std::uint32_t run(std::uint32_t highestNumber) {
    while (std::optional<Span> free = old_.genprime()) {
      fill(*free);
      list_.add(*free);
    }
    list_.skipTo(old_.lastPrimarySpan() + 1);
    const bool keepsLastSpan = closeUpUpdateRange();
    return keepsLastSpan ? highestNumber - removedSpans_ * kDocumentsPerSpan
                         : list_.highestDocument();
  }

 private:
  void fill(Span& free) {
    std::uint32_t index = nextDocument(free.bitmap, free.number == 0 ? 1 : 0);
    for (; index < kDocumentsPerSpan && takeUpdateDocument();
         index = nextDocument(free.bitmap, index)) {
      clearDocument(free.bitmap, index);
    }
  }

  // Frees the number of the lowest live document of the update range; false when none is left.
  bool takeUpdateDocument() {
    while (update_) {
      while (scanned_ < kDocumentsPerSpan) {
        const std::uint32_t document = update_->firstDocument() + scanned_++;
        if (hasDocument(update_->bitmap, document)) continue;
        setDocument(update_->bitmap, document);
        counts_.lastMovedDocument = document;
        return true;
      }
      ++counts_.emptiedUpdateSpans;
      update_ = old_.genupdat();
      scanned_ = 0;
    }
    return false;
  }

  // Returns whether documents are left in the last span.
  bool closeUpUpdateRange() {
    removedSpans_ = counts_.emptiedUpdateSpans;
    if (update_ && scanned_ > 0 && update_->isFull()) ++counts_.emptiedUpdateSpans;

    bool isKept = false;
    for (; update_; update_ = old_.genupdat()) {
      isKept = !update_->isFull();
      if (isKept) {
        list_.add({update_->number - removedSpans_, update_->bitmap});
      } else {
        ++removedSpans_;
      }
    }
    return isKept;
  }

  FreeSpans& old_;
  FreeNumberList& list_;
  ReorgCounts& counts_;
  std::optional<Span> update_;  // the span of the update range from which documents are taken
  std::uint32_t scanned_ = 0;   // how many of its numbers have been looked at
  std::uint32_t removedSpans_ = 0;
};

// The numbering of an n-gram index. Returns the new highest number.
std::uint32_t keepNumbers(FreeSpans& old, FreeNumberList& list) {
  while (const std::optional<Span> free = old.genprime()) list.add(*free);
  list.skipTo(old.lastPrimarySpan() + 1);
  while (const std::optional<Span> free = old.genupdat()) list.add(*free);
  return list.highestDocument();
}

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
  const StorageBlock storage = g_eye_allocate(scb, SpanBuffer::kUsualSize, {});
  require(storage.size() > 0, kNoStorage, kStepOutOfStorage);
  SpanBuffer buffer(storage.bytes());

  const CurrentGenerations current(scb, kPrimaryDox, kUpdateDox);
  KOVDBAR& access = *scb.accessRecord;
  access.highestPrimaryDocument = current.primary.highestDocument;
  access.highestUpdateDocument = current.highestNumber();
  access.primaryStamp = current.stampToFollow(access.primaryStamp);

  const DataSetName target(otherPrimaryGeneration(access), "DOX");
  createDataSet(scb, target, kTargetOpen, kTargetControlWrite);
  FreeSpans old(type, scb, session, current, buffer);
  FreeNumberList list({scb, target, buffer, failWith(kSpanFailed)});

  counts = {};
  const std::uint32_t highest = isNgramIndex(type)
                                    ? keepNumbers(old, list)
                                    : Compaction(old, list, counts).run(current.highestNumber());
  list.finish();
  counts.documents = list.documents();
  completeControlRecord(scb, target, list, highest, current.primary.level);
}

}  // namespace

std::uint32_t reorgDox(KOVIndexType type, SystemCtlBlk& scb, ReorgCounts& counts, Sdmibuff& session,
                       ReasonId& reason) {
  const auto failure =
      runStep(scb, kDataSetsClose, [&] { reorganiseLists(type, scb, counts, session); });
  if (!failure) return 0;
  reason = failure->reason;
  g_ctrace(scb, reason.view(), std::string("error: rc:").append(reason.view()), TraceLevel::Error);
  return failure->code;
}

}  // namespace orn
