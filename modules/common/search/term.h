// Search terms as they are evaluated, span after span: from single keys up to alternative phrases.
//
// All three classes only move forward. The `span` of a call must not be below that of an earlier
// one, or its `from`, until rewind() starts over.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "modules/common/store/document_set.h"
#include "modules/common/store/list_cursor.h"
#include "modules/common/store/positions.h"

namespace orn {

// A position in a document of the current span. Places order by document, then by position.
using Place = std::uint64_t;
using Places = std::vector<Place>;  // in order, and distinct

constexpr Place placeOf(std::uint32_t index, Position position) {
  return Place{index} << 32 | position;
}
constexpr std::uint32_t indexOf(Place place) { return static_cast<std::uint32_t>(place >> 32); }
constexpr Position positionOf(Place place) { return static_cast<Position>(place); }

SpanBits documentsOf(const Places& places);
void putInOrder(Places& places);
void keepCommon(Places& places, const Places& others);

// How often something occurs in a document of the current span.
struct Tally {
  std::uint32_t index;
  std::uint32_t count;
};
using Tallies = std::vector<Tally>;  // in order of the documents

// Any of some keys: a word in both generations, or all the words that fit a mask.
class AnyKey {
 public:
  explicit AnyKey(std::vector<ListCursor> lists) : lists_(std::move(lists)) {}

  std::uint32_t nextSpan(std::uint32_t from);
  // Takes the documents that hold none of the keys out of `candidates`.
  void keepDocuments(std::uint32_t span, SpanBits& candidates);
  // Finds the keys in the wanted documents. Each place is given `offset` positions early.
  void findPlaces(std::uint32_t span, const SpanBits& wanted, Position offset, Places& places);
  // False if several keys occur in the span; then their places have to be counted.
  bool tally(std::uint32_t span, const SpanBits& wanted, Tallies& tallies);
  // The number of documents, deleted ones included, if the dictionary tells it.
  std::optional<std::uint32_t> storedDocumentCount() const;
  void rewind();

 private:
  std::vector<ListCursor> lists_;
};

// Keys at fixed distances from each other. One without parts matches nothing.
class Phrase {
 public:
  // `offset` counts from the start of the phrase.
  void add(AnyKey keys, Position offset) { parts_.push_back({std::move(keys), offset}); }
  // Null unless the phrase has exactly one part.
  AnyKey* onlyPart() { return parts_.size() == 1 ? &parts_.front().keys : nullptr; }

  std::uint32_t nextSpan(std::uint32_t from);
  void keepMatches(std::uint32_t span, SpanBits& candidates);
  // Where the phrase starts in the wanted documents, and perhaps in others.
  const Places& places(std::uint32_t span, const SpanBits& wanted);
  void rewind();

 private:
  struct Part {
    AnyKey keys;
    Position offset;
  };

  void keepThoseWithAllParts(std::uint32_t span, SpanBits& candidates);

  std::vector<Part> parts_;
  // The latest answer of places(), which ranking asks for again after matching.
  std::uint32_t examinedSpan_ = kNoSpan;
  SpanBits examined_;
  Places starts_;
  Places partStarts_;
};

// Any of some phrases: what was asked for, and its synonyms.
class Term {
 public:
  void add(Phrase alternative) { alternatives_.push_back(std::move(alternative)); }

  // No span from `from` up to the answer has a match. kNoSpan when none is left.
  std::uint32_t nextSpan(std::uint32_t from);
  // Takes the documents that do not match out of `candidates`.
  void keepMatches(std::uint32_t span, SpanBits& candidates);
  // These two answer for the wanted documents, and perhaps for others.
  void appendPlaces(std::uint32_t span, const SpanBits& wanted, Places& places);
  const Tallies& tally(std::uint32_t span, const SpanBits& wanted);

  std::optional<std::uint32_t> storedDocumentCount();
  // How many of the documents match. Leaves the term rewound.
  std::uint32_t countMatches(const DocumentSet& documents);

 private:
  AnyKey* onlyKeys();

  std::vector<Phrase> alternatives_;
  Places places_;
  Tallies tallies_;
};

}  // namespace orn
