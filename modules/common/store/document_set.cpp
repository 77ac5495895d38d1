// Sets of document numbers.
#include "modules/common/store/document_set.h"

namespace orn {

// Implements the bitmap of one span and the set made up of such bitmaps. Words stay in their
// stored byte order, which is enough for set operations and for counting whole words; only
// countBelow() and last(), which depend on the order of documents within a word, turn it first.
bool SpanBits::empty() const {
  std::uint64_t any = 0;
  for (const std::uint64_t word : words_) any |= word;
  return any == 0;
}

bool SpanBits::isWithin(const SpanBits& other) const {
  std::uint64_t outside = 0;
  for (std::size_t i = 0; i < words_.size(); ++i) outside |= words_[i] & ~other.words_[i];
  return outside == 0;
}

std::uint32_t SpanBits::countBelow(std::uint32_t index) const {
  const std::uint32_t wholeWords = index / kWordBits;
  const std::uint32_t rest = index % kWordBits;
  // For index 70, this counts documents 64 to 69: word 1 shifted right by 58 keeps its first 6
  // bits. A rest of 0 must not get here, as it would shift by 64 and, at kDocumentsPerSpan, read
  // past the last word.
  std::uint32_t count =
      rest == 0 ? 0 : std::popcount(inOrder(words_[wholeWords]) >> (kWordBits - rest));
  for (std::uint32_t word = 0; word < wholeWords; ++word) count += std::popcount(words_[word]);
  return count;
}

std::uint32_t SpanBits::last() const {
  std::uint32_t word = kDocumentsPerSpan / kWordBits - 1;
  while (word > 0 && words_[word] == 0) --word;
  // The lowest set bit is the last document. With 64 and 67 in word 1, 60 bits are unused, which
  // gives 64 + (63 - 60) = 67.
  const auto unused = static_cast<std::uint32_t>(std::countr_zero(inOrder(words_[word])));
  return word * kWordBits + (kWordBits - 1 - unused);
}

SpanBits& SpanBits::operator&=(const SpanBits& other) {
  for (std::size_t i = 0; i < words_.size(); ++i) words_[i] &= other.words_[i];
  return *this;
}

SpanBits& SpanBits::operator|=(const SpanBits& other) {
  for (std::size_t i = 0; i < words_.size(); ++i) words_[i] |= other.words_[i];
  return *this;
}

SpanBits& SpanBits::operator-=(const SpanBits& other) {
  for (std::size_t i = 0; i < words_.size(); ++i) words_[i] &= ~other.words_[i];
  return *this;
}

std::uint32_t DocumentSet::count() const {
  std::uint32_t count = 0;
  for (const SpanBits& documents : spans_.values()) count += documents.count();
  return count;
}

const SpanBits& DocumentSet::span(std::uint32_t number) const {
  // Static, because a reference to it is returned.
  static constexpr SpanBits kEmpty;
  const SpanBits* documents = spans_.find(number);
  return documents ? *documents : kEmpty;
}

void DocumentSet::appendSpan(std::uint32_t number, const SpanBits& documents) {
  // A kept empty span would make endSpan() and nextSpan() report a span without documents.
  if (!documents.empty()) spans_.at(number) = documents;
}

}  // namespace orn
