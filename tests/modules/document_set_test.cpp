// Sets of document numbers that keep only the spans with documents, beside a std::set.
#include "modules/common/store/document_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace orn::test {
namespace {

// What the set should say of one span.
SpanBits expectedSpan(const std::set<std::uint32_t>& documents, std::uint32_t span) {
  SpanBits bits;
  const std::uint32_t first = span * kDocumentsPerSpan;
  for (auto it = documents.lower_bound(first); it != documents.end() && spanNumberOf(*it) == span;
       ++it) {
    bits.add(indexInSpan(*it));
  }
  return bits;
}

// Probes spans anywhere, and at and around those with documents.
void expectSame(const DocumentSet& set, const std::set<std::uint32_t>& documents,
                std::mt19937& random, std::uint32_t highestSpan) {
  const std::vector<std::uint32_t> held(documents.begin(), documents.end());
  ASSERT_EQ(set.count(), documents.size());
  EXPECT_EQ(set.endSpan(), documents.empty() ? 0 : spanNumberOf(*documents.rbegin()) + 1);
  for (int probe = 0; probe < 200; ++probe) {
    std::uint32_t from = random() % (highestSpan + 2);
    if (probe % 2 == 1 && !held.empty()) {
      const std::uint32_t near = spanNumberOf(held[random() % held.size()]);
      from = near + 1 - std::min<std::uint32_t>(near, random() % 3);  // just after, at or before
    }
    const auto next = documents.lower_bound(from * kDocumentsPerSpan);
    EXPECT_EQ(set.nextSpan(from), next == documents.end() ? kNoSpan : spanNumberOf(*next)) << from;

    const SpanBits expected = expectedSpan(documents, from);
    EXPECT_EQ(set.span(from).count(), expected.count()) << from;
    EXPECT_TRUE((set.span(from) - expected).empty()) << from;

    const std::uint32_t document = from * kDocumentsPerSpan + random() % kDocumentsPerSpan;
    EXPECT_EQ(set.contains(document), documents.contains(document)) << document;
  }
}

TEST(DocumentSet, AnswersLikeASetWhetherSpansComeInOrderOrNot) {
  std::mt19937 random(7);
  // Few spans hold documents, far apart, as in an index that never uses a number again.
  constexpr std::uint32_t kHighestSpan = 200'000;
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<std::uint32_t> spans(1 + random() % 6);
    for (std::uint32_t& span : spans) span = random() % (kHighestSpan + 1);
    std::set<std::uint32_t> documents;
    DocumentSet added;
    for (int i = 0; i < 300; ++i) {
      const std::uint32_t document =
          spans[random() % spans.size()] * kDocumentsPerSpan + random() % kDocumentsPerSpan;
      documents.insert(document);
      added.add(document);
    }
    expectSame(added, documents, random, kHighestSpan);

    // Read span by span, empty ones too, as the live documents of an index are.
    DocumentSet appended;
    const std::set<std::uint32_t> ordered(spans.begin(), spans.end());
    for (std::uint32_t span = 0; span <= *ordered.rbegin(); ++span) {
      appended.appendSpan(span,
                          ordered.contains(span) ? expectedSpan(documents, span) : SpanBits());
    }
    expectSame(appended, documents, random, kHighestSpan);
  }
  expectSame(DocumentSet(), {}, random, 10);
}

}  // namespace
}  // namespace orn::test
