// Sets of document numbers: the bitmap of one span, and a set over all the spans of an index.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "code/eheaders/list_access.h"
#include "platform/os/bytes.h"

namespace orn {

// Stands for "there is no further span"; greater than every span number.
constexpr std::uint32_t kNoSpan = UINT32_MAX;

constexpr std::uint32_t spanNumberOf(std::uint32_t document) {
  return document / kDocumentsPerSpan;
}
constexpr std::uint32_t indexInSpan(std::uint32_t document) { return document % kDocumentsPerSpan; }

// The documents of one span, by their index in it. The bits lie as in a stored span, so that
// converting is a copy, but are worked on 64 at a time.
class SpanBits {
 public:
  SpanBits() = default;
  explicit SpanBits(BitmapView stored) { std::memcpy(words_.data(), stored.data(), stored.size()); }

  void add(std::uint32_t index) { words_[index / kWordBits] |= bit(index); }
  bool contains(std::uint32_t index) const { return (words_[index / kWordBits] & bit(index)) != 0; }
  bool empty() const;
  // Whether every document of this span is in `other`.
  bool isWithin(const SpanBits& other) const;
  std::uint32_t count() const { return countBelow(kDocumentsPerSpan); }
  std::uint32_t countBelow(std::uint32_t index) const;

  // The highest index, of a span that is not empty.
  std::uint32_t last() const;

  // Goes through the documents in ascending order, from an index on.
  class Walk {
   public:
    Walk(const SpanBits& span, std::uint32_t from)
        : span_(span),
          word_(from / kWordBits),
          bits_(inOrder(span.words_[word_]) & ~std::uint64_t{0} >> from % kWordBits) {}

    // kDocumentsPerSpan at the end.
    std::uint32_t next() {
      while (bits_ == 0) {
        if (word_ + 1 == span_.words_.size()) return kDocumentsPerSpan;
        bits_ = inOrder(span_.words_[++word_]);
      }
      const auto place = static_cast<std::uint32_t>(std::countl_zero(bits_));
      bits_ ^= kFirstBit >> place;
      return word_ * kWordBits + place;
    }

   private:
    const SpanBits& span_;
    std::uint32_t word_;
    std::uint64_t bits_;  // those of the word that are still to come
  };

  // Calls visit(index) in ascending order.
  template <typename Visit>
  void forEach(Visit visit) const {
    Walk walk(*this, 0);
    for (auto index = walk.next(); index < kDocumentsPerSpan; index = walk.next()) visit(index);
  }

  SpanBits& operator&=(const SpanBits& other);
  SpanBits& operator|=(const SpanBits& other);
  SpanBits& operator-=(const SpanBits& other);
  friend SpanBits operator&(SpanBits a, const SpanBits& b) { return a &= b; }
  friend SpanBits operator-(SpanBits a, const SpanBits& b) { return a -= b; }

 private:
  static constexpr std::uint32_t kWordBits = 64;
  static constexpr std::uint64_t kFirstBit = std::uint64_t{1} << (kWordBits - 1);
  using Words = std::array<std::uint64_t, kDocumentsPerSpan / kWordBits>;

  // Turns a word so that its first document is the most significant bit, and back.
  static std::uint64_t inOrder(std::uint64_t word) { return reverseBytes(word); }
  static std::uint64_t bit(std::uint32_t index) { return inOrder(kFirstBit >> index % kWordBits); }

  Words words_{};
};

// Values kept for some spans only, in ascending order of their numbers, so that their memory
// follows the spans that have something and not the highest span number.
template <typename Value>
class SparseSpans {
 public:
  // One past the highest span that has a value; 0 when none has.
  std::uint32_t end() const { return numbers_.empty() ? 0 : numbers_.back() + 1; }

  // The lowest span from `from` on that has a value, or kNoSpan.
  std::uint32_t nextFrom(std::uint32_t from) const {
    const auto place = std::ranges::lower_bound(numbers_, from);
    return place == numbers_.end() ? kNoSpan : *place;
  }
  // Null for a span that has no value.
  const Value* find(std::uint32_t span) const {
    const auto place = std::ranges::lower_bound(numbers_, span);
    if (place == numbers_.end() || *place != span) return nullptr;
    return &values_[static_cast<std::size_t>(place - numbers_.begin())];
  }
  // The span's value; a new one, value-initialised, where it had none.
  Value& at(std::uint32_t span) {
    const auto place = std::ranges::lower_bound(numbers_, span);
    const auto index = place - numbers_.begin();
    if (place == numbers_.end() || *place != span) {
      numbers_.insert(place, span);
      values_.insert(values_.begin() + index, Value{});
    }
    return values_[static_cast<std::size_t>(index)];
  }

  std::span<const Value> values() const { return values_; }

 private:
  std::vector<std::uint32_t> numbers_;
  std::vector<Value> values_;  // of the span in the same place of numbers_
};

// A set of document numbers. Only the spans that have documents take memory: an index whose numbers
// are never used again has many spans without any.
class DocumentSet {
 public:
  // One past the highest span that has documents; 0 for an empty set.
  std::uint32_t endSpan() const { return spans_.end(); }
  std::uint32_t count() const;

  // Empty for a span that has no documents.
  const SpanBits& span(std::uint32_t number) const;

  // The lowest span from `from` on that has documents, or kNoSpan.
  std::uint32_t nextSpan(std::uint32_t from) const { return spans_.nextFrom(from); }

  bool contains(std::uint32_t document) const {
    return span(spanNumberOf(document)).contains(indexInSpan(document));
  }

  void add(std::uint32_t document) { spans_.at(spanNumberOf(document)).add(indexInSpan(document)); }
  // For a span that has no documents yet; fastest in ascending order. An empty one is left out.
  void appendSpan(std::uint32_t number, const SpanBits& documents);

 private:
  SparseSpans<SpanBits> spans_;  // none of them empty
};

}  // namespace orn
