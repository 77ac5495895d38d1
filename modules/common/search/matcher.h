// Finds the documents that meet a condition, one span at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/common/search/query_plan.h"

namespace orn {

class Matcher {
 public:
  // Only `candidates` can match. All three arguments must outlive the matcher.
  Matcher(const Condition& condition, std::vector<Term>& terms, const DocumentSet& candidates)
      : condition_(condition), terms_(terms), candidates_(candidates) {}

  // To the next span that has matches. Until the following call, the terms may be asked about it.
  bool next();
  std::uint32_t span() const { return span_; }
  const SpanBits& matches() const { return matches_; }

 private:
  std::uint32_t nextSpan(const Condition& condition, std::uint32_t from);
  void keepMatches(const Condition& condition, SpanBits& documents);
  void keepChainMatches(const Condition& chain, SpanBits& documents);
  void keepNearMatches(const Condition& near, Position unitSize, SpanBits& documents);
  Places unitsWithAnyTerm(const Condition& terms, Position unitSize, const SpanBits& documents);

  const Condition& condition_;
  std::vector<Term>& terms_;
  const DocumentSet& candidates_;
  std::uint32_t span_ = 0;
  std::uint32_t firstUnseenSpan_ = 0;
  SpanBits matches_;
};

}  // namespace orn
