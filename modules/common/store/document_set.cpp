// Sets of document numbers.
#include "modules/common/store/document_set.h"

namespace orn {

bool SpanBits::empty() const {
  std::uint64_t any = 0;
  for (const std::uint64_t word : words_) any |= word;
  return any == 0;
}

std::uint32_t SpanBits::countBelow(std::uint32_t index) const {
  const std::uint32_t wholeWords = index / kWordBits;
  const std::uint32_t rest = index % kWordBits;
  std::uint32_t count =
      rest == 0 ? 0 : std::popcount(inOrder(words_[wholeWords]) >> (kWordBits - rest));
  for (std::uint32_t word = 0; word < wholeWords; ++word) count += std::popcount(words_[word]);
  return count;
}

std::uint32_t SpanBits::last() const {
  std::uint32_t word = kDocumentsPerSpan / kWordBits - 1;
  while (word > 0 && words_[word] == 0) --word;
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
  for (const SpanBits& documents : spans_) count += documents.count();
  return count;
}

const SpanBits& DocumentSet::span(std::uint32_t number) const {
  static constexpr SpanBits kEmpty;
  return number < spans_.size() ? spans_[number] : kEmpty;
}

std::uint32_t DocumentSet::nextSpan(std::uint32_t from) const {
  for (std::uint32_t number = from; number < spans_.size(); ++number) {
    if (!spans_[number].empty()) return number;
  }
  return kNoSpan;
}

void DocumentSet::add(std::uint32_t document) {
  const std::uint32_t number = spanNumberOf(document);
  if (number >= spans_.size()) spans_.resize(number + 1);
  spans_[number].add(indexInSpan(document));
}

}  // namespace orn
