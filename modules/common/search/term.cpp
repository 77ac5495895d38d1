// The evaluation of terms. Documents are sifted by their bitmaps first, and positions are read only
// for those that are left.
#include "modules/common/search/term.h"

#include <algorithm>

namespace orn {

// Evaluates terms one span at a time in three layers: AnyKey unites the lists of its keys, Phrase
// intersects its parts, and Term unites its phrases. nextSpan() proposes a span that may have a
// match, keepMatches() narrows a bitmap to the documents that do match, and tally() and
// appendPlaces() give the occurrences in them. Places carry the document index in their upper
// half, so that they can be sorted and intersected as plain numbers. The list cursors beneath are
// shared by all these calls and only advance until rewind().
SpanBits documentsOf(const Places& places) {
  SpanBits documents;
  for (const Place place : places) documents.add(indexOf(place));
  return documents;
}

void putInOrder(Places& places) {
  if (!std::is_sorted(places.begin(), places.end())) std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
}

// Which of two places is the lower cannot be predicted, so the steps are sums and not branches.
void keepCommon(Places& places, const Places& others) {
  // The result overwrites the input. `kept` never gets ahead of `place`, so no unread place is
  // lost. Both inputs must be in order and distinct.
  auto kept = places.begin();
  auto other = others.begin();
  for (auto place = places.begin(); place != places.end() && other != others.end();) {
    const Place mine = *place;
    const Place theirs = *other;
    if (mine == theirs) *kept++ = mine;
    // The lower side moves on, and on a tie both do. With {3, 5, 9} and {5, 9, 12}, the first step
    // passes over 3 and the next two keep 5 and 9.
    place += mine <= theirs;
    other += theirs <= mine;
  }
  places.erase(kept, places.end());
}

std::uint32_t AnyKey::nextSpan(std::uint32_t from) {
  std::uint32_t next = kNoSpan;
  for (ListCursor& list : lists_) next = std::min(next, list.seek(from));
  return next;
}

void AnyKey::keepDocuments(std::uint32_t span, SpanBits& candidates) {
  if (lists_.size() == 1) {
    ListCursor& only = lists_.front();
    if (only.seek(span) == span) {
      candidates &= only.documents();
    } else {
      candidates = SpanBits();
    }
    return;
  }
  // The keys are alternatives, so their bitmaps are united before they narrow the candidates. If
  // no list reaches this span, no candidate is left.
  SpanBits documents;
  for (ListCursor& list : lists_) {
    if (list.seek(span) == span) documents |= list.documents();
  }
  candidates &= documents;
}

void AnyKey::findPlaces(std::uint32_t span, const SpanBits& wanted, Position offset,
                        Places& places) {
  places.clear();
  std::size_t listsInSpan = 0;
  for (ListCursor& list : lists_) {
    if (list.seek(span) != span) continue;
    ++listsInSpan;
    list.forEachGroup(wanted, [&](std::uint32_t index, ByteView packed) {
      forEachPosition(packed, [&](Position position) {
        // Moves the place back to where the phrase would start. At offset 2, position 7 becomes 5,
        // while position 1 is dropped because the phrase would have to start before the document.
        if (position >= offset) places.push_back(placeOf(index, position - offset));
      });
    });
  }
  // A single list delivers its places in order. Several are appended one after the other and may
  // share places.
  if (listsInSpan > 1) putInOrder(places);
}

bool AnyKey::tally(std::uint32_t span, const SpanBits& wanted, Tallies& tallies) {
  ListCursor* only = nullptr;
  for (ListCursor& list : lists_) {
    if (list.seek(span) != span) continue;
    // Two keys may share a place, so their counts cannot just be added. Nothing has been tallied
    // yet at this point.
    if (only) return false;
    only = &list;
  }
  if (!only) return true;
  only->forEachGroup(wanted, [&](std::uint32_t index, ByteView packed) {
    // Groups of the same document that follow each other add to one tally.
    if (tallies.empty() || tallies.back().index != index) tallies.push_back({index, 0});
    tallies.back().count += countPositions(packed);
  });
  return true;
}

std::optional<std::uint32_t> AnyKey::storedDocumentCount() const {
  // Lists of different generations share no document; any other two may.
  const bool disjoint =
      lists_.size() < 2 ||
      (lists_.size() == 2 && lists_[0].list().generation != lists_[1].list().generation);
  if (!disjoint) return std::nullopt;
  std::uint32_t count = 0;
  for (const ListCursor& list : lists_) count += list.list().documents;
  return count;
}

void AnyKey::rewind() {
  for (ListCursor& list : lists_) list.rewind();
}

std::uint32_t Phrase::nextSpan(std::uint32_t from) {
  if (parts_.empty()) return kNoSpan;
  std::uint32_t next = from;
  for (Part& part : parts_) next = std::max(next, part.keys.nextSpan(from));
  // All parts must occur, so parts whose next spans are 3 and 7 give 7. That is only a lower
  // bound: the first part may be missing from 7, and then keepMatches() leaves no candidate. Once
  // a part has run out, the maximum is kNoSpan.
  return next;
}

void Phrase::keepMatches(std::uint32_t span, SpanBits& candidates) {
  if (onlyPart()) return onlyPart()->keepDocuments(span, candidates);
  // places() may also answer for documents that were not asked for, so its result is intersected
  // and not assigned.
  candidates &= documentsOf(places(span, candidates));
}

const Places& Phrase::places(std::uint32_t span, const SpanBits& wanted) {
  // An answer for more documents also covers fewer of them. It depends on the span and not on the
  // cursors, so it stays valid after rewind().
  if (span == examinedSpan_ && wanted.isWithin(examined_)) return starts_;
  examinedSpan_ = span;
  examined_ = wanted;
  starts_.clear();

  SpanBits candidates = wanted;
  keepThoseWithAllParts(span, candidates);
  if (parts_.empty() || candidates.empty()) return starts_;
  parts_.front().keys.findPlaces(span, candidates, parts_.front().offset, starts_);
  for (std::size_t i = 1; i < parts_.size() && !starts_.empty(); ++i) {
    // For the second part, the candidates are still those that hold all parts. From the third on,
    // only documents with a surviving start need to be read.
    if (i > 1) candidates = documentsOf(starts_);
    parts_[i].keys.findPlaces(span, candidates, parts_[i].offset, partStarts_);
    keepCommon(starts_, partStarts_);
  }
  return starts_;
}

void Phrase::keepThoseWithAllParts(std::uint32_t span, SpanBits& candidates) {
  for (Part& part : parts_) part.keys.keepDocuments(span, candidates);
}

void Phrase::rewind() {
  for (Part& part : parts_) part.keys.rewind();
}

std::uint32_t Term::nextSpan(std::uint32_t from) {
  std::uint32_t next = kNoSpan;
  for (Phrase& phrase : alternatives_) next = std::min(next, phrase.nextSpan(from));
  return next;
}

void Term::keepMatches(std::uint32_t span, SpanBits& candidates) {
  if (alternatives_.size() == 1) return alternatives_.front().keepMatches(span, candidates);
  SpanBits matches;
  for (Phrase& phrase : alternatives_) {
    // Documents that an earlier phrase matched are not examined again: of {1, 2, 3}, with 1
    // matched by the first phrase, the second is asked about 2 and 3 only.
    SpanBits others = candidates - matches;
    phrase.keepMatches(span, others);
    matches |= others;
  }
  candidates = matches;
}

void Term::appendPlaces(std::uint32_t span, const SpanBits& wanted, Places& places) {
  for (Phrase& phrase : alternatives_) {
    const Places& starts = phrase.places(span, wanted);
    places.insert(places.end(), starts.begin(), starts.end());
  }
}

const Tallies& Term::tally(std::uint32_t span, const SpanBits& wanted) {
  tallies_.clear();
  // When the keys decline, they have added nothing, so the count by places below starts with empty
  // tallies.
  if (onlyKeys() && onlyKeys()->tally(span, wanted, tallies_)) return tallies_;
  places_.clear();
  appendPlaces(span, wanted, places_);
  // Phrases that start at the same place count once.
  putInOrder(places_);
  for (const Place place : places_) {
    const std::uint32_t index = indexOf(place);
    if (tallies_.empty() || tallies_.back().index != index) tallies_.push_back({index, 0});
    ++tallies_.back().count;
  }
  return tallies_;
}

std::optional<std::uint32_t> Term::storedDocumentCount() {
  return onlyKeys() ? onlyKeys()->storedDocumentCount() : std::nullopt;
}

std::uint32_t Term::countMatches(const DocumentSet& documents) {
  std::uint32_t count = 0;
  // kNoSpan is greater than any endSpan(), so the loop also ends when the term runs out of spans
  // first.
  for (auto span = nextSpan(0); span < documents.endSpan(); span = nextSpan(span + 1)) {
    SpanBits matches = documents.span(span);
    keepMatches(span, matches);
    count += matches.count();
  }
  for (Phrase& phrase : alternatives_) phrase.rewind();
  return count;
}

AnyKey* Term::onlyKeys() {
  return alternatives_.size() == 1 ? alternatives_.front().onlyPart() : nullptr;
}

}  // namespace orn
