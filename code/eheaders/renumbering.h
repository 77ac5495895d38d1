// The number that each document has after a reorganisation.
#pragma once

#include <vector>

#include "code/eheaders/reorganisation.h"

namespace orn {

// The primary range is the spans up to that of the primary generation's highest number, and the
// update range the spans after it. Deleted documents are dropped, and live ones of the update range
// move into the free numbers of the primary range; in an n-gram index nothing moves. The rule is in
// engine/build/numbering.h, which `reorgDox` follows too.
//
// Within each range the order of the documents stays as it was, so a list is renumbered by merging
// its primary and its update part.
class Renumbering {
 public:
  static constexpr std::uint32_t kDropped = 0;

  // Reads what `reorgDox` has left. Returns 0, or another code with "RI608" or "RI609"; the latter
  // also when the records do not give the counts that `reorgDox` decided, and then
  // `control.failure` says so.
  [[nodiscard]] std::uint32_t load(KOVIndexType type, Pavrcpo& control, ReasonId& reason);

  // For a number that was given to a document, in constant time.
  std::uint32_t newNumber(std::uint32_t document) const {
    if (spanOf(document) < primarySpans_) {
      const SpanBitmap* free = freeInPrimarySpan(spanOf(document));
      return free != nullptr && hasDocument(*free, document) ? kDropped : document;
    }
    const std::uint32_t index = document - primarySpans_ * kDocumentsPerSpan;
    return index < updateNumbers_.size() ? updateNumbers_[index] : kDropped;
  }

  std::uint32_t primarySpans() const { return primarySpans_; }
  // The numbers of that span whose documents are dropped, or that had none. Null means that there
  // are none, and that nothing moves in: such a span of a list can be copied as it is.
  const SpanBitmap* freeInPrimarySpan(std::uint32_t span) const {
    return span < freePrimary_.size() && freePrimary_[span] ? &*freePrimary_[span] : nullptr;
  }

 private:
  void loadPrimaryRange(KOVIndexType type, Pavrcpo& control);
  std::vector<Span> loadUpdateRange(Pavrcpo& control);

  std::uint32_t primarySpans_ = 0;
  std::vector<std::optional<SpanBitmap>> freePrimary_;
  std::vector<std::uint32_t> updateNumbers_;
};

}  // namespace orn
