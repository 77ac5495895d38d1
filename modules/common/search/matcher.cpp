// Boolean and proximity evaluation. Every condition works as a sieve on the bitmap of a span.
#include "modules/common/search/matcher.h"

#include <algorithm>

namespace orn {

using Kind = Condition::Kind;
using Join = Condition::Join;

bool Matcher::next() {
  // The span from nextSpan is only a lower bound for a match, so a span may turn out empty after
  // the sieve, and the search goes on behind it.
  do {
    span_ = candidates_.nextSpan(nextSpan(condition_, firstUnseenSpan_));
    if (span_ == kNoSpan) return false;
    firstUnseenSpan_ = span_ + 1;
    matches_ = candidates_.span(span_);
    keepMatches(condition_, matches_);
  } while (matches_.empty());
  return true;
}

// No span from `from` up to the answer has a match.
std::uint32_t Matcher::nextSpan(const Condition& condition, std::uint32_t from) {
  if (condition.kind == Kind::Term) return terms_[condition.term].nextSpan(from);
  // Documents without the operand can be in any span, so nothing may be skipped.
  if (condition.kind == Kind::Not) return from;
  std::uint32_t next = kNoSpan;
  for (const Condition& operand : condition.operands) {
    const std::uint32_t its = nextSpan(operand, from);
    // Joins apply from left to right, without precedence. For A or B and C with next spans 7, 4
    // and 6, the steps give 7, 4 and then 6. The first operand must be joined by Or, since a
    // maximum with the initial kNoSpan would stay there.
    next = operand.join == Join::Or ? std::min(next, its) : std::max(next, its);
  }
  return next;
}

void Matcher::keepMatches(const Condition& condition, SpanBits& documents) {
  switch (condition.kind) {
    case Kind::Term:
      return terms_[condition.term].keepMatches(span_, documents);
    case Kind::Chain:
      return keepChainMatches(condition, documents);
    case Kind::SameParagraph:
      return keepNearMatches(condition, kPositionsPerParagraph, documents);
    case Kind::SameSentence:
      return keepNearMatches(condition, kPositionsPerSentence, documents);
    case Kind::Not:
      // The operand sieves a copy, as the documents it keeps are the ones to take away.
      SpanBits excluded = documents;
      keepMatches(condition.operands.front(), excluded);
      documents -= excluded;
  }
}

void Matcher::keepChainMatches(const Condition& chain, SpanBits& documents) {
  if (chain.operands.size() == 1) return keepMatches(chain.operands.front(), documents);
  SpanBits matches;
  for (const Condition& operand : chain.operands) {
    if (operand.join == Join::Or) {
      // Only documents not yet matched are tested. With documents 1, 2, 3 and A matching 1, an "or
      // B" is asked about 2 and 3 only; a following "and C" then sieves what A and B found.
      SpanBits others = documents - matches;
      keepMatches(operand, others);
      matches |= others;
    } else if (!matches.empty()) {
      keepMatches(operand, matches);
    }
  }
  documents = matches;
}

void Matcher::keepNearMatches(const Condition& near, Position unitSize, SpanBits& documents) {
  // The plain Boolean test comes first, so positions are fetched only for documents that satisfy
  // every operand somewhere in their text.
  keepChainMatches(near, documents);
  if (documents.empty()) return;
  Places units = unitsWithAnyTerm(near.operands.front(), unitSize, documents);
  for (std::size_t i = 1; i < near.operands.size(); ++i) {
    // A unit stays only if each operand has a term in it, so the terms must meet in one and the
    // same sentence or paragraph.
    keepCommon(units, unitsWithAnyTerm(near.operands[i], unitSize, documents));
  }
  documents &= documentsOf(units);
}

// Sentences or paragraphs, as places whose position is the number of the unit.
Places Matcher::unitsWithAnyTerm(const Condition& terms, Position unitSize,
                                 const SpanBits& documents) {
  Places units;
  for (const Condition& term : terms.operands) {
    // Reads each operand as a term, so the groups of a proximity condition must not contain nested
    // conditions.
    terms_[term.term].appendPlaces(span_, documents, units);
  }
  // Whole-number division maps all positions of a unit to one number: with a unit size of 100,
  // positions 130 and 170 both become 1. Places were appended term by term, hence the ordering
  // afterwards.
  for (Place& place : units) place = placeOf(indexOf(place), positionOf(place) / unitSize);
  putInOrder(units);
  return units;
}

}  // namespace orn
