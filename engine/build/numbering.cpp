// Decides the new document numbers of a reorganisation. Both the new list of free numbers and the
// new numbers of the documents come from here, so that they cannot disagree.
#include "engine/build/numbering.h"

namespace orn {
namespace {

class Compaction {
 public:
  Compaction(OldFreeNumbers& old, NewNumbering& numbering)
      : old_(old), numbering_(numbering), update_(old.genupdat()) {}

  NumberingOutcome run() {
    while (std::optional<Span> free = old_.genprime()) {
      fill(*free);
      numbering_.primarySpan(*free);
    }
    numbering_.endOfPrimaryRange(old_.lastPrimarySpan() + 1);
    closeUpUpdateRange();
    return outcome_;
  }

 private:
  void fill(Span& free) {
    std::uint32_t index = nextDocument(free.bitmap, free.number == 0 ? 1 : 0);
    for (; index < kDocumentsPerSpan; index = nextDocument(free.bitmap, index)) {
      const std::optional<std::uint32_t> document = takeUpdateDocument();
      if (!document) return;
      clearDocument(free.bitmap, index);
      numbering_.moved(*document, free.firstDocument() + index);
    }
  }

  // Frees the number of the lowest live document of the update range, and gives it.
  std::optional<std::uint32_t> takeUpdateDocument() {
    while (update_) {
      while (scanned_ < kDocumentsPerSpan) {
        const std::uint32_t document = update_->firstDocument() + scanned_++;
        if (hasDocument(update_->bitmap, document)) continue;
        setDocument(update_->bitmap, document);
        outcome_.lastMovedDocument = document;
        return document;
      }
      ++outcome_.emptiedUpdateSpans;
      update_ = old_.genupdat();
      scanned_ = 0;
    }
    return std::nullopt;
  }

  void closeUpUpdateRange() {
    std::uint32_t removedSpans = outcome_.emptiedUpdateSpans;
    if (update_ && scanned_ > 0 && update_->isFull()) ++outcome_.emptiedUpdateSpans;

    bool isKept = false;
    for (; update_; update_ = old_.genupdat()) {
      isKept = !update_->isFull();
      if (isKept) {
        numbering_.updateSpan(update_->number, {update_->number - removedSpans, update_->bitmap});
      } else {
        ++removedSpans;
      }
    }
    if (isKept) outcome_.spansRemovedBelowLast = removedSpans;
  }

  OldFreeNumbers& old_;
  NewNumbering& numbering_;
  NumberingOutcome outcome_;
  std::optional<Span> update_;  // the span of the update range from which documents are taken
  std::uint32_t scanned_ = 0;   // how many of its numbers have been looked at
};

NumberingOutcome keepNumbers(OldFreeNumbers& old, NewNumbering& numbering) {
  while (const std::optional<Span> free = old.genprime()) numbering.primarySpan(*free);
  numbering.endOfPrimaryRange(old.lastPrimarySpan() + 1);
  while (const std::optional<Span> free = old.genupdat()) {
    numbering.updateSpan(free->number, *free);
  }
  return {};
}

}  // namespace

NumberingOutcome renumber(KOVIndexType type, OldFreeNumbers& old, NewNumbering& numbering) {
  return isNgramIndex(type) ? keepNumbers(old, numbering) : Compaction(old, numbering).run();
}

}  // namespace orn
