// Works out the new document numbers from the records and the counts that `reorgDox` has left.
#include "code/eheaders/renumbering.h"

#include "engine/build/build_step.h"

namespace orn {
namespace {

constexpr ReasonId kFirstRecordGet = "RI608";
constexpr ReasonId kRecordGet = "RI609";

std::optional<Span> spanAtOrAbove(Pavrcpo& control, std::string_view item, std::uint32_t from,
                                  ReasonId reason = kRecordGet) {
  std::optional<Span> span;
  const SessionDataResult result = control.session.get(control.scb, item, from, span);
  require(!result.failed(), reason, result.returnCode);
  return span;
}

}  // namespace

std::uint32_t Renumbering::load(KOVIndexType type, Pavrcpo& control, ReasonId& reason) {
  *this = {};
  primarySpans_ = spanOf(control.scb.accessRecord->highestPrimaryDocument) + 1;
  try {
    loadPrimaryRange(type, control);
    loadUpdateRange(type, control);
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
    freePrimary_.resize(free->number + 1);
    freePrimary_.back() = free->bitmap;
  }
}

void Renumbering::loadUpdateRange(KOVIndexType type, Pavrcpo& control) {
  const std::uint32_t lastSpan = spanOf(control.scb.accessRecord->highestUpdateDocument);
  const std::uint32_t firstUnemptiedSpan = primarySpans_ + control.counts.emptiedUpdateSpans;
  std::uint32_t removedSpans = control.counts.emptiedUpdateSpans;
  std::uint32_t lastFilled = 0;

  for (std::uint32_t span = primarySpans_; span <= lastSpan; ++span) {
    std::optional<Span> free = spanAtOrAbove(control, kFreeUpdateItem, span);
    if (!free || free->number != span) free = Span{span};
    if (!isNgramIndex(type) && span >= firstUnemptiedSpan && free->isFull()) ++removedSpans;

    for (std::uint32_t index = 0; index < kDocumentsPerSpan; ++index) {
      const std::uint32_t document = free->firstDocument() + index;
      if (hasDocument(free->bitmap, document)) {
        updateNumbers_.push_back(kDropped);
      } else if (document <= control.counts.lastMovedDocument) {
        lastFilled = freeNumberAbove(lastFilled);
        updateNumbers_.push_back(lastFilled);
      } else {
        updateNumbers_.push_back(document - removedSpans * kDocumentsPerSpan);
      }
    }
  }
}

std::uint32_t Renumbering::freeNumberAbove(std::uint32_t number) const {
  std::uint32_t from = (number + 1) % kDocumentsPerSpan;
  for (std::uint32_t span = spanOf(number + 1); span < freePrimary_.size(); ++span) {
    const SpanBitmap* free = freeInPrimarySpan(span);
    const std::uint32_t index = free ? nextDocument(*free, from) : kDocumentsPerSpan;
    if (index < kDocumentsPerSpan) return span * kDocumentsPerSpan + index;
    from = 0;
  }
  throw StepFailure{kRecordGet};  // more documents were moved than the records have room for
}

}  // namespace orn
