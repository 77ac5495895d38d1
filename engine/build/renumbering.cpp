// The new document numbers, decided again from the records of free numbers that `reorgDox` has
// left.
#include "code/eheaders/renumbering.h"

#include "engine/build/build_step.h"
#include "engine/build/numbering.h"

namespace orn {
namespace {

// Reads the recorded free numbers of both ranges, runs renumber over them once more and keeps the
// new number of each document of the update range. RecordedFreeNumbers feeds the records to the
// rule, and UpdateNumbers takes down what the rule answers. The outcome must match the counts in
// the control block, or the load fails. Failures travel as StepFailure up to load, which turns
// them into a reason and a return code.
constexpr ReasonId kFirstRecordGet = "RI608";
constexpr ReasonId kRecordGet = "RI609";
constexpr std::string_view kRecordsDisagree =
    "the records of free numbers disagree with the counts decided from them";

// Gives nothing when the item has no span at or above the wanted number; a failed read throws
// instead.
std::optional<Span> spanAtOrAbove(Pavrcpo& control, std::string_view item, std::uint32_t from,
                                  ReasonId reason = kRecordGet) {
  std::optional<Span> span;
  const SessionDataResult result = control.session.get(control.scb, item, from, span);
  require(!result.failed(), reason, result.returnCode);
  return span;
}

// The records, as the rule is to be told them.
class RecordedFreeNumbers final : public OldFreeNumbers {
 public:
  RecordedFreeNumbers(std::uint32_t primarySpans,
                      const std::vector<std::optional<SpanBitmap>>& freePrimary,
                      std::vector<Span> updateSpans)
      : primarySpans_(primarySpans), freePrimary_(freePrimary), update_(std::move(updateSpans)) {}

  // Does not wrap below 0, because load always counts at least one primary span.
  std::uint32_t lastPrimarySpan() const override { return primarySpans_ - 1; }

  std::optional<Span> genprime() override {
    // Steps over spans without a record. The vector may also end before the last primary span,
    // since it reaches only as far as the last record.
    while (nextPrimary_ < freePrimary_.size()) {
      const std::uint32_t span = nextPrimary_++;
      if (freePrimary_[span]) return Span{span, *freePrimary_[span]};
    }
    return std::nullopt;
  }

  std::optional<Span> genupdat() override {
    if (nextUpdate_ == update_.size()) return std::nullopt;
    return update_[nextUpdate_++];
  }

 private:
  std::uint32_t primarySpans_;
  const std::vector<std::optional<SpanBitmap>>& freePrimary_;
  std::vector<Span> update_;
  std::uint32_t nextPrimary_ = 0;
  std::size_t nextUpdate_ = 0;
};

// Notes the new number of every document of the update range.
class UpdateNumbers final : public NewNumbering {
 public:
  UpdateNumbers(std::uint32_t firstDocument, std::vector<std::uint32_t>& numbers)
      : firstDocument_(firstDocument), numbers_(numbers) {}

  void primarySpan(const Span&) override {}
  void endOfPrimaryRange(std::uint32_t) override {}
  void moved(std::uint32_t from, std::uint32_t to) override {
    // The table starts at the first number of the update range. With 3 primary spans, the document
    // at place 5 of span 3 has entry 5.
    numbers_[from - firstDocument_] = to;
  }
  void updateSpan(std::uint32_t oldNumber, const Span& renumbered) override {
    for (std::uint32_t index = 0; index < kDocumentsPerSpan; ++index) {
      // A set bit means that no document is left at this place: it was either moved, and moved has
      // noted its number, or it stays kDropped.
      if (hasDocument(renumbered.bitmap, index)) continue;
      // If old span 7 becomes span 5, the document at place 3 of span 7 gets the number at place 3
      // of span 5.
      numbers_[oldNumber * kDocumentsPerSpan + index - firstDocument_] =
          renumbered.firstDocument() + index;
    }
  }

 private:
  std::uint32_t firstDocument_;
  std::vector<std::uint32_t>& numbers_;
};

}  // namespace

// Starts from an empty object, so a repeated load keeps nothing of the one before. After a failure
// the members can be half filled, so use them only when this returns 0.
std::uint32_t Renumbering::load(KOVIndexType type, Pavrcpo& control, ReasonId& reason) {
  *this = {};
  // This count is also the number of the first update span.
  primarySpans_ = spanOf(control.scb.accessRecord->highestPrimaryDocument) + 1;
  try {
    loadPrimaryRange(type, control);
    std::vector<Span> updateSpans = loadUpdateRange(control);
    // Documents that the rule never mentions remain kDropped. The size is taken here because the
    // next line moves the vector away.
    updateNumbers_.assign(updateSpans.size() * kDocumentsPerSpan, kDropped);
    RecordedFreeNumbers old(primarySpans_, freePrimary_, std::move(updateSpans));
    UpdateNumbers numbers(primarySpans_ * kDocumentsPerSpan, updateNumbers_);
    const NumberingOutcome outcome = renumber(type, old, numbers);
    // The records are not those from which `reorgDox` decided.
    const bool agree = outcome.emptiedUpdateSpans == control.counts.emptiedUpdateSpans &&
                       outcome.lastMovedDocument == control.counts.lastMovedDocument;
    // Set before the require below, which leaves by exception.
    if (!agree) control.failure = kRecordsDisagree;
    require(agree, kRecordGet);
    return 0;
  } catch (const StepFailure& failure) {
    reason = failure.reason;
    return failure.code;
  }
}

void Renumbering::loadPrimaryRange(KOVIndexType type, Pavrcpo& control) {
  std::optional<Span> free = spanAtOrAbove(control, kFreePrimaryItem, 0, kFirstRecordGet);
  // Number 0 is always free, so only an n-gram index can be without a record.
  require(free || isNgramIndex(type), kFirstRecordGet, kRcPartial);
  for (; free; free = spanAtOrAbove(control, kFreePrimaryItem, free->number + 1)) {
    // Relies on the records coming in ascending order. Records for spans 0 and 3 give four
    // entries, of which 1 and 2 stay empty.
    freePrimary_.resize(free->number + 1);
    freePrimary_.back() = free->bitmap;
  }
}

// Every span of the range, with its free numbers where it has a record.
std::vector<Span> Renumbering::loadUpdateRange(Pavrcpo& control) {
  const std::uint32_t lastSpan = spanOf(control.scb.accessRecord->highestUpdateDocument);
  std::vector<Span> spans;
  for (std::uint32_t span = primarySpans_; span <= lastSpan; ++span) {
    // The lookup may land on a later span. With records for 5 and 8, asking for 6 finds 8, so 6 is
    // entered without a bitmap from any record, and 8 is found again when its turn comes.
    std::optional<Span> free = spanAtOrAbove(control, kFreeUpdateItem, span);
    spans.push_back(free && free->number == span ? *free : Span{span});
  }
  return spans;
}

}  // namespace orn
