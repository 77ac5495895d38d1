// The rule by which a reorganisation numbers the documents of its new primary generation.
#pragma once

#include <optional>

#include "code/eheaders/reorganisation.h"

namespace orn {

// The free numbers of the old generations. The primary range is the spans up to and including
// `lastPrimarySpan`, the update range the spans after it; each is given in ascending order.
class OldFreeNumbers {
 public:
  virtual ~OldFreeNumbers() = default;

  virtual std::uint32_t lastPrimarySpan() const = 0;
  // The next span of the primary range that has free numbers.
  virtual std::optional<Span> genprime() = 0;
  // The next span of the update range, with or without free numbers.
  virtual std::optional<Span> genupdat() = 0;
};

// Is told the new numbering, span by span in ascending order of the new numbers.
class NewNumbering {
 public:
  virtual ~NewNumbering() = default;

  // A span of the primary range with the numbers that stay free. A span that is not given has none.
  virtual void primarySpan(const Span& free) = 0;
  // Told before the spans of the update range; `firstUpdateSpan` follows the primary range.
  virtual void endOfPrimaryRange(std::uint32_t firstUpdateSpan) = 0;
  // An update document takes a free number of the primary range, before its span is given.
  virtual void moved(std::uint32_t from, std::uint32_t to) = 0;
  // The documents left in update span `oldNumber` keep their places in it, and the span takes the
  // number of `renumbered`, whose bitmap holds its free numbers, those moved out included.
  virtual void updateSpan(std::uint32_t oldNumber, const Span& renumbered) = 0;
};

struct NumberingOutcome {
  std::uint32_t emptiedUpdateSpans = 0;  // leading update spans that moving has left empty
  std::uint32_t lastMovedDocument = 0;   // its old number; 0 when none was moved
  // Set when documents are left in the last span of the update range: the spans taken out of that
  // range, by which the old highest number moves down.
  std::optional<std::uint32_t> spansRemovedBelowLast;
};

// The numbering of a word index:
//
//  - Deleted documents are dropped. Live ones of the primary range keep their numbers.
//  - Live ones of the update range move, lowest first, into the free numbers of the primary range,
//    from number 1 on.
//  - Those left over keep their place in their span, and spans without any of them are closed up.
//
// In an n-gram index nothing moves: every span keeps its number.
NumberingOutcome renumber(KOVIndexType type, OldFreeNumbers& old, NewNumbering& numbering);

}  // namespace orn
