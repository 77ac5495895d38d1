// BM25: scores the matches span by span and keeps the best.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "modules/common/search/term.h"

namespace orn {

// In words or characters, of the live documents. Spans without any take no memory.
class DocumentLengths {
 public:
  using OfSpan = std::array<std::uint32_t, kDocumentsPerSpan>;

  // By index in the span; zero where there is no live document.
  const OfSpan& ofSpan(std::uint32_t span) const;
  void set(std::uint32_t span, std::uint32_t index, std::uint32_t length) {
    bySpan_.at(span)[index] = length;
  }

  double average = 0;

 private:
  SparseSpans<OfSpan> bySpan_;
};

// The more of the `documents` a term occurs in, the less it weighs; always above zero.
double termWeight(std::uint32_t documentFrequency, std::uint32_t documents);

struct TermFrequency {
  std::uint32_t term;  // a place among the terms of the ranking
  std::uint32_t count;
};

struct RankedDocument {
  std::uint32_t number = 0;
  double score = 0;
  std::vector<TermFrequency> frequencies;  // of the terms that occur in it
};

class Ranking {
 public:
  Ranking(const DocumentLengths& lengths, std::uint32_t mostDocuments)
      : lengths_(lengths), mostDocuments_(mostDocuments) {}

  void addTerm(Term& term, double weight) { terms_.push_back({&term, weight, nullptr}); }
  // Spans come in ascending order.
  void addMatches(std::uint32_t span, const SpanBits& matches);
  // The best first; of equals, the lower number.
  std::vector<RankedDocument> takeBest();

 private:
  struct WeighedTerm {
    Term* term;
    double weight;
    const Tallies* tallies;  // in the current span
  };

  void score(std::uint32_t span, const SpanBits& matches);
  void admit(std::uint32_t span, std::uint32_t index);

  const DocumentLengths& lengths_;
  std::uint32_t mostDocuments_;
  std::vector<WeighedTerm> terms_;
  std::array<double, kDocumentsPerSpan> scores_{};  // zero between spans
  std::vector<RankedDocument> best_;                // a heap with the worst on top
  double scoreToBeat_ = -1;
};

}  // namespace orn
