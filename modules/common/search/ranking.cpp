// BM25 with its customary parameters, and the heap of the best documents.
#include "modules/common/search/ranking.h"

#include <algorithm>
#include <cmath>

namespace orn {
namespace {

constexpr double kSaturation = 1.2;      // k1: how soon further occurrences stop counting
constexpr double kLengthPenalty = 0.75;  // b: how much a long document is held against them

bool isBetter(const RankedDocument& a, const RankedDocument& b) {
  return a.score != b.score ? a.score > b.score : a.number < b.number;
}

}  // namespace

const DocumentLengths::OfSpan& DocumentLengths::ofSpan(std::uint32_t span) const {
  static constexpr OfSpan kNone{};
  const OfSpan* lengths = bySpan_.find(span);
  return lengths ? *lengths : kNone;
}

double termWeight(std::uint32_t documentFrequency, std::uint32_t documents) {
  const double without = documents - std::min(documents, documentFrequency);
  return std::log1p((without + 0.5) / (documentFrequency + 0.5));
}

void Ranking::addMatches(std::uint32_t span, const SpanBits& matches) {
  score(span, matches);
  const auto consider = [&](std::uint32_t index) {
    if (scores_[index] > scoreToBeat_) admit(span, index);
    scores_[index] = 0;
  };
  // Once there is a score to beat, a match that no ranking term occurs in cannot. Then those
  // that one term occurs in are all there is to look at, and its tallies are in order already.
  if (terms_.size() == 1 && scoreToBeat_ > 0) {
    for (const Tally& tally : *terms_.front().tallies) consider(tally.index);
  } else {
    matches.forEach(consider);
  }
}

void Ranking::score(std::uint32_t span, const SpanBits& matches) {
  const DocumentLengths::OfSpan& lengths = lengths_.ofSpan(span);
  const double base = kSaturation * (1 - kLengthPenalty);
  const double perLength =
      lengths_.average > 0 ? kSaturation * kLengthPenalty / lengths_.average : 0;
  for (WeighedTerm& term : terms_) {
    term.tallies = &term.term->tally(span, matches);
    const double most = term.weight * (kSaturation + 1);
    for (const auto [index, count] : *term.tallies) {
      if (!matches.contains(index)) continue;
      scores_[index] += most * count / (count + base + perLength * lengths[index]);
    }
  }
}

void Ranking::admit(std::uint32_t span, std::uint32_t index) {
  if (best_.size() == mostDocuments_) {
    std::pop_heap(best_.begin(), best_.end(), isBetter);
  } else {
    best_.emplace_back();
  }
  RankedDocument& document = best_.back();
  document.number = span * kDocumentsPerSpan + index;
  document.score = scores_[index];
  document.frequencies.clear();
  for (std::uint32_t term = 0; term < terms_.size(); ++term) {
    const Tallies& tallies = *terms_[term].tallies;
    const auto tally = std::partition_point(tallies.begin(), tallies.end(),
                                            [&](const Tally& t) { return t.index < index; });
    if (tally != tallies.end() && tally->index == index) {
      document.frequencies.push_back({term, tally->count});
    }
  }
  std::push_heap(best_.begin(), best_.end(), isBetter);
  if (best_.size() == mostDocuments_) scoreToBeat_ = best_.front().score;
}

std::vector<RankedDocument> Ranking::takeBest() {
  std::sort_heap(best_.begin(), best_.end(), isBetter);
  return std::move(best_);
}

}  // namespace orn
