// Sets of document numbers: the bitmap of one span, and a set over all the spans of an index.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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

// A set of document numbers, at one bit for each number up to the highest.
class DocumentSet {
 public:
  std::uint32_t spanCount() const { return static_cast<std::uint32_t>(spans_.size()); }
  std::uint32_t count() const;

  // Empty beyond spanCount().
  const SpanBits& span(std::uint32_t number) const;

  // The lowest span from `from` on that has documents, or kNoSpan.
  std::uint32_t nextSpan(std::uint32_t from) const;

  bool contains(std::uint32_t document) const {
    return span(spanNumberOf(document)).contains(indexInSpan(document));
  }

  void add(std::uint32_t document);
  void appendSpan(const SpanBits& documents) { spans_.push_back(documents); }

 private:
  std::vector<SpanBits> spans_;
};

}  // namespace orn
